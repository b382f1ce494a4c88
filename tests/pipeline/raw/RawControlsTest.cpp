/*
 * Pins the arithmetic that turns photo edits into raw decoder settings, and the choice of decode
 * scale. The first tests call the formulas with plain numbers, including values past their limits.
 * A later one opens a generated DNG and checks that the controls really applied, the predicted key
 * and the decoder's own state agree. The last test uses only a file size, so it needs no decoder.
 */
#include "RawTestFiles.h"

#include "pipeline/raw/RawControls.h"
#include "pipeline/raw/RawScale.h"

#include <cmath>
#include <limits>

using namespace pipeline;

TEST(RawControls, NeutralTemperatureFollowsTheMiredShiftWithinItsClamps)
{
    struct Case {
        const char* name;
        float asShot;
        double shift;
        float expected;
        float tolerance;
    };
    // The shift is subtracted in mireds (1e6 / kelvin): 6500 K is 153.85, and a shift of -150
    // gives 303.85, or 3291 K. Results stay within 2000 to 50000 K, and a mired value that falls
    // below zero still gives the ceiling.
    const Case cases[] = {
        {"no shift keeps the as-shot value", 5200, 0, 5200, 0.01f},
        {"cooler by 150 mireds", 6500, -150, 3291.14f, 0.5f},
        {"warmer past the ceiling", 6500, 150, 50000, 0},
        {"shift down to exactly one mired", 6500, 1e6 / 6500 - 1, 50000, 0},
        {"beyond the locus end", 6500, 1000, 50000, 0},
        {"below the floor", 2000, -150, 2000, 0},
        {"just above the floor", 2100, -10, 2056.8f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(neutralTemperatureFor(c.asShot, c.shift), c.expected, c.tolerance);
    }
}

TEST(RawControls, TintAndSharpnessFollowTheirFormulas)
{
    // Tints add and then clamp to ±150: 10 + 150 = 160 becomes 150.
    EXPECT_EQ(neutralTintFor(10, 150), 150);
    EXPECT_EQ(neutralTintFor(-20, -150), -150);
    EXPECT_EQ(neutralTintFor(12, -30), -18);

    // The slope doubles above zero: from a base of 0.5, an edit of -50 halves the amount, while
    // +50 already doubles it.
    const std::pair<double, float> sharpness[] = {{-100, 0}, {-50, 0.25f}, {0, 0.5f}, {50, 1.0f}, {100, 1.5f}};
    for (const auto& [edit, amount] : sharpness)
        EXPECT_FLOAT_EQ(sharpnessAmountFor(0.5f, edit), amount) << edit;
}

TEST(RawControls, ExposureGainFollowsItsTable)
{
    EXPECT_FLOAT_EQ(rawExposureGain(0), 1.0f);
    EXPECT_NEAR(rawExposureGain(1), 2.00769f, 1e-5);
    EXPECT_FLOAT_EQ(rawExposureGain(0.25f), std::exp2(0.25f + 0.001145f));
    EXPECT_FLOAT_EQ(rawExposureGain(5), std::exp2(5.0f + 0.08555f));
    EXPECT_FLOAT_EQ(rawExposureGain(-6), std::exp2(-6.0f - 0.00505f));
    // Stops 4 and 5 share the offset 0.08555, so the correction stays level between these two
    // points.
    EXPECT_FLOAT_EQ(rawExposureGain(4), std::exp2(4.0f + 0.08555f));
}

TEST(RawControls, ExposureGainOfNonFiniteExposuresStaysOffTheTable)
{
    EXPECT_EQ(rawExposureGain(std::numeric_limits<float>::quiet_NaN()), 1.0f);
    EXPECT_EQ(rawExposureGain(std::numeric_limits<float>::infinity()), std::numeric_limits<float>::infinity());
    EXPECT_EQ(rawExposureGain(-std::numeric_limits<float>::infinity()), 0.0f);
}

TEST(RawControls, AppliedKeyMatchesThePredictionAndTheDecoder)
{
    testing_support::TempFolder folder;
    testing_support::DngSpec spec;
    spec.illuminantKelvin = 4100;
    auto decoder = raw_tests::openGenerated(folder, spec);
    ASSERT_TRUE(decoder);
    // Read before the edit is applied, because the prediction and the checks below use these
    // values as their base.
    const RawAsShot asShot = readAsShot(*decoder);
    EXPECT_EQ(asShot.defaultSharpness, RawDecoder::kDefaultSharpnessAmount);
    EXPECT_EQ(asShot.supportsSharpness, RawDecoder::kSharpnessSupported);

    core::Adjustments edit;
    edit.exposure = 1.5;
    edit.temperature = -40;
    edit.tint = 25;
    edit.sharpness = 50;
    const RawKey key = applyRawControls(*decoder, asShot, edit);
    EXPECT_EQ(key, predictRawKey(asShot, edit));
    EXPECT_EQ(decoder->exposure(), 1.5f);
    EXPECT_EQ(key[0], decoder->neutralTemperature());
    // A temperature edit of -40 adds 40 mireds, which lowers the kelvin value.
    EXPECT_NEAR(key[0], 1e6 / (1e6 / asShot.temperature + 40), 0.5);
    EXPECT_FLOAT_EQ(key[1], asShot.tint + 25);
    EXPECT_FLOAT_EQ(key[2], 2 * RawDecoder::kDefaultSharpnessAmount);
}

TEST(RawScale, OpeningScaleChoosesTheDecoderFactorAndExtent)
{
    const PixelSize file{6000, 4000};
    const double largest = std::numeric_limits<double>::max();
    // 1024 / 6000 is about 0.171, so the factor rounds up to 0.25, while the extent keeps the
    // exact scale: 4000 × 0.171 rounds to 683.
    EXPECT_EQ(rawScaleFactorFor(1024.0 / 6000, 1024, file), 0.25f);
    EXPECT_EQ(rawExtentSizeFor(1024.0 / 6000, file), (PixelSize{1024, 683}));
    EXPECT_EQ(rawScaleFactorFor(0.25, largest, file), 1.0f);
    EXPECT_EQ(rawExtentSizeFor(0.25, file), (PixelSize{1500, 1000}));
    EXPECT_EQ(rawScaleFactorFor(0.25, 1500, file), 0.25f);
    EXPECT_EQ(rawScaleFactorFor(0.004, 1024, file), 0.25f);
    // A scale of 0.004 would give 24 × 16; the expected size corresponds to 0.01.
    EXPECT_EQ(rawExtentSizeFor(0.004, file), (PixelSize{60, 40}));
    EXPECT_EQ(rawScaleFactorFor(2, largest, file), 1.0f);
}
