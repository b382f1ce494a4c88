// The RAW display tone's contract, over a fine sweep: what its pieces promise where they meet.

#include "pipeline/kernels/RawDisplayTone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace k = pipeline::kernels;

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
