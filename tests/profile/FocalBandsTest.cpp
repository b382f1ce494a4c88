/*
 * Checks the five-column focal length chart, from the computed columns to the drawn bars.
 * withBands builds the statistics, focalColumns turns them into heights, labels and accents, and
 * the FocalBands widget shows them under an optional headline. The animation test steps a
 * VirtualTime by hand, and the screenshots are taken after the same kind of step.
 */
#include "BoxHost.h"

#include "controls/WidgetHarness.h"
#include "profile/page/FocalBands.h"
#include "profile/page/FocalChart.h"
#include "profile/page/PageLook.h"
#include "profile/page/StatSection.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

using controls::Appearance;
using controls::testing::VirtualTime;
using profile::PeriodStats;

// Counts follow the order of kFocalBands. The favourite is set separately and not derived from
// them, so a caller has to pass one that suits its counts.
PeriodStats withBands(std::array<std::int64_t, 5> counts, std::optional<std::int64_t> favorite = std::nullopt)
{
    PeriodStats stats;
    for (std::size_t i = 0; i < counts.size(); ++i)
        stats.focalBands.push_back({QString::fromUtf8(profile::kFocalBands[i].name), counts[i]});
    stats.favoriteFocal = favorite;
    return stats;
}

TEST(FocalColumns, HeightsLabelsAndTheLeadingBands)
{
    struct Case {
        const char* name;
        std::array<std::int64_t, 5> counts;
        std::array<double, 5> heights;
        std::array<const char*, 5> labels;
        std::array<bool, 5> accent;
    };
    // A bar is 70 points times its count over the largest count, but at least 3. In the last case
    // 2 of 7 gives 20, while 10 of 1200 would give about 0.6 and is raised to 3. A zero count has
    // no label and takes no accent, even when it equals the largest.
    const Case cases[] = {
        {"all empty: five 3-point grey columns without counts", {0, 0, 0, 0, 0}, {3, 3, 3, 3, 3}, {"", "", "", "", ""},
         {false, false, false, false, false}},
        {"the largest band is 70 points and the only accent", {1, 10, 0, 4, 1200}, {3, 3, 3, 3, 70},
         {"1", "10", "", "4", "1,200"}, {false, false, false, false, true}},
        {"two bands sharing the top both take the accent", {7, 0, 7, 2, 0}, {70, 3, 70, 20, 3},
         {"7", "", "7", "2", ""}, {true, false, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto columns = profile::focalColumns(withBands(c.counts));
        // The loop below indexes five columns, so a wrong size has to end the test here.
        ASSERT_EQ(columns.size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(columns[i].name, QString::fromUtf8(profile::kFocalBands[i].name));
            EXPECT_DOUBLE_EQ(columns[i].barHeight, c.heights[i]) << i;
            EXPECT_EQ(columns[i].countText, QString::fromUtf8(c.labels[i])) << i;
            EXPECT_EQ(columns[i].accent, c.accent[i]) << i;
        }
    }
}

TEST(FocalBandsWidget, HeadlineOnlyWithAFavouriteAndColumnsShareTheWidth)
{
    profile::FocalBands bands(withBands({0, 0, 0, 0, 0}));
    bands.resize(520, bands.heightForWidth(520));
    bands.show();
    QApplication::processEvents();
    EXPECT_FALSE(bands.showsHeadline());
    EXPECT_EQ(profile::favoriteFocalText(withBands({0, 0, 0, 0, 0})), std::nullopt);
    // The text shows the exact favourite focal length, not the name of its band.
    EXPECT_EQ(profile::favoriteFocalText(withBands({0, 1, 0, 0, 0}, 23)), QStringLiteral("23 mm"));

    const auto& chart = bands.chart();
    EXPECT_GE(chart.height(), profile::FocalChart::kHeight);
    for (std::size_t i = 0; i < 5; ++i) {
        const QRectF bar = chart.barRect(i);
        // Four gaps of 10 leave 480 of the 520 points, so each bar is 96 wide and bar i starts at
        // i * 106.
        EXPECT_DOUBLE_EQ(bar.width(), (520.0 - 4 * 10) / 5) << i;
        EXPECT_DOUBLE_EQ(bar.left(), double(i) * ((520.0 - 40) / 5 + 10)) << i;
        EXPECT_DOUBLE_EQ(bar.height(), 3.0) << i;
    }
    // An index one past the last column gives a null rectangle.
    EXPECT_TRUE(chart.barRect(5).isNull());

    const int withoutHeadline = bands.heightForWidth(520);
    // Immediate motion puts the new state in place at once, so the headline and height can be
    // checked without advancing time.
    bands.setStats(withBands({2, 6, 1, 0, 0}, 28), controls::Motion::immediate());
    EXPECT_TRUE(bands.showsHeadline());
    EXPECT_GT(bands.heightForWidth(520), withoutHeadline + 24);
}

TEST(FocalBandsWidget, ColumnsMoveToNewHeights)
{
    VirtualTime time;
    profile::FocalBands bands(withBands({0, 10, 0, 0, 0}, 35));
    bands.resize(500, bands.heightForWidth(500));
    bands.show();
    bands.setStats(withBands({10, 5, 0, 0, 0}, 18), profile::valueMotion());
    time.advance(0.1);
    const double moving = bands.chart().barRect(0).height();
    // The first column grows from 3 to 70 as its count goes from 0 to 10. After 0.1 s it must be
    // strictly between the two, which rules out a jump.
    EXPECT_GT(moving, 3.0);
    EXPECT_LT(moving, 70.0);
    time.advance(0.4);
    // Half a second in all has passed and the bars are at rest. The second column now has 5
    // against a largest count of 10, so it ends at 35.
    EXPECT_DOUBLE_EQ(bands.chart().barRect(0).height(), 70.0);
    EXPECT_DOUBLE_EQ(bands.chart().barRect(1).height(), 35.0);
}

void shootFocalBands(Appearance appearance)
{
    VirtualTime time;
    profile::testing::BoxHost host(600, appearance);
    host.add(new profile::StatSection("Focal lengths", "scope", QStringLiteral("Around 35 mm: wide enough for the street."),
                                      new profile::FocalBands(withBands({120, 1480, 304, 96, 12}, 35))));
    // An all-zero section without a sentence puts the empty look in the same picture as the filled
    // one.
    host.add(new profile::StatSection("Focal lengths", "scope", std::nullopt,
                                      new profile::FocalBands(withBands({0, 0, 0, 0, 0}))));
    host.show();
    // Moves time past any opening animation, so that the picture shows bars at rest.
    time.advance(0.5);
    EXPECT_TRUE(controls::testing::hasContent(host.shoot(QStringLiteral("profile-focal-bands"))));
}

TEST(FocalBandsWidget, ScreenshotsInBothAppearances)
{
    shootFocalBands(Appearance::light);
    shootFocalBands(Appearance::dark);
}

} // namespace
