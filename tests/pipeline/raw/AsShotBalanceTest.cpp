/*
 * Tests how the as-shot white balance is chosen, first as a pure decision on multipliers and then
 * through generated raw files opened by the decoder. The first test fixes the order of preference:
 * recorded multipliers, the camera's auto coefficients, an estimate from the photo, then daylight.
 * The other two write files carrying the auto marker, one with greys to measure and one without,
 * and check the developed colour or the reported temperature and tint.
 */
#include "ColourDifference.h"
#include "RawTestFiles.h"

#include "pipeline/raw/AsShotBalance.h"

#include <cmath>
#include <cstdio>
#include <limits>

using namespace pipeline;
using raw_tests::develop;
using raw_tests::labOf;
using raw_tests::meanAround;
using raw_tests::openGenerated;
using testing_support::DngSpec;
using testing_support::SceneColour;
using testing_support::TempFolder;

TEST(AsShotBalance, DecidesFromLibRawsMultipliers)
{
    using Source = AsShotBalance::Source;
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const ChannelFactors none{0, 0, 0, 0};
    // The fourth factor is zero here and the set still counts as usable; a zero in red, green or
    // blue does not.
    const ChannelFactors daylight{2.0f, 1.0f, 1.6f, 0};
    struct Case {
        const char* name;
        ChannelFactors asShot;
        ChannelFactors cameraAuto;
        Source source;
        CameraRgb neutral;
    };
    // The neutral is green divided by each multiplier, so its green is 1: {5, 2, 4} gives 2/5 =
    // 0.4 and 2/4 = 0.5, and daylight's {2, 1, 1.6} gives 0.5 and 0.625. A red of exactly −1 is
    // the auto marker; −2 is treated as unusable data and goes to daylight even when auto
    // coefficients are present.
    const Case cases[] = {
        {"recorded multipliers", {2.5f, 1.0f, 1.25f, 1.0f}, none, Source::camera, {0.4, 1, 0.8}},
        {"recorded, green not 1", {5.0f, 2.0f, 4.0f, 2.0f}, none, Source::camera, {0.4, 1, 0.5}},
        {"auto marker with the camera's auto coefficients", {-1, 1, 1, 0}, {1024, 512, 2048, 512},
         Source::cameraAuto, {0.5, 1, 0.25}},
        // Grey world falls back on daylight when the photo gives no estimate.
        {"auto marker without them", {-1, 0, 0, 0}, none, Source::greyWorld, {0.5, 1, 0.625}},
        {"auto marker with incomplete auto coefficients", {-1, 1, 1, 0}, {1024, 0, 2048, 0}, Source::greyWorld,
         {0.5, 1, 0.625}},
        {"zeros", none, none, Source::daylight, {0.5, 1, 0.625}},
        {"one channel missing", {2.0f, 1.0f, 0, 0}, none, Source::daylight, {0.5, 1, 0.625}},
        {"other negative values are no marker", {-2.0f, 1.0f, 1.0f, 0}, {1024, 512, 2048, 512}, Source::daylight,
         {0.5, 1, 0.625}},
        {"not a number", {nan, 1.0f, 1.0f, 0}, none, Source::daylight, {0.5, 1, 0.625}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AsShotBalance balance = decideAsShotBalance(c.asShot, c.cameraAuto, daylight);
        EXPECT_EQ(balance.source, c.source);
        EXPECT_NEAR(balance.neutral.r, c.neutral.r, 1e-6);
        EXPECT_EQ(balance.neutral.g, 1.0);
        EXPECT_NEAR(balance.neutral.b, c.neutral.b, 1e-6);
    }
    EXPECT_EQ(decideAsShotBalance(none, none, none).source, Source::unknown);
    // With neither an estimate nor daylight multipliers to fall back on, red stays at 1, the same
    // as green.
    EXPECT_EQ(decideAsShotBalance({-1, 0, 0, 0}, none, none).neutral.r, 1.0);
}

// A camera that balanced automatically without recording it, grey walls and a few coloured
// objects: by daylight the greys develop neutral; under tungsten they keep a little of the
// light's warmth, as a camera's own automatic balance leaves it, and never turn blue or lilac.
TEST(AsShotBalance, AutoKeepsSomeOfTungstensWarmthAndNeverTurnsGreysBlue)
{
    // The bounds of a* and b*: tungsten's warmth is orange, a little red with much yellow.
    struct Case {
        double kelvin;
        double leastA, mostA, leastB, mostB;
    };
    // Under tungsten b* must be at least 1, so a fully neutral grey fails as well as a blue one;
    // near daylight the bounds are symmetric about neutral.
    for (const Case c : {Case{2856, -2, 10, 1, 14}, Case{5000, -6, 6, -6, 6}}) {
        SCOPED_TRACE(c.kelvin);
        TempFolder folder;
        DngSpec spec;
        spec.width = 256;
        spec.height = 192;
        spec.illuminantKelvin = c.kelvin;
        // The red of −1 is the auto marker, and it reads the same as a neutral or as its
        // reciprocal multiplier.
        spec.asShotNeutral = std::array<double, 3>{-1, 1, 1};
        spec.scene = [](int x, int y) {
            // Numbers the 64-pixel cells of a 4 × 3 grid row by row, 0 to 11. Four cells are
            // coloured and the other eight hold a grey ramp from 0.04 to about 0.24.
            switch ((x / 64) + 4 * (y / 64)) {
            case 1: return SceneColour{0.30, 0.06, 0.04};
            case 6: return SceneColour{0.05, 0.10, 0.30};
            case 8: return SceneColour{0.08, 0.25, 0.06};
            case 11: return SceneColour{0.40, 0.30, 0.05};
            default: return SceneColour{0.04 + 0.2 * (x % 64) / 64.0, 0.04 + 0.2 * (x % 64) / 64.0,
                                        0.04 + 0.2 * (x % 64) / 64.0};
            }
        };
        auto decoder = openGenerated(folder, spec);
        ASSERT_TRUE(decoder);
        // Repeated at half size, so the balance must hold for a reduced development too.
        for (float scale : {1.0f, 0.5f}) {
            SCOPED_TRACE(scale);
            decoder->setScaleFactor(scale);
            const auto output = develop(*decoder);
            const int k = scale < 1 ? 2 : 1;
            // Centres of the grey cells 0, 2, 7 and 9; moving a point or a coloured cell must keep
            // them apart.
            for (auto [x, y] : {std::pair{32, 32}, {160, 32}, {224, 96}, {96, 160}}) {
                // Coordinates shrink with the scale, and y is flipped because the output's rows
                // run opposite to the scene's.
                const auto lab = labOf(meanAround(*output, x / k, output->height() - 1 - y / k, 2));
                std::printf("[ measure  ] %.0f K, grey at %d, %d: a* %.1f b* %.1f\n", c.kelvin, x, y, lab[1], lab[2]);
                EXPECT_GE(lab[1], c.leastA) << "a* at " << x << ", " << y;
                EXPECT_LE(lab[1], c.mostA) << "a* at " << x << ", " << y;
                EXPECT_GE(lab[2], c.leastB) << "b* at " << x << ", " << y;
                EXPECT_LE(lab[2], c.mostB) << "b* at " << x << ", " << y;
            }
        }
    }
}

TEST(AsShotBalance, AutoWithNothingToMeasureFallsBackOnDaylight)
{
    // Every photosite blown: no cell to estimate from.
    TempFolder folder;
    DngSpec spec;
    spec.illuminantKelvin = 2856;
    spec.scene = [](int, int) { return SceneColour{8, 8, 8}; };
    // Zeros take the plain daylight path, which makes this file the reference for the automatic
    // one.
    spec.asShotNeutral = std::array<double, 3>{0, 0, 0};
    auto daylight = openGenerated(folder, spec, "daylight.dng");
    spec.asShotNeutral = std::array<double, 3>{-1, 1, 1};
    auto automatic = openGenerated(folder, spec, "auto.dng");
    ASSERT_TRUE(daylight && automatic);
    // Compared exactly, since both files should end on the same daylight multipliers with no
    // estimate mixed in.
    EXPECT_EQ(automatic->neutralTemperature(), daylight->neutralTemperature());
    EXPECT_EQ(automatic->neutralTint(), daylight->neutralTint());
}
