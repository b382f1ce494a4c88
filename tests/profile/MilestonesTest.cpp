/*
 * Checks the milestone list and the widget that lays it out. The list tests hand hand-built
 * library figures, a period and a calendar to milestoneItems and compare order, labels, values and
 * symbols, which pins both the wording and the rules for leaving an item out. The widget tests
 * feed the same fixtures to Milestones and measure its cell rectangles, its height and a
 * screenshot. Dates are turned into text through the calendar, so the fixtures use UTC except
 * where the time zone itself is under test.
 */
#include "BoxHost.h"

#include "controls/WidgetHarness.h"
#include "profile/page/Milestones.h"
#include "profile/page/StatSection.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

using controls::Appearance;
using profile::MilestoneItem;
using profile::Milestones;
using profile::PeriodStats;
using profile::ProfileStats;

const profile::StatsCalendar& utc()
{
    static const profile::StatsCalendar calendar(QTimeZone::utc(), Qt::Monday);
    return calendar;
}

// 4 August 2024 and 1 May 2016, 00:00 UTC.
constexpr core::Date kBusiestDay{1722729600};
constexpr core::Date kOldestPhoto{1462060800};

// Sets only the photo count, so the other figures keep their defaults and the conditional items
// drop out. The threshold and wording tests start from it and change just the figures they are
// about.
ProfileStats freshLibrary()
{
    ProfileStats stats;
    stats.libraryPhotos = 12;
    return stats;
}

// Turns on the optional items that depend on the library. The biggest day comes from the period
// instead, so these figures give seven items with an empty PeriodStats and eight with a busiest
// day.
ProfileStats fullLibrary()
{
    ProfileStats stats;
    stats.currentStreak = 12;
    stats.longestStreak = 31;
    stats.shootingSince = kOldestPhoto;
    stats.libraryPhotos = 1204;
    stats.editedEver = 312;
    stats.exportedEver = 58;
    stats.favorites = 97;
    return stats;
}

// The count goes in as given, even 0 or 1: milestoneItems shows the day whenever the period has
// one. The rule that one shot is no busiest day is kept earlier, in PeriodStats::build.
PeriodStats withBusiestDay(std::int64_t count)
{
    PeriodStats period;
    period.busiestDay = PeriodStats::BusiestDay{kBusiestDay, count};
    return period;
}

std::vector<QString> labels(const std::vector<MilestoneItem>& items)
{
    std::vector<QString> result;
    for (const auto& item : items)
        result.push_back(item.label);
    return result;
}

// Zero edits and zero favourites still appear as "0", while zero exports leave their item out.
TEST(MilestoneItems, AFreshLibraryShowsTheThreeAlwaysItems)
{
    const auto items = profile::milestoneItems(freshLibrary(), PeriodStats{}, utc());
    const std::vector<MilestoneItem> expected = {
        {"photos in your library", "12", "photo.stack"},
        {"edited, all time", "0", "slider.horizontal.3"},
        {"favourites", "0", "heart.fill"},
    };
    EXPECT_EQ(items, expected);
}

TEST(MilestoneItems, AllEightInOrderWithTheirValues)
{
    const auto items = profile::milestoneItems(fullLibrary(), withBusiestDay(312), utc());
    const std::vector<MilestoneItem> expected = {
        {"days in a row with an edit", "12 days", "flame.fill"},
        {"longest editing streak", "31 days", "trophy.fill"},
        {"biggest day of shooting", "312 photos on 4 August 2024", "sparkles"},
        {"oldest photo in your library", "Shooting since 2016", "hourglass"},
        {"photos in your library", "1,204", "photo.stack"},
        {"edited, all time", "312", "slider.horizontal.3"},
        {"exported with Vellomarine", "58", "bolt.fill"},
        {"favourites", "97", "heart.fill"},
    };
    EXPECT_EQ(items, expected);
}

TEST(MilestoneItems, ThresholdsAndLargeCounts)
{
    struct Case {
        const char* name;
        std::int64_t current;
        std::int64_t longest;
        std::int64_t exported;
        std::vector<QString> labels;
    };
    // Each streak is judged by itself and needs at least two days: 1 hides it, 2 shows it, and a
    // current streak of 0 does not hide a longest one of 5. Exports need no such minimum beyond
    // being above zero.
    const Case cases[] = {
        {"a one-day streak is not a streak", 1, 1, 0,
         {"photos in your library", "edited, all time", "favourites"}},
        {"two days are", 2, 2, 0,
         {"days in a row with an edit", "longest editing streak", "photos in your library", "edited, all time",
          "favourites"}},
        {"only the longest streak survives a break", 0, 5, 3,
         {"longest editing streak", "photos in your library", "edited, all time", "exported with Vellomarine",
          "favourites"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileStats stats = freshLibrary();
        stats.currentStreak = c.current;
        stats.longestStreak = c.longest;
        stats.exportedEver = c.exported;
        EXPECT_EQ(labels(profile::milestoneItems(stats, PeriodStats{}, utc())), c.labels);
    }
    ProfileStats big = freshLibrary();
    big.libraryPhotos = 1'234'567;
    // Nothing comes before the photo count here, so it is item 0. With a busiest day, as in the
    // next check, that day takes index 0 and the photo count moves down.
    EXPECT_EQ(profile::milestoneItems(big, PeriodStats{}, utc())[0].value, QStringLiteral("1,234,567"));
    EXPECT_EQ(profile::milestoneItems(big, withBusiestDay(2345), utc())[0].value,
              QStringLiteral("2,345 photos on 4 August 2024"));
}

// A label under a bare count agrees with it in number, as the biggest day's value does: "1" above
// "favourite", "2" above "favourites"; counts group their thousands.
TEST(MilestoneItems, CountedWordsAgreeWithTheirCounts)
{
    struct Case {
        std::int64_t count;
        QString photos, favourites, busiestDay, value;
    };
    const Case cases[] = {
        {0, "photos in your library", "favourites", "0 photos on 4 August 2024", "0"},
        {1, "photo in your library", "favourite", "1 photo on 4 August 2024", "1"},
        {2, "photos in your library", "favourites", "2 photos on 4 August 2024", "2"},
        {1234, "photos in your library", "favourites", "1,234 photos on 4 August 2024", "1,234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        ProfileStats stats = freshLibrary();
        stats.libraryPhotos = c.count;
        stats.favorites = c.count;
        const auto items = profile::milestoneItems(stats, withBusiestDay(c.count), utc());
        // The indexes below rely on this order: biggest day, photos, edited, favourites. Item 2 is
        // not checked because the edited count stays 0 in each case.
        ASSERT_EQ(items.size(), 4u);
        EXPECT_EQ(items[0].value, c.busiestDay);
        EXPECT_EQ(items[1].label, c.photos);
        EXPECT_EQ(items[1].value, c.value);
        EXPECT_EQ(items[3].label, c.favourites);
        EXPECT_EQ(items[3].value, c.value);
    }
}

TEST(MilestoneItems, TheBiggestDayFollowsThePeriodAndItsCalendarDay)
{
    const auto withDay = profile::milestoneItems(fullLibrary(), withBusiestDay(5), utc());
    const auto without = profile::milestoneItems(fullLibrary(), PeriodStats{}, utc());
    ASSERT_EQ(withDay.size(), without.size() + 1);
    // 00:00 UTC on the 4th is still the 3rd in New York.
    const profile::StatsCalendar newYork(QTimeZone("America/New_York"), Qt::Sunday);
    // Index 2 follows the two streak items. New York is four hours behind UTC in August, so the
    // same instant is 20:00 on the 3rd there.
    EXPECT_EQ(profile::milestoneItems(fullLibrary(), withBusiestDay(5), newYork)[2].value,
              QStringLiteral("5 photos on 3 August 2024"));
}

TEST(MilestonesWidget, RowsOfThreeKeepThirdsWithEmptyCells)
{
    Milestones grid(fullLibrary(), withBusiestDay(312), utc());
    // Three columns of 200 and two gaps of 14 make 628. A column therefore starts every 214: at 0,
    // 214 and 428.
    const double width = 3 * 200 + 2 * 14;
    const auto cells = grid.cellRects(width);
    ASSERT_EQ(cells.size(), 8u);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(cells[i].width(), 200.0);
        EXPECT_DOUBLE_EQ(cells[i].left(), double(i % 3) * 214.0);
    }
    // Rows are top-aligned, 14 pt under the tallest cell of the row above.
    EXPECT_EQ(cells[0].top(), 0);
    EXPECT_EQ(cells[1].top(), 0);
    const double firstRowBottom = std::max({cells[0].bottom(), cells[1].bottom(), cells[2].bottom()});
    EXPECT_DOUBLE_EQ(cells[3].top(), firstRowBottom + 14);
    // The last row holds only cells 6 and 7, yet the loop above found them at the same 200 width:
    // they do not stretch over the empty third.
    EXPECT_DOUBLE_EQ(cells[6].top(), cells[7].top());
    EXPECT_GT(cells[6].top(), cells[3].top());
    // The height is a whole number, so it is rounded up; rounding down could cut off a fraction of
    // the taller last cell.
    EXPECT_EQ(grid.heightForWidth(int(width)), int(std::ceil(std::max(cells[6].bottom(), cells[7].bottom()))));

    Milestones fresh(freshLibrary(), PeriodStats{}, utc());
    const auto one = fresh.cellRects(width);
    ASSERT_EQ(one.size(), 3u);
    EXPECT_EQ(one[0].top(), one[2].top()) << "three items make one row";
}

void shootMilestones(Appearance appearance)
{
    profile::testing::BoxHost host(700, appearance);
    host.add(new profile::StatSection("Milestones", "flag", std::nullopt,
                                      new Milestones(fullLibrary(), withBusiestDay(312), utc())));
    host.add(new profile::StatSection("Milestones", "flag", std::nullopt,
                                      new Milestones(freshLibrary(), PeriodStats{}, utc())));
    host.show();
    // Only proves that something was drawn; the look itself is left to whoever opens the picture.
    EXPECT_TRUE(controls::testing::hasContent(host.shoot(QStringLiteral("profile-milestones"))));
}

TEST(MilestonesWidget, ScreenshotsInBothAppearances)
{
    shootMilestones(Appearance::light);
    shootMilestones(Appearance::dark);
}

} // namespace
