/*
 * Follows a typed temperature from text to applied value: the text is parsed, clamped to the
 * entry's range, handed to the apply callback, and then the popover closes. Parsing is tested
 * alone first, then through the popover.
 */
#include "TestClock.h"
#include "panels/SliderValueEntry.h"
#include "support/DesktopLanguage.h"

#include <gtest/gtest.h>

#include <optional>

using panels::parseEntryValue;
using panels::SliderValueEntry;
using panels::SliderValuePopover;

TEST(ValueEntry, ReadsTypedKelvinTheSameInEveryDesktopLanguage)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // Ordinary spaces are dropped wherever they stand, so "6500 6" reads as 65006, but a no-break
    // space makes the text unreadable. One K at the end is allowed in either case, though not
    // without a number. Infinity and NaN are refused, as is a second separator.
    const Case cases[] = {
        {"6500", 6500},   {"6500 K", 6500}, {" 6500k ", 6500}, {"6 500", 6500},   {"1e4", 10000},
        {"+6500", 6500},  {"inf", {}},      {"nan", {}},       {"", {}},          {"   ", {}},
        {"6500x", {}},    {"kelvin", {}},   {"K", {}},         {"-infinity", {}}, {"6500 6", 65006},
        // A comma is the decimal point and a full stop never groups digits, in every language.
        {"6,500", 6.5},   {"6,5", 6.5},     {"4.000", 4},      {"6.5", 6.5},      {"1,5e3", 1500},
        {"6,500,0", {}},  {"6.500,5", {}},  {"6\u00A0500", {}},
    };
    // The C locale, and a German desktop (whose Qt locale groups with '.' and writes ',').
    for (const bool german : {false, true}) {
        // Filled for the German round only and destroyed at the end of that round.
        std::optional<testing_support::DesktopLanguage> desktop;
        if (german)
            desktop.emplace(QLocale::German, QLocale::Germany, "de_DE.UTF-8");
        for (const Case& c : cases) {
            const std::optional<double> parsed = parseEntryValue(QString::fromUtf8(c.text));
            EXPECT_EQ(parsed, c.value) << '"' << c.text << "\" German " << german;
        }
    }
}

TEST(ValueEntry, SubmittingClampsAppliesAndCloses)
{
    panels_testing::TestClock time; // the buttons' fades tick on virtual time
    std::optional<double> applied;
    int closes = 0;
    const SliderValueEntry entry{5000, {2000, 50000}, QStringLiteral("K"), [&](double v) { applied = v; }};
    SliderValuePopover popover(entry, [&] { ++closes; });
    EXPECT_EQ(popover.text(), QStringLiteral("5000"));

    popover.setText(QStringLiteral("6500x"));
    EXPECT_FALSE(popover.canApply());
    // Submitting is called directly, although `canApply` is false, so it has to refuse by itself.
    popover.submit();
    EXPECT_FALSE(applied.has_value()) << "an unreadable text applies nothing and stays open";
    EXPECT_EQ(closes, 0);

    struct Case {
        const char* text;
        double applied;
    };
    // 100000 is cut to 50000 and 900 raised to 2000. The close callback merely counts here, so the
    // same popover can be submitted three times.
    for (const Case c : {Case{"100000", 50000}, Case{"900", 2000}, Case{"6500", 6500}}) {
        popover.setText(QString::fromUtf8(c.text));
        popover.submit();
        EXPECT_EQ(applied, c.applied) << c.text;
    }
    EXPECT_EQ(closes, 3);
    popover.cancel();
    EXPECT_EQ(closes, 4);
}

TEST(ValueEntry, StartsRoundedAndStatesTheRangeCut)
{
    panels_testing::TestClock time;
    // Halves round up, so 6500.5 starts as 6501 while 6500.49 starts as 6500.
    const SliderValueEntry half{6500.5, {2857.14, 20000}, QStringLiteral("K"), {}};
    EXPECT_EQ(SliderValuePopover(half, {}).text(), QStringLiteral("6501"));
    const SliderValueEntry below{6500.49, {2000, 50000}, QStringLiteral("K"), {}};
    EXPECT_EQ(SliderValuePopover(below, {}).text(), QStringLiteral("6500"));
    // The lower limit 2857.14 is written without its decimals.
    EXPECT_EQ(SliderValuePopover::rangeLine(half),
              QString::fromUtf8("2857\u201320000 K. Values outside this range use the nearest limit."));
}
