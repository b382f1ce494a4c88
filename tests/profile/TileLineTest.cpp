/*
 * Checks how a count and an earlier count become a comparison line with a text and a colour, when
 * a note or a blank takes its place, and how a double is written as a grouped whole number. The
 * table tests share one shape: a row holds the input and the expected text, and a trace identifies
 * the row in a failure. Colours go through hasTone, which knows two tones, the green of a rise and
 * the secondary label colour. The functions are called directly, without a widget or a clock.
 */
#include "profile/page/CountingText.h"
#include "profile/page/PageLook.h"
#include "profile/page/TileLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using controls::Appearance;
using profile::StatsPeriod;

enum class Tone { rising, quiet };

// The colour is resolved for light and for dark, so a line that matches in just one of them fails.
bool hasTone(const profile::TileLine& line, Tone tone)
{
    const auto& expected = tone == Tone::rising ? profile::risingGreen() : controls::secondaryLabelColor();
    return line.color.resolve(Appearance::light) == expected.resolve(Appearance::light) &&
           line.color.resolve(Appearance::dark) == expected.resolve(Appearance::dark);
}

TEST(TileComparison, ReadsTheDifferenceWithThePeriodsPhrase)
{
    struct Case {
        const char* name;
        std::int64_t value;
        std::int64_t before;
        StatsPeriod period;
        const char* text;
        Tone tone;
    };
    // The sign of value minus before picks the wording: 12 against 10 is ▲ 2, 9 against 10 is ▼ 1,
    // and equal counts show no arrow or number. A before of 0 is a real count, so 1 against 0
    // still reads as 1 more.
    const Case cases[] = {
        {"more this week", 12, 10, StatsPeriod::thisWeek, "▲ 2 more than this point last week", Tone::rising},
        {"fewer this week", 9, 10, StatsPeriod::thisWeek, "▼ 1 fewer than this point last week", Tone::quiet},
        {"same this week", 10, 10, StatsPeriod::thisWeek, "Same as this point last week", Tone::quiet},
        {"first today", 1, 0, StatsPeriod::today, "▲ 1 more than yesterday by now", Tone::rising},
        {"none last week", 0, 3, StatsPeriod::lastWeek, "▼ 3 fewer than the week before", Tone::quiet},
        {"same this month", 5, 5, StatsPeriod::thisMonth, "Same as this point last month", Tone::quiet},
        {"same at zero this year", 0, 0, StatsPeriod::yearToDate, "Same as this point last year", Tone::quiet},
        {"grouped thousands", 1600, 100, StatsPeriod::yearToDate, "▲ 1,500 more than this point last year",
         Tone::rising},
        {"grouped fewer", 0, 1234567, StatsPeriod::today, "▼ 1,234,567 fewer than yesterday by now", Tone::quiet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto line = profile::tileComparison(c.value, c.before, c.period);
        // Has to be fatal, since the next two checks dereference the optional.
        ASSERT_TRUE(line.has_value());
        EXPECT_EQ(line->text, QString::fromUtf8(c.text));
        EXPECT_TRUE(hasTone(*line, c.tone));
    }
}

TEST(TileComparison, NothingToCompareWithoutBeforeOrForAllTime)
{
    EXPECT_FALSE(profile::tileComparison(5, std::nullopt, StatsPeriod::thisWeek));
    // All time has no interval before it, even when a caller hands one in.
    EXPECT_FALSE(profile::tileComparison(5, 3, StatsPeriod::allTime));
}

TEST(TileComparison, ExtremeCountsDoNotOverflow)
{
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    // The true difference, 2^64 - 1, does not fit in a signed 64-bit integer, so the expected text
    // holds the largest value that does, 2^63 - 1.
    const auto line = profile::tileComparison(kMax, kMin, StatsPeriod::today);
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->text.startsWith(QStringLiteral("▲ 9,223,372,036,854,775,807 more")));
}

TEST(TileSmallLine, ComparisonThenNoteThenABlankLine)
{
    struct Case {
        const char* name;
        std::optional<std::int64_t> before;
        StatsPeriod period;
        std::optional<QString> note;
        const char* text;
    };
    // The loop below passes 5 as the value, so a before of 4 gives 1 more. The blank result is one
    // space, not an empty string.
    const Case cases[] = {
        {"comparison wins over the note", 4, StatsPeriod::thisWeek, QStringLiteral("in 2 exports"),
         "▲ 1 more than this point last week"},
        {"all time shows its note", 4, StatsPeriod::allTime, QStringLiteral("in 2 exports"), "in 2 exports"},
        {"no before shows the note", std::nullopt, StatsPeriod::today, QStringLiteral("20% keepers"), "20% keepers"},
        {"nothing keeps a blank line", std::nullopt, StatsPeriod::today, std::nullopt, " "},
        {"all time without a note is blank", 4, StatsPeriod::allTime, std::nullopt, " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto line = profile::tileSmallLine(5, c.before, c.period, c.note);
        EXPECT_EQ(line.text, QString::fromUtf8(c.text));
        // The notes and the blank line are secondary; the one rise is green.
        EXPECT_TRUE(hasTone(line, c.before && c.period != StatsPeriod::allTime ? Tone::rising : Tone::quiet));
    }
}

TEST(CountingText, RoundsHalfAwayFromZeroAndGroupsThousands)
{
    struct Case {
        double value;
        const char* text;
    };
    // Rounding comes before grouping, so 999.5 gains a digit and its comma. NaN and infinity read
    // as 0, while 1e30 is held at 9.2e18, just under the signed 64-bit limit of about 9.223e18.
    const Case cases[] = {
        {0, "0"},         {2.5, "3"},       {-2.5, "-3"},           {2.49, "2"},
        {999.5, "1,000"}, {1234, "1,234"},  {1234567.4, "1,234,567"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
        {std::numeric_limits<double>::infinity(), "0"},
        {1e30, "9,200,000,000,000,000,000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(profile::countingText(c.value), QString::fromUtf8(c.text));
    }
}

} // namespace
