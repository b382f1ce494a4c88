/*
 * Builds the greeting from a fixed table of hour ranges and weekdays. The first slot that matches
 * the hour and the day's bit is used, and the day's running number picks one of its candidates.
 * The slots together cover every hour of all seven days, so a valid time finds a line; an edit to
 * the table must keep it that way.
 */
#include "profile/Greeting.h"

#include <array>
#include <initializer_list>
#include <vector>

namespace profile {

namespace {

/// Weekdays as the table numbers them: 1 Sunday … 7 Saturday.
enum Day : unsigned { sun = 1u << 1, mon = 1u << 2, tue = 1u << 3, wed = 1u << 4, thu = 1u << 5, fri = 1u << 6, sat = 1u << 7 };
constexpr unsigned kEveryDay = sun | mon | tue | wed | thu | fri | sat;

// The name part goes between the two strings, so the ending brings its own punctuation: "Good
// morning" + ", Ana" + ". Weekend light ahead".
struct Candidate {
    const char* salutation;
    const char* ending;
};

// Both hours are inclusive: 5 to 7 covers 5:00 up to 7:59. The candidates must not be empty, as
// the pick takes a remainder by their number.
struct Slot {
    int firstHour;
    int lastHour;
    unsigned days;
    std::vector<Candidate> candidates;
};

// Built once, on the first call; C++ makes that initialisation safe when several threads arrive
// together.
const std::vector<Slot>& slots()
{
    static const std::vector<Slot> table{
        {5, 7, kEveryDay,
         {{"Early start", "? The light's still soft"}, {"Good morning", ". Up with the blue hour"},
          {"Morning", ". First coffee, first edits?"}}},
        {8, 10, sat | sun, {{"Good morning", ". Weekend light ahead"}, {"Morning", ". Out shooting today?"}}},
        {8, 10, mon, {{"Good morning", ". A fresh week of photos"}, {"Happy Monday", ""}}},
        {8, 10, tue | wed | thu | fri,
         {{"Good morning", ""}, {"Morning", ". Fresh light today?"}, {"Good morning", ". Let's make them shine"}}},
        {11, 13, kEveryDay,
         {{"Hello", ". Lunchtime edit?"}, {"Midday", ". Harsh light outside, perfect for editing"},
          {"Hi", ". A few photos before lunch?"}}},
        {14, 16, mon | tue | wed | thu | fri,
         {{"Good afternoon", ""}, {"Afternoon", ". Golden hour isn't far"}, {"Good afternoon", ". Time for a few edits?"}}},
        {14, 16, sat | sun, {{"Good afternoon", ". Weekend wander?"}, {"Afternoon", ". How was the shoot?"}}},
        {17, 20, fri, {{"Good evening", ". The weekend's nearly here"}, {"Evening", ". Plans for the weekend light?"}}},
        {17, 20, sat | sun | mon | tue | wed | thu,
         {{"Good evening", ""}, {"Golden hour", ". Camera nearby?"}, {"Evening", ". Time to sort the day's shots?"}}},
        {21, 23, kEveryDay,
         {{"Working late", "?"}, {"Late session", "? Calm light for editing"}, {"Good evening", ". One more edit?"}}},
        {0, 4, kEveryDay, {{"Still up", "? The photos will wait"}, {"Night owl hours", ""}, {"Burning the midnight oil", "?"}}},
    };
    return table;
}

/// Julian day of 1 January of the year 1: the Gregorian era's day 1.
constexpr qint64 kEraFirstJulianDay = 1721426;

} // namespace

QString greeting(const std::optional<QString>& name, const QDateTime& when)
{
    const int hour = when.time().hour();
    // Qt counts Monday as 1 and Sunday as 7; the table counts Sunday as 1.
    const unsigned day = 1u << (when.date().dayOfWeek() % 7 + 1);
    const QString namePart = name ? QStringLiteral(", ") + *name : QString();
    for (const Slot& slot : slots()) {
        // Friday is Qt's day 5, so its bit is 5 % 7 + 1 = 6, and Sunday's is 7 % 7 + 1 = 1,
        // matching `Day`.
        if (hour < slot.firstHour || hour > slot.lastHour || !(slot.days & day))
            continue;
        // Counts 1 January of the year 1 as 1; earlier dates become 0, which keeps the index from
        // going negative. 1 January 2000 is 2451545 - 1721426 + 1 = 730120, and 730120 % 3 = 1
        // picks the second of three candidates.
        const qint64 ordinal = std::max<qint64>(0, when.date().toJulianDay() - kEraFirstJulianDay + 1);
        const Candidate& pick = slot.candidates[std::size_t(ordinal % qint64(slot.candidates.size()))];
        return QString::fromUtf8(pick.salutation) + namePart + QString::fromUtf8(pick.ending);
    }
    // Reached with an invalid time, whose hour is -1 and fits no slot.
    return {};
}

} // namespace profile
