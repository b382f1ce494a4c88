#include "BoxHost.h"

#include "controls/ReduceMotion.h"
#include "controls/WidgetHarness.h"
#include "profile/page/Bar.h"
#include "profile/page/PageLook.h"
#include "profile/page/RankedBars.h"
#include "profile/page/RankedRowView.h"
#include "profile/page/StatSection.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

using controls::Appearance;
using controls::testing::VirtualTime;
using profile::PeriodStats;
using profile::RankedBars;

std::vector<PeriodStats::Count> counts(std::initializer_list<std::pair<const char*, std::int64_t>> entries)
{
    std::vector<PeriodStats::Count> items;
    for (const auto& [name, count] : entries)
        items.push_back({QString::fromUtf8(name), count});
    return items;
}

TEST(RankedBarsContent, RowsSharesStarAndMore)
{
    struct Case {
        const char* name;
        std::vector<PeriodStats::Count> items;
        std::vector<profile::RankedRow> rows;
        std::optional<QString> more;
    };
    const Case cases[] = {
        {"one item: no star, full and highlighted", counts({{"X100V", 4}}),
         {{"X100V", "4 · 100%", 1.0, true, false}}, std::nullopt},
        {"equal counts: both full, only the first starred", counts({{"A", 2}, {"B", 2}}),
         {{"A", "2 · 50%", 1.0, true, true}, {"B", "2 · 50%", 1.0, false, false}}, std::nullopt},
        {"one and two of three", counts({{"B", 2}, {"A", 1}}),
         {{"B", "2 · 67%", 1.0, true, true}, {"A", "1 · 33%", 0.5, false, false}}, std::nullopt},
        {"seven items: five rows and 2 more, shares over all seven",
         counts({{"A", 30}, {"B", 20}, {"C", 15}, {"D", 10}, {"E", 10}, {"F", 10}, {"G", 5}}),
         {{"A", "30 · 30%", 1.0, true, true},
          {"B", "20 · 20%", 20.0 / 30, false, false},
          {"C", "15 · 15%", 0.5, false, false},
          {"D", "10 · 10%", 10.0 / 30, false, false},
          {"E", "10 · 10%", 10.0 / 30, false, false}},
         QStringLiteral("and 2 more")},
        {"thousands grouped, half a percent rounds up", counts({{"A", 1999}, {"B", 1}}),
         {{"A", "1,999 · 100%", 1.0, true, true}, {"B", "1 · 0%", 1.0 / 1999, false, false}}, std::nullopt},
        {"zero counts stay finite", counts({{"A", 0}, {"B", 0}}),
         {{"A", "0 · 0%", 0.0, true, true}, {"B", "0 · 0%", 0.0, false, false}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto content = profile::rankedBarsContent(c.items, QStringLiteral("photos"));
        EXPECT_EQ(content.rows, c.rows);
        EXPECT_EQ(content.more, c.more);
        EXPECT_FALSE(content.empty);
    }
}

TEST(RankedBarsContent, NoItemsSayWhatIsMissing)
{
    const auto photos = profile::rankedBarsContent({}, QStringLiteral("photos"));
    EXPECT_TRUE(photos.rows.empty());
    EXPECT_EQ(photos.empty, QStringLiteral("No metadata for these photos"));
    EXPECT_EQ(profile::rankedBarsContent({}, QStringLiteral("lenses")).empty,
              QStringLiteral("No lenses for these photos"));
}

TEST(BarWidget, GrowsFromFourPointsAfterItIsShownThenFollowsItsFraction)
{
    VirtualTime time;
    QWidget host;
    auto* bar = new profile::Bar(0.5, true, &host);
    bar->setGeometry(0, 0, 300, 6);
    EXPECT_EQ(bar->filledWidth(), 4.0) << "a bar not yet shown keeps its minimum";
    host.show();
    time.advance(0.04);
    EXPECT_EQ(bar->filledWidth(), 4.0) << "the growth waits 0.05 s";
    time.advance(0.1);
    EXPECT_GT(bar->filledWidth(), 4.0);
    EXPECT_LT(bar->filledWidth(), 150.0);
    time.advance(0.4);
    EXPECT_DOUBLE_EQ(bar->filledWidth(), 150.0);

    bar->setFraction(0.0, profile::valueMotion());
    time.advance(0.5);
    EXPECT_EQ(bar->filledWidth(), 4.0) << "never under 4 pt";
    bar->setFraction(7.0, controls::Motion::immediate());
    EXPECT_DOUBLE_EQ(bar->filledWidth(), 300.0) << "fractions clamp to the track";
}

TEST(BarWidget, WithReduceMotionABarIsAtItsLengthOnceShown)
{
    VirtualTime time;
    controls::setReduceMotionSetting(true);
    QWidget host;
    auto* bar = new profile::Bar(0.25, false, &host);
    bar->setGeometry(0, 0, 200, 6);
    host.show();
    EXPECT_DOUBLE_EQ(bar->filledWidth(), 50.0);
    controls::setReduceMotionSetting(false);
}

TEST(RankedBarsWidget, RowsKeepTheirBarsByNameAcrossUpdates)
{
    VirtualTime time;
    RankedBars bars(counts({{"X100V", 8}, {"Z6", 4}}), QStringLiteral("photos"), QStringLiteral("Favourite camera"));
    bars.resize(400, bars.heightForWidth(400));
    bars.show();
    time.advance(0.5);
    ASSERT_EQ(bars.rows().size(), 2u);
    const profile::Bar* z6Bar = &bars.rows()[1]->bar();
    EXPECT_DOUBLE_EQ(z6Bar->filledWidth(), 200.0);
    EXPECT_EQ(bars.rows()[0]->bar().width(), 400);
    EXPECT_FALSE(bars.rows()[0]->starRect().isEmpty());
    EXPECT_TRUE(bars.rows()[1]->starRect().isEmpty());

    // The Z6 overtakes: its bar moves to full length instead of growing afresh.
    bars.setItems(counts({{"Z6", 10}, {"X100V", 5}, {"GR III", 1}}), profile::valueMotion());
    bars.resize(400, bars.heightForWidth(400));
    ASSERT_EQ(bars.rows().size(), 3u);
    EXPECT_EQ(&bars.rows()[0]->bar(), z6Bar);
    EXPECT_TRUE(bars.rows()[0]->row().highlight);
    EXPECT_EQ(bars.rows()[2]->bar().filledWidth(), 4.0) << "a new name's bar starts at its minimum";
    time.advance(0.1);
    EXPECT_GT(z6Bar->filledWidth(), 200.0);
    time.advance(0.5);
    EXPECT_DOUBLE_EQ(z6Bar->filledWidth(), 400.0);
    EXPECT_DOUBLE_EQ(bars.rows()[2]->bar().filledWidth(), 40.0);
    EXPECT_FALSE(bars.footnote());

    bars.setItems({}, profile::valueMotion());
    EXPECT_TRUE(bars.rows().empty());
    EXPECT_EQ(bars.footnote(), QStringLiteral("No metadata for these photos"));
}

void shootRankings(Appearance appearance)
{
    VirtualTime time;
    profile::testing::BoxHost host(600, appearance);
    host.add(new profile::StatSection(
        "Cameras", "camera", QStringLiteral("Most of your photos came from your FUJIFILM X100V."),
        new RankedBars(counts({{"FUJIFILM X100V", 1204}, {"NIKON Z 6_2", 388}, {"RICOH GR III", 120}, {"iPhone 15 Pro", 64},
                               {"Canon EOS R6 Mark II with a very long model name that needs eliding", 20},
                               {"Pentax K-1", 4}, {"Leica Q2", 2}}),
                       QStringLiteral("photos"), QStringLiteral("Favourite camera"))));
    host.add(new profile::StatSection("Lenses", "circle.circle", std::nullopt,
                                      new RankedBars(counts({{"XF23mmF2 R WR", 12}}), QStringLiteral("photos"),
                                                     QStringLiteral("Favourite lens"))));
    host.add(new profile::StatSection("Lenses", "circle.circle", std::nullopt,
                                      new RankedBars({}, QStringLiteral("photos"), QStringLiteral("Favourite lens"))));
    host.show();
    time.advance(0.6);
    EXPECT_TRUE(controls::testing::hasContent(host.shoot(QStringLiteral("profile-ranked-bars"))));
}

TEST(RankedBarsWidget, ScreenshotsInBothAppearances)
{
    shootRankings(Appearance::light);
    shootRankings(Appearance::dark);
}

} // namespace
