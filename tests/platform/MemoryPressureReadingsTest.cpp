/*
 * Checks the parsing of the kernel's pressure stall and meminfo texts, and the grading of those
 * readings into pressure levels. The parsers give an empty result for text they cannot use. The
 * graders take the current level along with the reading, because a level ends at a milder reading
 * than the one that starts it. Fixed texts and numbers are used throughout, so the machine's own
 * memory plays no part.
 */
#include "platform/MemoryPressureReadings.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

TEST(MemoryPressureReadings, ParsesBothPressureStallLines)
{
    // The six shares all differ, so a mix-up of columns or of the two lines would show.
    const auto sample = parsePsi("some avg10=12.50 avg60=3.25 avg300=0.75 total=123456\n"
                                 "full avg10=4.00 avg60=1.00 avg300=0.10 total=6543\n");
    ASSERT_TRUE(sample);
    EXPECT_DOUBLE_EQ(sample->some.avg10, 12.5);
    EXPECT_DOUBLE_EQ(sample->some.avg60, 3.25);
    EXPECT_DOUBLE_EQ(sample->some.avg300, 0.75);
    EXPECT_DOUBLE_EQ(sample->full.avg10, 4.0);
    EXPECT_DOUBLE_EQ(sample->full.avg300, 0.1);
}

TEST(MemoryPressureReadings, PressureStallTextWithoutFullLineReadsFullAsZero)
{
    // The text also lacks a closing newline, and its last line must be read all the same.
    const auto sample = parsePsi("some avg10=1.00 avg60=0.00 avg300=0.00 total=5");
    ASSERT_TRUE(sample);
    EXPECT_DOUBLE_EQ(sample->some.avg10, 1.0);
    EXPECT_DOUBLE_EQ(sample->full.avg10, 0.0);
}

TEST(MemoryPressureReadings, RejectsMalformedPressureStallText)
{
    const char* const texts[] = {
        "",
        "full avg10=1.00 avg60=0.00 avg300=0.00 total=5\n",             // no "some"
        "some avg10=abc avg60=0.00 avg300=0.00 total=5\n",              // not a number
        "some avg10=1.0x avg60=0.00 avg300=0.00 total=5\n",             // trailing garbage
        "some avg10 avg60=0.00\n",                                      // no value
        "some avg60=0.00 avg300=0.00 total=5\n",                        // no avg10
    };
    for (const char* text : texts) {
        // Adds the text to a failure message, which would otherwise not tell the cases of the loop
        // apart.
        SCOPED_TRACE(text);
        EXPECT_FALSE(parsePsi(text));
    }
}

TEST(MemoryPressureReadings, ParsesMemInfoInBytes)
{
    const auto info = parseMemInfo("MemTotal:       24682144 kB\n"
                                   "MemFree:         1000000 kB\n"
                                   "MemAvailable:   23493776 kB\n"
                                   "Buffers:          123456 kB\n");
    ASSERT_TRUE(info);
    // The kB of this table are units of 1024 bytes. The ull keeps the product in 64 bits: 24682144
    // * 1024 is 25274515456, more than 32 bits can hold.
    EXPECT_EQ(info->totalBytes, 24682144ull * 1024);
    EXPECT_EQ(info->availableBytes, 23493776ull * 1024);
}

TEST(MemoryPressureReadings, RejectsMemInfoWithoutAvailableOrWithBadNumbers)
{
    const char* const texts[] = {
        "MemTotal: 1000 kB\nMemFree: 10 kB\n",         // kernel without MemAvailable
        "MemAvailable: 1000 kB\n",                     // no total
        "MemTotal: 1000 kB\nMemAvailable: -5 kB\n",    // negative
        "MemTotal: 1000 kB\nMemAvailable: 5 MB\n",     // unexpected unit
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseMemInfo(text));
    }
}

namespace {

constexpr auto kNormal = MemoryPressureLevel::normal;
constexpr auto kWarning = MemoryPressureLevel::warning;
constexpr auto kCritical = MemoryPressureLevel::critical;

} // namespace

TEST(MemoryPressureReadings, GradesStallSharesWithAMarginOnTheWayDown)
{
    struct Case {
        const char* name;
        double someAvg10;
        double fullAvg10;
        MemoryPressureLevel current;
        bool triggered;
        MemoryPressureLevel expected;
    };
    // The same share can mean different levels depending on the current one. A share of 10.0
    // raises a warning; 3.0 still holds one and 1.0 ends it. Likewise a full share of 10.0 makes
    // the level critical, 6.0 keeps it there and 1.0 lets it ease, to warning or, when the some
    // share is calm as well, straight to normal.
    const Case cases[] = {
        {"calm stays normal", 0.5, 0.0, kNormal, false, kNormal},
        {"a fired trigger alone warns", 0.5, 0.0, kNormal, true, kWarning},
        {"a tenth stalled warns", 10.0, 0.0, kNormal, false, kWarning},
        {"a tenth fully stalled is critical", 30.0, 10.0, kNormal, false, kCritical},
        {"warning holds above the calm share", 3.0, 0.0, kWarning, false, kWarning},
        {"warning ends once calm", 1.0, 0.0, kWarning, false, kNormal},
        {"critical holds while fully stalled often", 20.0, 6.0, kCritical, false, kCritical},
        {"critical eases to warning", 20.0, 1.0, kCritical, false, kWarning},
        {"critical ends at once when all is calm", 0.5, 0.0, kCritical, false, kNormal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The longer averages keep their defaults, so the cases turn on the ten-second shares, the
        // current level and the trigger.
        PsiSample sample;
        sample.some.avg10 = c.someAvg10;
        sample.full.avg10 = c.fullAvg10;
        EXPECT_EQ(nextPsiLevel(sample, c.current, c.triggered), c.expected);
    }
}

TEST(MemoryPressureReadings, GradesAvailableMemoryWithAMarginOnTheWayDown)
{
    struct Case {
        const char* name;
        std::uint64_t availablePercent;
        MemoryPressureLevel current;
        MemoryPressureLevel expected;
    };
    // A warning starts at 9 percent but not at 10, and once raised it lasts through 14 and ends at
    // 15. Critical starts at 4, is still held at 6 and has eased to warning at 8. The gaps keep a
    // reading that wavers around one threshold from switching the level back and forth.
    const Case cases[] = {
        {"plenty", 50, kNormal, kNormal},
        {"just above a tenth", 10, kNormal, kNormal},
        {"below a tenth warns", 9, kNormal, kWarning},
        {"below a twentieth is critical", 4, kNormal, kCritical},
        {"warning holds below the calm share", 14, kWarning, kWarning},
        {"warning ends at the calm share", 15, kWarning, kNormal},
        {"critical holds just above its threshold", 6, kCritical, kCritical},
        {"critical eases to warning", 8, kCritical, kWarning},
        {"critical ends when memory is back", 40, kCritical, kNormal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The total is 100 MiB and each percent is 1 MiB, so 9 becomes 9 MiB of 100, an exact
        // share with no rounding.
        const MemInfo info{100ull << 20, c.availablePercent << 20};
        EXPECT_EQ(nextMemInfoLevel(info, c.current), c.expected);
    }
    // With a total of 0 there is no share to work out, so the current level stands.
    EXPECT_EQ(nextMemInfoLevel(MemInfo{0, 0}, kWarning), kWarning);
}
