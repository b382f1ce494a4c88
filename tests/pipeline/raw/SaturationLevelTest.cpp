/*
 * Writes synthetic DNGs with a chosen clipping level, opens each as a RawMosaic and compares the
 * white level it reports with the table's. The rows pair a scene with a saturation level, so the
 * expected white shows whether the level was taken from the data or stayed at the nominal 16383.
 */
#include "support/DngWriter.h"
#include "support/TempFolder.h"

#include "pipeline/raw/RawMosaic.h"

#include <gtest/gtest.h>

using namespace pipeline;
using testing_support::DngSpec;
using testing_support::SceneColour;
using testing_support::TempFolder;

TEST(SaturationLevel, WhiteIsWhereTheDataSaturate)
{
    const auto halfBlown = [](int x, int) { return x < 128 ? SceneColour{0.1, 0.1, 0.1} : SceneColour{8, 8, 8}; };
    // Every photosite its own level, up to 0.9 of the range in the brightest channel.
    const auto smoothRamp = [](int x, int y) {
        // The factor 256 must match the width set below for the ramp to run on from row to row. At
        // (255, 255) the index is 65535, so v ends just under 0.9 and nothing clips.
        const double v = 0.9 * (y * 256 + x) / 65536.0;
        return SceneColour{v, v, v};
    };
    // Three columns by three rows clip at 15000, yet the row expects 16383: so few equal values
    // must not lower the white level.
    const auto blownSpot = [](int x, int y) {
        return x >= 100 && x < 103 && y >= 100 && y < 103 ? SceneColour{8, 8, 8} : SceneColour{0.1, 0.1, 0.1};
    };
    struct Case {
        const char* name;
        testing_support::DngScene scene;
        std::optional<std::uint16_t> saturation;
        std::vector<std::array<int, 2>> stuck;
        float white;
        double readNoise = 0; ///< raw units
    };
    const Case cases[] = {
        {"blown below the nominal level", halfBlown, 15000, {}, 15000},
        {"stuck photosites above it", halfBlown, 15000, {{3, 5}, {40, 41}, {90, 7}, {200, 100}}, 15000},
        {"blown at the nominal level", halfBlown, std::nullopt, {}, 16383},
        {"an unclipped photo's bright end", smoothRamp, std::nullopt, {}, 16383},
        {"a blown spot of nine photosites", blownSpot, 15000, {}, 16383},
        // Saturated photosites keep their read noise: the level is where they scatter about.
        {"blown below the nominal level, with read noise", halfBlown, 15000, {}, 15000, 24},
        {"an unclipped photo's bright end, with read noise", smoothRamp, std::nullopt, {}, 16383, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        DngSpec spec;
        spec.width = 256;
        spec.height = 256;
        spec.illuminantKelvin = 3200;
        spec.scene = c.scene;
        spec.saturationLevel = c.saturation;
        spec.stuckPhotosites = c.stuck;
        if (c.readNoise > 0)
            spec.readNoise = c.readNoise;
        ASSERT_TRUE(testing_support::writeBayerDng(folder / "photo.dng", spec));
        const auto mosaic = RawMosaic::open(folder / "photo.dng");
        ASSERT_TRUE(mosaic.has_value());
        // Without noise the tolerance is 0, so the level must match exactly; with a read noise of
        // 24 it may be off by 6 raw units.
        EXPECT_NEAR((*mosaic)->whiteLevel(), c.white, c.readNoise / 4);
    }
}
