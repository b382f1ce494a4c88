/*
 * Checks the greeting chosen for an optional name and a given date and time. One test compares
 * exact sentences on chosen days and hours, the other checks that the choice is steady within a
 * slot and that no hour is left without a greeting.
 */
#include "profile/Greeting.h"

#include <gtest/gtest.h>

namespace {

// The date must be in ISO form, such as 2026-12-18; another form would give an invalid date.
QDateTime at(const char* date, int hour, int minute = 0)
{
    return QDateTime(QDate::fromString(QString::fromLatin1(date), Qt::ISODate), QTime(hour, minute));
}

TEST(Greeting, PicksTheSlotByHourAndWeekdayAndTheCandidateByTheDaysOrdinal)
{
    // Days since 1 January of the year 1 (day 1): Friday 18 December 2026 is 739 968.
    struct Case {
        const char* date;
        int hour, minute;
        std::optional<QString> name;
        const char* expected;
    };
    // Friday and Saturday at 18:30 differ by weekday alone, as do Monday and Tuesday at 9:00.
    // 10:59 and 11:00 stand on the two sides of a slot edge. Without a name, the comma before it
    // goes too.
    const Case cases[] = {
        {"2026-12-18", 18, 30, QStringLiteral("Ana"), "Good evening, Ana. The weekend's nearly here"},
        {"2026-12-19", 18, 30, QStringLiteral("Ana"), "Golden hour, Ana. Camera nearby?"},
        {"2026-12-14", 9, 0, std::nullopt, "Good morning. A fresh week of photos"},
        {"2026-12-15", 9, 0, std::nullopt, "Good morning"},
        {"2026-12-15", 22, 0, std::nullopt, "Working late?"},
        {"2026-12-16", 3, 0, QStringLiteral("Jo"), "Night owl hours, Jo"},
        {"2026-12-19", 15, 0, std::nullopt, "Afternoon. How was the shoot?"},
        {"2026-12-16", 10, 59, std::nullopt, "Morning. Fresh light today?"},
        {"2026-12-16", 11, 0, std::nullopt, "Midday. Harsh light outside, perfect for editing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + std::to_string(c.hour));
        EXPECT_EQ(profile::greeting(c.name, at(c.date, c.hour, c.minute)), QString::fromUtf8(c.expected));
    }
}

TEST(Greeting, StaysTheSameWithinOneDayAndSlot)
{
    // Both times fall in the same Friday evening slot, nearly four hours apart.
    EXPECT_EQ(profile::greeting(QStringLiteral("Ana"), at("2026-12-18", 17, 5)),
              profile::greeting(QStringLiteral("Ana"), at("2026-12-18", 20, 55)));
    for (int hour = 0; hour < 24; ++hour)
        EXPECT_FALSE(profile::greeting(std::nullopt, at("2026-12-20", hour)).isEmpty()) << "every hour has a slot: " << hour;
}

} // namespace
