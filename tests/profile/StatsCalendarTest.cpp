/*
 * Pins down the calendar arithmetic under the statistics and the texts made from their numbers and
 * dates. The calendar tests build instants from wall-clock times in a named zone, run them through
 * a StatsCalendar and compare with other wall-clock times, so that clock changes, short months and
 * the first weekday all show. The format tests check that the texts stay English and round as
 * expected.
 */
#include "profile/stats/ProfileFormats.h"
#include "profile/stats/StatsCalendar.h"

#include "StatsFixtures.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace profile {
namespace {

using Unit = StatsCalendar::Unit;

using profile_testing::at;

TEST(StatsCalendar, StartsOfUnitsFollowTheZoneAndTheFirstWeekday)
{
    const QTimeZone berlin("Europe/Berlin");
    // The two calendars differ only in their first weekday: from Wednesday 15 May the week goes
    // back to Monday 13 or to Sunday 12.
    const StatsCalendar monday(berlin, Qt::Monday);
    const StatsCalendar sunday(berlin, Qt::Sunday);
    const auto wednesday = at(berlin, 2024, 5, 15, 10);

    EXPECT_EQ(monday.startOf(Unit::day, wednesday), at(berlin, 2024, 5, 15));
    EXPECT_EQ(monday.startOf(Unit::week, wednesday), at(berlin, 2024, 5, 13));
    EXPECT_EQ(sunday.startOf(Unit::week, wednesday), at(berlin, 2024, 5, 12));
    EXPECT_EQ(monday.startOf(Unit::month, wednesday), at(berlin, 2024, 5, 1));
    EXPECT_EQ(monday.startOf(Unit::year, wednesday), at(berlin, 2024, 1, 1));
    // A Sunday in a Monday-first week belongs to the week that began six days earlier.
    EXPECT_EQ(monday.startOf(Unit::week, at(berlin, 2024, 5, 19, 23)), at(berlin, 2024, 5, 13));
}

TEST(StatsCalendar, StepsKeepTheClockAcrossDaylightSavingAndClampMonths)
{
    const QTimeZone berlin("Europe/Berlin");
    const StatsCalendar calendar(berlin, Qt::Monday);
    // 31 March 2024 has 23 hours in Berlin: one day back from the 1st of April is still midnight.
    EXPECT_EQ(calendar.adding(Unit::day, -1, at(berlin, 2024, 4, 1)), at(berlin, 2024, 3, 31));
    // Noon stays noon, although the clock change makes this week 167 hours long instead of 168.
    EXPECT_EQ(calendar.adding(Unit::week, -1, at(berlin, 2024, 4, 3, 12)), at(berlin, 2024, 3, 27, 12));
    // A day the target month lacks becomes that month's last: 31 March goes to 29 February, and a
    // year back from 29 February gives the 28th.
    EXPECT_EQ(calendar.adding(Unit::month, -1, at(berlin, 2024, 3, 31, 9)), at(berlin, 2024, 2, 29, 9));
    EXPECT_EQ(calendar.adding(Unit::year, -1, at(berlin, 2024, 2, 29)), at(berlin, 2023, 2, 28));
    // Only 24 hours pass between these two instants, but the date changes twice, and dates are
    // what is counted.
    EXPECT_EQ(calendar.daysBetween(at(berlin, 2024, 3, 30, 23, 30), at(berlin, 2024, 4, 1, 0, 30)), 2);
}

TEST(StatsCalendar, HourWeekdayAndYearAreReadInTheZone)
{
    const QTimeZone tokyo("Asia/Tokyo");
    const StatsCalendar calendar(tokyo, Qt::Monday);
    const auto lateSaturdayInTokyo = at(tokyo, 2024, 12, 28, 23, 59); // still Saturday 14:59 in UTC
    EXPECT_EQ(calendar.hour(lateSaturdayInTokyo), 23);
    // Weekdays run from 1 for Sunday to 7 for Saturday, even in a calendar whose week starts on
    // Monday. Qt's own numbering starts with 1 for Monday.
    EXPECT_EQ(calendar.weekday(lateSaturdayInTokyo), 7);
    EXPECT_EQ(calendar.weekday(at(tokyo, 2024, 12, 29, 0, 30)), 1);
    // In UTC this instant is still 15:30 on 31 December 2024.
    EXPECT_EQ(calendar.year(at(tokyo, 2025, 1, 1, 0, 30)), 2025);
}

TEST(ProfileFormats, CountsAndDatesAreEnglishWhateverTheLocale)
{
    // The default locale belongs to the whole process, so it is kept here and put back at the end
    // for the tests that follow. German would group with dots, as in "12.480".
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(formatCount(999), "999");
    EXPECT_EQ(formatCount(12480), "12,480");
    EXPECT_EQ(formatCount(1234567), "1,234,567");
    EXPECT_EQ(formatCount(-1500), "-1,500");
    const QTimeZone utc = QTimeZone::utc();
    EXPECT_EQ(formatProfileDate(at(utc, 2024, 3, 5, 12), "d MMMM y", utc), "5 March 2024");
    // The patterns use Unicode's date letters, such as y and EEEE, where Qt's own would be yyyy
    // and dddd.
    EXPECT_EQ(formatProfileDate(at(utc, 2026, 12, 13, 12), "EEEE d MMMM", utc), "Sunday 13 December");
    QLocale::setDefault(previous);
}

TEST(ProfileFormats, SharesAndCompactNumbersRoundHalfAwayFromZero)
{
    struct Case {
        double share;
        const char* text;
    };
    // 0.005 is the telling case: 0.5% goes up to 1%, where rounding half to even would give 0%.
    for (const Case& c : {Case{0.456, "46%"}, Case{1.0, "100%"}, Case{0.005, "1%"}, Case{0.994, "99%"}, Case{0.0, "0%"}})
        EXPECT_EQ(percentText(c.share), c.text) << c.share;
    // Whole values lose their decimal; others keep one.
    EXPECT_EQ(compactNumber(2.0), "2");
    EXPECT_EQ(compactNumber(11.0), "11");
    EXPECT_EQ(compactNumber(1.8), "1.8");
    EXPECT_EQ(compactNumber(5.6), "5.6");
    EXPECT_EQ(compactNumber(1.3), "1.3");
}

} // namespace
} // namespace profile
