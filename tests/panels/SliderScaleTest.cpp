/*
 * Checks the conversion between a value and its place on the track, from 0 to 1, in both
 * directions.
 */
#include "panels/SliderScale.h"

#include <gtest/gtest.h>

using core::AdjustmentSpec;
using panels::sliderPosition;
using panels::sliderValueAt;

TEST(SliderScale, ARangeAcrossZeroScalesEachHalfByItself)
{
    // Each half is linear by itself: 75 is half of 150 and lands at 0.5 + 0.25. Backwards, 0.9 is
    // 0.8 of the upper half, 120, and 0.2 is 0.6 of the way down to −100, −60.
    const AdjustmentSpec::Range shadows{-100, 150};
    struct Case {
        double value;
        double position;
    };
    for (const Case c : {Case{-100, 0}, Case{-50, 0.25}, Case{0, 0.5}, Case{75, 0.75}, Case{150, 1}})
        EXPECT_DOUBLE_EQ(sliderPosition(shadows, c.value), c.position) << c.value;
    EXPECT_DOUBLE_EQ(sliderValueAt(shadows, 0.9), 120);
    EXPECT_DOUBLE_EQ(sliderValueAt(shadows, 0.2), -60);
    EXPECT_DOUBLE_EQ(sliderPosition(shadows, 400), 1) << "outside values sit at the nearest end";
    EXPECT_DOUBLE_EQ(sliderPosition(shadows, -400), 0);
    EXPECT_DOUBLE_EQ(sliderValueAt(shadows, 1.7), 150);
}

TEST(SliderScale, ARangeWithoutANegativePartIsLinear)
{
    // With halves, 25 would sit at 0.625 instead.
    const AdjustmentSpec::Range grain{0, 100};
    EXPECT_DOUBLE_EQ(sliderPosition(grain, 25), 0.25);
    EXPECT_DOUBLE_EQ(sliderValueAt(grain, 0.6), 60);
}
