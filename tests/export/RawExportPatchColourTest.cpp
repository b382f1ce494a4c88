#include "RawColourFigures.h"

#include "support/TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

// Colour of flat patches in RAW exports of generated DNGs: greys stay grey, deep shadows gain
// little colour noise, and vivid blues and reds keep the scene's hue without the look driving
// their chroma far beyond it.

namespace {
using namespace export_tests;
using testing_support::SceneColour;
} // namespace

TEST(RawExportPatchColour, NeutralsStayNeutralAndVividColoursKeepTheirHueWithoutRunningAway)
{
    // Flat patches under a warm and a daylight balance, with the noise of a small sensor: the
    // mean colour of the middle half, and the mean chroma of its pixels (a neutral's colour
    // noise). Vivid blue and red keep the scene's hue and at most `chromaGain` times its chroma
    // (the look lifts colour, but a vivid colour lifted whole runs to the display's edge and
    // on towards violet); deep and dark greys stay grey with no more colour noise than
    // `noiseChroma`.
    struct Case {
        const char* name;
        SceneColour colour;
        double chromaGain;
        double noiseChroma;
    };
    for (const double kelvin : {5000.0, 3000.0}) {
        for (const Case& c : {Case{"deep grey", {0.004, 0.004, 0.004}, 0, 1.7}, Case{"dark grey", {0.02, 0.02, 0.02}, 0, 3.0},
                              Case{"grey", {0.18, 0.18, 0.18}, 0, 2.5}, Case{"blue", {0.04, 0.08, 0.35}, 1.45, 0},
                              Case{"dark blue", {0.01, 0.02, 0.08}, 1.45, 0}, Case{"red", {0.35, 0.05, 0.04}, 1.5, 0}}) {
            SCOPED_TRACE(testing::Message() << kelvin << " K " << c.name);
            testing_support::TempFolder temp;
            const QImage image = exportedPatch(c.colour, kelvin, temp.path());
            ASSERT_FALSE(image.isNull());
            const PatchFigures f = patchFigures(image);
            const auto scene = raw_tests::labOf(c.colour.r, c.colour.g, c.colour.b);
            const double sceneChroma = std::hypot(scene[1], scene[2]);
            const double chroma = std::hypot(f.a, f.b);
            std::printf("[ measure  ] %.0f K %s: L* %.1f a* %.1f b* %.1f, pixels' mean C* %.1f (scene a* %.1f b* %.1f)\n", kelvin,
                        c.name, f.L, f.a, f.b, f.pixelChroma, scene[1], scene[2]);
            if (c.chromaGain > 0) {
                const double turn = std::remainder(std::atan2(f.b, f.a) - std::atan2(scene[2], scene[1]), 2 * M_PI);
                EXPECT_LE(std::abs(turn) * 180 / M_PI, 6) << "hue turned";
                EXPECT_LE(chroma / sceneChroma, c.chromaGain) << "chroma";
            } else {
                EXPECT_LE(chroma, 0.5) << "the grey's mean colour";
                EXPECT_LE(f.pixelChroma, c.noiseChroma) << "colour noise";
            }
        }
    }
}
