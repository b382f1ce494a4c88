/*
 * Fixes the time spans behind each choice of period, the earlier spans they are compared with, and
 * which instants count as inside. Instants are wall-clock times in Berlin or UTC, and a
 * StatsCalendar supplies the zone and the first weekday. An interval is optional: an empty one
 * means no limit, and that is how all time is expressed.
 */
#include "profile/stats/StatsPeriod.h"

#include "StatsFixtures.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace profile {
namespace {

using profile_testing::at;

TEST(StatsPeriod, IntervalsFollowTheFirstWeekday)
{
    const QTimeZone berlin("Europe/Berlin");
    const auto now = at(berlin, 2024, 5, 15, 10); // a Wednesday
    struct Case {
        Qt::DayOfWeek first;
        StatsPeriod period;
        DateInterval expected;
    };
    // Periods still under way end at now, while last week is a full week that ends where this week
    // begins. Only the week rows depend on the first weekday.
    const Case cases[] = {
        {Qt::Monday, StatsPeriod::today, {at(berlin, 2024, 5, 15), now}},
        {Qt::Monday, StatsPeriod::thisWeek, {at(berlin, 2024, 5, 13), now}},
        {Qt::Monday, StatsPeriod::lastWeek, {at(berlin, 2024, 5, 6), at(berlin, 2024, 5, 13)}},
        {Qt::Sunday, StatsPeriod::thisWeek, {at(berlin, 2024, 5, 12), now}},
        {Qt::Sunday, StatsPeriod::lastWeek, {at(berlin, 2024, 5, 5), at(berlin, 2024, 5, 12)}},
        {Qt::Monday, StatsPeriod::thisMonth, {at(berlin, 2024, 5, 1), now}},
        {Qt::Monday, StatsPeriod::yearToDate, {at(berlin, 2024, 1, 1), now}},
    };
    for (const Case& c : cases) {
        const StatsCalendar calendar(berlin, c.first);
        EXPECT_EQ(statsInterval(c.period, now, calendar), c.expected)
            << "period " << static_cast<int>(c.period) << " first weekday " << c.first;
    }
}

TEST(StatsPeriod, PreviousIntervalsLastAsManySecondsOneUnitEarlier)
{
    const QTimeZone berlin("Europe/Berlin");
    const StatsCalendar calendar(berlin, Qt::Monday);
    const auto now = at(berlin, 2024, 5, 15, 10);
    // At 10:00 today has lasted ten hours, so yesterday counts only up to 10:00. A whole day would
    // make the comparison unfair.
    EXPECT_EQ(previousStatsInterval(StatsPeriod::today, now, calendar),
              (DateInterval{at(berlin, 2024, 5, 14), at(berlin, 2024, 5, 14, 10)}));
    // Monday 00:00 to Wednesday 10:00 is 58 hours, laid from the Monday before.
    EXPECT_EQ(previousStatsInterval(StatsPeriod::thisWeek, now, calendar),
              (DateInterval{at(berlin, 2024, 5, 6), at(berlin, 2024, 5, 8, 10)}));
    EXPECT_EQ(previousStatsInterval(StatsPeriod::lastWeek, now, calendar),
              (DateInterval{at(berlin, 2024, 4, 29), at(berlin, 2024, 5, 6)}));
    // Only the start is checked. 2024 has a 29 February by now, so the same number of seconds
    // would end on 16 May 2023 and not on the 15th.
    EXPECT_EQ(previousStatsInterval(StatsPeriod::yearToDate, now, calendar)->start, at(berlin, 2023, 1, 1));

    // A month step from a 31-day month: the previous span reaches into the current month.
    const QTimeZone utc = QTimeZone::utc();
    const StatsCalendar utcCalendar(utc, Qt::Monday);
    // 1 May to noon on the 31st is 30.5 days. Laid from 1 April, which has only 30, they end at
    // noon on 1 May.
    EXPECT_EQ(previousStatsInterval(StatsPeriod::thisMonth, at(utc, 2024, 5, 31, 12), utcCalendar),
              (DateInterval{at(utc, 2024, 4, 1), at(utc, 2024, 5, 1, 12)}));

    // Berlin moved its clocks forward on 31 March 2024: the same seconds end an hour later.
    const auto previousDay = previousStatsInterval(StatsPeriod::today, at(berlin, 2024, 4, 1, 10), calendar);
    EXPECT_EQ(previousDay, (DateInterval{at(berlin, 2024, 3, 31), at(berlin, 2024, 3, 31, 11)}));
}

TEST(StatsPeriod, AllTimeHasNoIntervalAndCountsEverything)
{
    const StatsCalendar calendar(QTimeZone::utc(), Qt::Monday);
    const core::Date now{1'700'000'000};
    // What is false here is the optional itself: there is no interval at all, as opposed to an
    // empty one.
    EXPECT_FALSE(statsInterval(StatsPeriod::allTime, now, calendar));
    EXPECT_FALSE(previousStatsInterval(StatsPeriod::allTime, now, calendar));
    EXPECT_TRUE(inStatsInterval(core::Date::distantPast(), std::nullopt));
    EXPECT_TRUE(inStatsInterval(core::Date{now.secondsSince1970 + 1e9}, std::nullopt));
}

TEST(StatsPeriod, IntervalsHoldTheirStartButNotTheirEnd)
{
    const QTimeZone berlin("Europe/Berlin");
    const StatsCalendar calendar(berlin, Qt::Monday);
    const auto now = at(berlin, 2024, 5, 15, 10);
    const auto today = statsInterval(StatsPeriod::today, now, calendar);
    // The start is inside and the end is not, so a shot at the midnight between two weeks belongs
    // to one of them only.
    EXPECT_TRUE(inStatsInterval(at(berlin, 2024, 5, 15), today));
    EXPECT_FALSE(inStatsInterval(now, today));
    EXPECT_FALSE(inStatsInterval(at(berlin, 2024, 5, 15, 11), today)); // a camera clock set ahead

    const auto midnight = at(berlin, 2024, 5, 15);
    // Exactly at midnight today starts and ends at the same instant. The span is present but holds
    // nothing, not even its own start.
    const auto empty = statsInterval(StatsPeriod::today, midnight, calendar);
    EXPECT_EQ(empty->seconds(), 0.0);
    EXPECT_FALSE(inStatsInterval(midnight, empty));
}

TEST(StatsPeriod, RawValuesOutsideTheSixGiveNoPeriod)
{
    // The raw numbers 0 to 5 follow the order of kAllStatsPeriods, so reordering either one breaks
    // this.
    for (std::int64_t raw = 0; raw < 6; ++raw)
        EXPECT_EQ(statsPeriodFromRaw(raw), kAllStatsPeriods[static_cast<std::size_t>(raw)]);
    // The first number past the end and a negative one: both have to be turned down before they
    // could serve as an index.
    EXPECT_FALSE(statsPeriodFromRaw(6));
    EXPECT_FALSE(statsPeriodFromRaw(-1));
}

} // namespace
} // namespace profile
