/*
 * Checks that the display scale is the smaller side ratio capped at 1, and that a zero, negative
 * or NaN side gives no scale.
 */
#include "pipeline/session/DisplayScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pipeline;

TEST(DisplayScale, AnySideWithoutLengthMakesTheFitUnknown)
{
    struct Case {
        const char* name;
        double canvasWidth, canvasHeight, photoWidth, photoHeight;
        std::optional<double> scale;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In the first case the width allows 2560 / 6000 ≈ 0.427 and the height 1600 / 4000 = 0.4, so
    // the smaller wins.
    const Case cases[] = {
        {"fits the height", 2560, 1600, 6000, 4000, 0.4},
        {"never above 1", 2560, 1600, 1000, 800, 1.0},
        {"canvas of zero width", 0, 1600, 6000, 4000, std::nullopt},
        {"canvas of zero height", 2560, 0, 6000, 4000, std::nullopt},
        {"photo of zero width", 2560, 1600, 0, 4000, std::nullopt},
        {"photo of zero height", 2560, 1600, 6000, 0, std::nullopt},
        {"negative side", 2560, -1, 6000, 4000, std::nullopt},
        {"NaN side", 2560, 1600, nan, 4000, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fittedDisplayScale(c.canvasWidth, c.canvasHeight, c.photoWidth, c.photoHeight), c.scale);
    }
    // Zero and NaN both map to the unknown marker, while a usable scale such as 0.3 passes through
    // unchanged.
    EXPECT_EQ(knownDisplayScale(0), kUnknownDisplayScale);
    EXPECT_EQ(knownDisplayScale(nan), kUnknownDisplayScale);
    EXPECT_EQ(knownDisplayScale(0.3), 0.3);
}
