#include "profile/stats/ProfileStats.h"

#include "StatsFixtures.h"

#include <gtest/gtest.h>

namespace profile {
namespace {

using profile_testing::at;
using Streaks = std::pair<std::int64_t, std::int64_t>;

TEST(EditStreaks, RunsOfCalendarDays)
{
    const QTimeZone berlin("Europe/Berlin");
    const StatsCalendar calendar(berlin, Qt::Monday);
    const auto may = [&](int day, int hour = 12, int minute = 0) { return at(berlin, 2024, 5, day, hour, minute); };
    struct Case {
        const char* what;
        std::vector<core::Date> edits;
        core::Date now;
        Streaks expected;
    };
    const Case cases[] = {
        {"no edits", {}, may(16), {0, 0}},
        {"only today", {may(16, 9)}, may(16), {1, 1}},
        {"only yesterday", {may(15, 22)}, may(16, 8), {1, 1}},
        {"Monday to Wednesday, on Thursday", {may(13), may(14), may(15)}, may(16), {3, 3}},
        {"Monday to Wednesday, on Friday", {may(13), may(14), may(15)}, may(17), {0, 3}},
        {"several edits on a day count once", {may(14, 8), may(14, 9), may(14, 23, 59), may(15, 0, 1)}, may(15), {2, 2}},
        {"an old run and a current one", {may(1), may(2), may(3), may(10), may(11)}, may(11, 20), {2, 3}},
        {"23:30 and 00:30 local, the same UTC date", {may(14, 23, 30), may(15, 0, 30)}, may(15), {2, 2}},
        {"a clock set ahead keeps its run current", {may(19), may(20)}, may(15), {2, 2}},
        {"a gap of one day breaks the run", {may(12), may(14)}, may(14), {1, 1}},
        // 31 March 2024 has 23 hours in Berlin, 27 October 25.
        {"across the spring clock change",
         {at(berlin, 2024, 3, 30, 23), at(berlin, 2024, 3, 31, 3), at(berlin, 2024, 4, 1, 0, 10)},
         at(berlin, 2024, 4, 1, 23),
         {3, 3}},
        {"across the autumn clock change",
         {at(berlin, 2024, 10, 26, 0, 5), at(berlin, 2024, 10, 27, 23, 55), at(berlin, 2024, 10, 28, 1)},
         at(berlin, 2024, 10, 29, 9),
         {3, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(editStreaks(c.edits, c.now, calendar), c.expected) << c.what;
}

TEST(ProfileStats, LibraryWideFiguresAndEveryPeriod)
{
    const QTimeZone utc = QTimeZone::utc();
    const StatsCalendar calendar(utc, Qt::Monday);
    const core::Date now = at(utc, 2024, 5, 15, 10);
    ProfileInput input;
    input.shots = {profile_testing::shotAt(at(utc, 2023, 6, 1)), profile_testing::shotAt(at(utc, 2021, 2, 3)),
                   profile_testing::shotAt(at(utc, 2024, 5, 15, 9))};
    input.edits = {at(utc, 2024, 5, 14), at(utc, 2024, 5, 15)};
    input.exports = {{at(utc, 2022, 1, 1), 3}, {at(utc, 2024, 5, 15, 8), 5}};
    input.libraryPhotos = 7;
    input.folders = 2;
    input.favorites = 4;

    const ProfileStats stats = ProfileStats::build(input, now, calendar);
    EXPECT_EQ(stats.libraryPhotos, 7);
    EXPECT_EQ(stats.folders, 2);
    EXPECT_EQ(stats.favorites, 4);
    EXPECT_EQ(stats.editedEver, 2);
    EXPECT_EQ(stats.exportedEver, 8) << "photos, not runs";
    EXPECT_EQ(stats.shootingSince, at(utc, 2021, 2, 3));
    EXPECT_EQ(stats.currentStreak, 2);
    EXPECT_EQ(stats.longestStreak, 2);
    ASSERT_EQ(stats.periods.size(), kAllStatsPeriods.size());
    for (StatsPeriod period : kAllStatsPeriods)
        EXPECT_EQ(stats.periods.at(period), PeriodStats::build(period, input, now, calendar));
    EXPECT_EQ(stats.periods.at(StatsPeriod::today).taken, 1);
    EXPECT_EQ(stats.periods.at(StatsPeriod::allTime).taken, 3);

    const ProfileStats empty = ProfileStats::build(ProfileInput{}, now, calendar);
    EXPECT_FALSE(empty.shootingSince);
    EXPECT_EQ(empty.exportedEver, 0);
    EXPECT_EQ(empty.periods.size(), kAllStatsPeriods.size());
}

} // namespace
} // namespace profile
