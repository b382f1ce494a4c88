/*
 * Checks how far a photo may be reduced while it is developed for a given export long edge. The
 * tables follow one rule: the cropped long side must still exceed the requested edge by at least
 * one pixel, otherwise a larger scale is used. The first two tests compare against fixed scales,
 * by halving and in eighths; the last recomputes the crop through core's geometry, because
 * straightening changes how much of the photo remains.
 */
#include "export/DevelopmentScale.h"

#include "core/CropGeometry.h"

#include <gtest/gtest.h>

#include <numbers>

using exporting::developmentScale;

TEST(DevelopmentScale, HalvesWhileTheCroppedPhotoStaysLongerThanTheExport)
{
    core::Adjustments none;
    core::Adjustments halfWidth;
    halfWidth.cropLeft = 0.5;
    struct Case {
        const char* name;
        const core::Adjustments& recipe;
        std::optional<int> longEdge;
        double border;
        double scale;
    };
    // For 1600 of 6000, half gives 3000 but a quarter only 1500, short of the 1601 needed, so 0.5
    // stays. Cropping half the width leaves 3000 × 4000: for 2100, half of the 4000 side is 2000,
    // too short, so the scale stays 1.
    const Case cases[] = {
        {"no long edge: full size", none, std::nullopt, 0, 1},
        {"a long edge of 0 means full size", none, 0, 0, 1},
        {"1600 of 6000", none, 1600, 0, 0.5},
        {"1000 of 6000", none, 1000, 0, 0.25},
        {"500 of 6000", none, 500, 0, 0.125},
        {"never below an eighth", none, 100, 0, 0.125},
        {"exactly half is one pixel short", none, 3000, 0, 1},
        {"larger than the photo", none, 9000, 0, 1},
        {"the crop's long side counts", halfWidth, 1600, 0, 0.5},
        {"the crop's long side counts, tighter", halfWidth, 2100, 0, 1},
        {"the border is excluded", none, 2400, 0.25, 0.5},
        {"a non-finite border counts as none", none, 1600, std::numeric_limits<double>::quiet_NaN(), 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(developmentScale(c.recipe, 6000, 4000, c.longEdge, c.border), c.scale);
    }
    EXPECT_EQ(developmentScale(none, 0, 0, 1600, 0), 1) << "an unknown size develops at full size";
}

TEST(DevelopmentScale, JpegsReduceInEighths)
{
    const core::Adjustments none;
    const auto eighths = pipeline::NativeReductions::eighths;
    struct Case {
        std::optional<int> longEdge;
        double scale;
    };
    // A 5184 × 3456 photo: 1600 needs 1601 / 5184 = 0.309, which 3/8 covers and 2/8 does not.
    const Case cases[] = {{1600, 3.0 / 8}, {2592, 5.0 / 8}, {2591, 4.0 / 8}, {100, 1.0 / 8}, {5000, 1}, {std::nullopt, 1}};
    // 2592 is exactly 4/8 of 5184 and needs one pixel more, so 5/8 is taken; 2591 needs 2592,
    // which 4/8 just reaches.
    for (const auto& c : cases) {
        EXPECT_EQ(developmentScale(none, 5184, 3456, c.longEdge, 0, eighths), c.scale) << c.longEdge.value_or(-1);
    }
}

TEST(DevelopmentScale, AStraightenedCropStillCoversTheLongEdge)
{
    for (const double degrees : {1.0, 10.0, -25.0, 45.0}) {
        core::Adjustments recipe;
        recipe.straighten = degrees;
        recipe.cropTop = 0.1;
        const double scale = developmentScale(recipe, 6000, 4000, 1200, 0);
        const double angle = -recipe.straighten * std::numbers::pi / 180;
        // The render fits the crop at the reduced size: it must still reach 1200 pixels.
        const double w = 6000 * scale, h = 4000 * scale;
        core::Rect crop = core::cropRect(recipe, w, h);
        // A crop that no longer fits the rotated photo is refitted first, and the size checked
        // below is the refitted one.
        if (!core::cropRectFits(crop, w, h, angle))
            crop = core::fitCropRect(crop, w, h, angle);
        EXPECT_GE(std::max(crop.width, crop.height), 1200) << degrees << "°, scale " << scale;
        EXPECT_LT(scale, 1) << degrees << "°: a 1200-pixel export never needs the full 6000";
    }
}
