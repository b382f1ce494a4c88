/*
 * Checks the small functions that turn raw metadata into usable fields: dates, whole numbers,
 * camera names, text and measured values. Their input comes from photo files and may hold
 * anything, so they share one convention: a value that makes no sense becomes nullopt and does not
 * throw. Most tests are tables or single calls that pair an input with its exact result.
 */
#include "library/metadata/CameraName.h"
#include "library/metadata/ExifDate.h"
#include "library/metadata/MetadataText.h"

#include "PhotoFixtures.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cmath>
#include <limits>

using namespace library;

namespace {

using library_testing::kMayFirstAtNoonThirtyUtc;

// One hour (3600 s) ahead of UTC, with no daylight saving, so the result does not depend on the
// zone of the machine that runs the test.
const QTimeZone& utcPlusOne()
{
    static const QTimeZone zone(3600);
    return zone;
}

// No `offset` means that the photo gave none; no `expected` means that the date must be refused.
struct DateCase {
    const char* name;
    const char* text;
    std::optional<std::string_view> offset;
    std::optional<double> expected;
};

} // namespace

TEST(ExifDate, ParsesWithOffsetOrLocalZoneAndRejectsImpossibleDates)
{
    // The accepted cases are all one instant, 12:30:05 UTC: 14:30:05 at +02:00, 09:30:05 at
    // -03:00, and 13:30:05 in the local zone. An unusable offset is ignored and the local zone
    // applies; it does not cost the photo its date.
    const DateCase cases[] = {
        {"offset +02:00", "2023:05:01 14:30:05", "+02:00", kMayFirstAtNoonThirtyUtc},
        {"no offset: local zone", "2023:05:01 13:30:05", std::nullopt, kMayFirstAtNoonThirtyUtc},
        {"negative offset", "2023:05:01 09:30:05", "-03:00", kMayFirstAtNoonThirtyUtc},
        {"offset too short is ignored", "2023:05:01 13:30:05", "+2:00", kMayFirstAtNoonThirtyUtc},
        {"offset minutes not digits", "2023:05:01 13:30:05", "+05:3x", kMayFirstAtNoonThirtyUtc},
        {"offset beyond 18 hours", "2023:05:01 13:30:05", "+19:00", kMayFirstAtNoonThirtyUtc},
        {"offset minutes above 59", "2023:05:01 13:30:05", "+02:75", kMayFirstAtNoonThirtyUtc},
        {"trailing numbers ignored", "2023:05:01 13:30:05 77", std::nullopt, kMayFirstAtNoonThirtyUtc},
        {"year zero", "0000:00:00 00:00:00", std::nullopt, std::nullopt},
        {"year 1900", "1900:05:01 13:30:05", std::nullopt, std::nullopt},
        {"month 13", "2023:13:01 13:30:05", std::nullopt, std::nullopt},
        {"month 0", "2023:00:01 13:30:05", std::nullopt, std::nullopt},
        {"31 April", "2023:04:31 13:30:05", std::nullopt, std::nullopt},
        {"29 February of a common year", "2023:02:29 13:30:05", std::nullopt, std::nullopt},
        {"hour 24", "2023:05:01 24:30:05", std::nullopt, std::nullopt},
        {"minute 60", "2023:05:01 13:60:05", std::nullopt, std::nullopt},
        {"fractional seconds leave five numbers", "2023:05:01 13:30:05.5", std::nullopt, std::nullopt},
        {"huge number", "99999999999999999999:05:01 13:30:05", std::nullopt, std::nullopt},
        {"empty", "", std::nullopt, std::nullopt},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto date = parseExifDate(c.text, c.offset, utcPlusOne());
        // Stops here on a mismatch, so the value below is read only if there is one.
        ASSERT_EQ(date.has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_DOUBLE_EQ(date->secondsSince1970, *c.expected);
        }
    }
}

TEST(ExifDate, WholeNumbersNeverThrow)
{
    EXPECT_EQ(parseWholeNumber("42"), 42);
    EXPECT_EQ(parseWholeNumber("+42"), 42);
    EXPECT_EQ(parseWholeNumber("-7"), -7);
    // Text left over after the digits refuses the whole number, which is why fractional seconds
    // make a date fail above.
    EXPECT_EQ(parseWholeNumber("05.5"), std::nullopt);
    EXPECT_EQ(parseWholeNumber("++4"), std::nullopt);
    EXPECT_EQ(parseWholeNumber(""), std::nullopt);
    // Too large for the result type, which gives nullopt and not an exception or a clipped value.
    EXPECT_EQ(parseWholeNumber("123456789012345678901234567890"), std::nullopt);
}

TEST(CameraName, JoinsBrandAndModelOnce)
{
    struct Case {
        std::optional<std::string> make, model, expected;
    };
    // A make of several words lends only its first, and that is left out if the model already
    // begins with it. A make of nothing but commas and spaces is kept whole. If one of the two is
    // missing the other stands alone.
    const Case cases[] = {
        {"NIKON CORPORATION", "NIKON Z 6", "NIKON Z 6"},
        {"FUJIFILM", "X-T4", "FUJIFILM X-T4"},
        {"Canon", "Canon EOS R5", "Canon EOS R5"},
        {"OLYMPUS IMAGING CORP.", "E-M5", "OLYMPUS E-M5"},
        {"samsung", "SM-G935L", "samsung SM-G935L"},
        {", ,", "X100V", ", , X100V"},
        {std::nullopt, "X100V", "X100V"},
        {"Leica", std::nullopt, "Leica"},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.make.value_or("(none)") + " / " + c.model.value_or("(none)"));
        EXPECT_EQ(cameraName(c.make, c.model), c.expected);
    }
}

TEST(MetadataText, DecodesOutsideBytesSafely)
{
    EXPECT_EQ(metadataText("  Canon EOS R5 \n"), "Canon EOS R5");
    // The length is passed because a plain literal would end at the zero byte; 4 + 1 + 7 = 12
    // bytes go in and the text stops at the zero.
    EXPECT_EQ(metadataText(std::string_view("X-T4\0garbage", 12)), "X-T4");
    // Nothing stands before the zero byte, and empty text counts as missing.
    EXPECT_EQ(metadataText(std::string_view("\0X-T4", 5)), std::nullopt);
    EXPECT_EQ(metadataText("Caf\xC3\xA9"), "Caf\xC3\xA9");
    // Each of the two invalid bytes becomes its own U+FFFD, written EF BF BD in UTF-8.
    EXPECT_EQ(metadataText("Bad\xFF\xFELens"), "Bad\xEF\xBF\xBD\xEF\xBF\xBDLens");
    EXPECT_EQ(metadataText(" \t\r\n"), std::nullopt);
}

TEST(MetadataText, NumbersThatMeanNothingAreMissing)
{
    EXPECT_EQ(positiveRational(28, 10), 2.8);
    EXPECT_EQ(positiveRational(1, 0), std::nullopt);
    EXPECT_EQ(positiveRational(0, 0), std::nullopt);
    EXPECT_EQ(positiveRational(0, 10), std::nullopt);
    EXPECT_EQ(positiveRational(-5, 10), std::nullopt);
    EXPECT_EQ(positiveNumber(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    EXPECT_EQ(positiveNumber(std::numeric_limits<double>::infinity()), std::nullopt);
    // Cuts toward zero and does not round: 400.9 gives 400, and -3.5 gives -3, not -4.
    EXPECT_EQ(intIfRepresentable(400.9), 400);
    EXPECT_EQ(intIfRepresentable(-3.5), -3);
    // The largest int64 is about 9.22e18, and converting a double beyond the range would be
    // undefined behaviour.
    EXPECT_EQ(intIfRepresentable(9.3e18), std::nullopt);
    EXPECT_EQ(intIfRepresentable(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    // 35.125 is exact in binary, so this is a true half, and it goes up.
    EXPECT_DOUBLE_EQ(roundedToHundredths(35.125), 35.13);
    EXPECT_DOUBLE_EQ(roundedToHundredths(4.15), 4.15);
}
