// The RAW display tone's contract, over a fine sweep: what its pieces promise where they meet.

#include "SpanAgreement.h"

#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/RawDisplayTone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace k = pipeline::kernels;

namespace {

/// Tones planes in runs, compiled as the RAW rendering's span loops are.
void toneRun(float* red, float* green, float* blue, int count)
{
    k::rawDisplayToneSpan(red, green, blue, count);
}

} // namespace

TEST(RawDisplayTone, CurveRisesSmoothlyFromBlackToSensorWhiteAndHoldsThere)
{
    EXPECT_FLOAT_EQ(k::rawDisplayCurve(0), 0);
    EXPECT_NEAR(k::rawDisplayCurve(1), 1, 1e-6f) << "sensor white is display white";
    EXPECT_NEAR(k::rawDisplayCurve(4), 1, 1e-6f) << "held above white";
    // Middle grey, three stops below sensor white, shows near L* 50. Then the curve rises, its
    // slope without a corner (at the pieces' joints, at black and where it meets white).
    EXPECT_NEAR(k::rawDisplayCurve(0.125f), 0.18f, 1e-6f);

    constexpr float kStep = 1.0f / 4096;
    float previous = k::rawDisplayCurve(-0.1f);
    float previousSlope = (k::rawDisplayCurve(-0.1f + kStep) - previous) / kStep;
    for (float x = -0.1f + kStep; x <= 1.2f; x += kStep) {
        const float y = k::rawDisplayCurve(x);
        const float slope = (k::rawDisplayCurve(x + kStep) - y) / kStep;
        if (x < 1)
            ASSERT_GT(y, previous) << "rises at " << x;
        else
            ASSERT_NEAR(y, 1, 1e-6f) << "holds at " << x;
        // A corner would show as a jump of the slope from one step to the next.
        ASSERT_NEAR(slope, previousSlope, 0.02f) << "slope continuous at " << x;
        previous = y;
        previousSlope = slope;
    }
    // Below black the toe's line goes on, so colours beyond sRGB keep their sign.
    EXPECT_NEAR(k::rawDisplayCurve(-0.2f), 2 * k::rawDisplayCurve(-0.1f), 1e-6f);
}

TEST(RawDisplayTone, ColoursKeepTheirHueAndGreysAndBlownAreasStayNeutral)
{
    struct Case {
        float r, g, b;
    };
    for (const Case c : {Case{0.3f, 0.15f, 0.06f}, Case{0.05f, 0.1f, 0.4f}, Case{0.6f, 0.5f, 0.55f},
                         Case{-0.05f, 0.3f, -0.02f}}) {
        SCOPED_TRACE(testing::Message() << c.r << ", " << c.g << ", " << c.b);
        float r = c.r, g = c.g, b = c.b;
        k::rawDisplayTone(r, g, b);
        // Hue: the middle channel keeps its place between the largest and the smallest.
        const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
        const float toneHi = std::max({r, g, b}), toneLo = std::min({r, g, b});
        const float mid = c.r + c.g + c.b - hi - lo, toneMid = r + g + b - toneHi - toneLo;
        EXPECT_NEAR((toneMid - toneLo) / (toneHi - toneLo), (mid - lo) / (hi - lo), 1e-4f);
        EXPECT_EQ(r == toneHi, c.r == hi) << "the largest channel stays the largest";
    }
    for (const Case c : {Case{0, 0, 0}, Case{0.01f, 0.01f, 0.01f}, Case{0.18f, 0.18f, 0.18f}, Case{1, 1, 1},
                         Case{3, 3, 3}, Case{1.5f, 1.2f, 1.0f}}) {
        float r = c.r, g = c.g, b = c.b;
        k::rawDisplayTone(r, g, b);
        EXPECT_NEAR(r, g, 1e-6f) << c.r;
        EXPECT_NEAR(g, b, 1e-6f) << c.r;
        EXPECT_NEAR(r, k::rawDisplayCurve(c.b), 1e-6f) << c.r;
    }
}

TEST(RawDisplayTone, ColoursBeyondWhiteWhitenAndNoChannelIsLiftedBelowBlack)
{
    const auto luminance = [](float r, float g, float b) { return 0.2126f * r + 0.7152f * g + 0.0722f * b; };
    struct Case {
        float r, g, b;
    };
    // Partly clipped highlights (a blue specular whose green and blue passed white, red did not,
    // rebuilt or not): never darker than the same colour held at white.
    for (const Case c : {Case{0.3f, 0.8f, 2.0f}, Case{0.05f, 0.9f, 1.6f}, Case{0.55f, 1.0f, 1.61f}, Case{1.8f, 0.6f, 0.2f},
                         Case{-0.05f, 0.7f, 3.0f}, Case{0.4f, 1.5f, 1.2f}}) {
        SCOPED_TRACE(testing::Message() << c.r << ", " << c.g << ", " << c.b);
        float r = c.r, g = c.g, b = c.b;
        k::rawDisplayTone(r, g, b);
        float hr = std::min(c.r, 1.0f), hg = std::min(c.g, 1.0f), hb = std::min(c.b, 1.0f);
        k::rawDisplayTone(hr, hg, hb);
        EXPECT_GE(luminance(r, g, b), luminance(hr, hg, hb) - 1e-5f);
        EXPECT_GE(std::min({r, g, b}), 0.0f);
    }
    // Vivid colours within the display's range: the lift keeps every channel above black.
    for (const Case c : {Case{0.08f, 0.34f, 1.0f}, Case{0.02f, 0.05f, 0.4f}, Case{0.6f, 0.02f, 0.01f}, Case{0.0f, 0.3f, 0.05f},
                         Case{0.01f, 0.2f, 0.7f}}) {
        SCOPED_TRACE(testing::Message() << c.r << ", " << c.g << ", " << c.b);
        float r = c.r, g = c.g, b = c.b;
        k::rawDisplayTone(r, g, b);
        EXPECT_GE(std::min({r, g, b}), 0.0f);
    }
}

// Rows are toned a run at a time, and a run with no channel beyond white skips the whitening:
// every pixel still gets the bits it gets alone, in runs within white, past it and mixed, of any
// length (vector loops leave remainders).
TEST(RawDisplayTone, RowsGiveEachPixelTheBitsItGetsAlone)
{
    std::vector<float> withinWhite;
    for (int i = 0; i <= 24; ++i)
        withinWhite.push_back(-0.1f + 1.1f * float(i * i) / (24 * 24)); // finer in the shadows
    withinWhite.insert(withinWhite.end(), {0.0f, 0.125f, std::nextafter(1.0f, 0.0f)});
    std::vector<float> pastWhite = withinWhite;
    pastWhite.insert(pastWhite.end(), {std::nextafter(1.0f, 2.0f), 1.02f, 1.4f, 2.0f, 3.5f});

    for (const std::vector<float>* levels : {&withinWhite, &pastWhite}) {
        std::vector<float> red, green, blue;
        for (const float r : *levels)
            for (const float g : *levels)
                for (const float b : *levels) {
                    red.push_back(r);
                    green.push_back(g);
                    blue.push_back(b);
                }
        for (const kernels_test::SpanVariant variant : kernels_test::supportedSpanVariants()) {
            SCOPED_TRACE(kernels_test::spanVariantName(variant));
            pipeline::detail::capSpanVariants(variant);
            std::vector<float> r = red, g = green, b = blue;
            const int runs[] = {1, 7, 37, 256, 3};
            for (std::size_t at = 0, i = 0; at < r.size(); ++i) {
                const int count = std::min<int>(runs[i % std::size(runs)], int(r.size() - at));
                pipeline::detail::runExactSpanVariant<toneRun>(r.data() + at, g.data() + at, b.data() + at, count);
                at += std::size_t(count);
            }
            for (std::size_t i = 0; i < r.size(); ++i) {
                float want[3] = {red[i], green[i], blue[i]};
                k::rawDisplayTone(want[0], want[1], want[2]);
                const float got[3] = {r[i], g[i], b[i]};
                ASSERT_EQ(std::memcmp(got, want, sizeof want), 0)
                    << red[i] << ", " << green[i] << ", " << blue[i] << " gave " << got[0] << ", " << got[1] << ", "
                    << got[2] << " for " << want[0] << ", " << want[1] << ", " << want[2];
            }
        }
        pipeline::detail::capSpanVariants(kernels_test::SpanVariant::avx512);
    }
}
