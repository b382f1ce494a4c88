/*
 * Checks white balance from the mathematics up to developed pixels. Most tests generate a DNG lit
 * at a known colour temperature, open a decoder on it, set scale, draft mode or balance, and then
 * develop and sample a patch or read the neutral temperature and tint back. The decoder keeps its
 * settings between developments, so the order of setting and developing matters. The last two
 * tests need no file and check the conversion between chromaticity and temperature with tint.
 */
#include "RawTestFiles.h"

#include "pipeline/raw/ColourTemperature.h"
#include "pipeline/raw/RawControls.h"

#include <cmath>

using namespace pipeline;
using raw_tests::centreOf;
using raw_tests::develop;
using raw_tests::openGenerated;
using testing_support::DngSpec;
using testing_support::TempFolder;

namespace {

// Compares red and blue with green as ratios, so the patch's brightness does not matter. Green
// must not be zero.
void expectNeutral(const Rgba& p, float tolerance = 0.01f)
{
    EXPECT_NEAR(p.r / p.g, 1.0f, tolerance) << p.r << " " << p.g << " " << p.b;
    EXPECT_NEAR(p.b / p.g, 1.0f, tolerance) << p.r << " " << p.g << " " << p.b;
}

} // namespace

TEST(RawWhiteBalance, GreyPatchIsNeutralAtTheAsShotBalance)
{
    for (double kelvin : {2856.0, 5000.0, 7500.0}) {
        SCOPED_TRACE(kelvin);
        TempFolder folder;
        DngSpec spec;
        spec.illuminantKelvin = kelvin;
        auto decoder = openGenerated(folder, spec);
        ASSERT_TRUE(decoder);
        for (float scale : {1.0f, 0.5f}) {
            decoder->setScaleFactor(scale);
            expectNeutral(centreOf(*develop(*decoder)));
        }
    }
}

TEST(RawWhiteBalance, AsShotTemperatureComesBackFromTheIlluminant)
{
    for (double kelvin : {2500.0, 3200.0, 4300.0, 5500.0, 6500.0, 9000.0}) {
        SCOPED_TRACE(kelvin);
        TempFolder folder;
        DngSpec spec;
        spec.illuminantKelvin = kelvin;
        auto decoder = openGenerated(folder, spec);
        ASSERT_TRUE(decoder);
        // The tolerance is absolute: 100 K is 4 % at 2500 K but little more than 1 % at 9000 K.
        EXPECT_NEAR(decoder->neutralTemperature(), kelvin, 100.0);
        // A black-body light has no tint, up to the fit's distance from the locus.
        EXPECT_NEAR(decoder->neutralTint(), 0.0, 3.0);
    }
}

TEST(RawWhiteBalance, TemperatureAndTintShiftsColourTheGreyPatch)
{
    struct Case {
        const char* name;
        double temperature;
        double tint;
        bool (*holds)(const Rgba&);
    };
    const Case cases[] = {
        {"cooler balance turns blue", -150, 0, [](const Rgba& p) { return p.b > 1.2f * p.r; }},
        {"warmer balance turns amber", 150, 0, [](const Rgba& p) { return p.r > 1.2f * p.b && p.g > p.b; }},
        {"positive tint turns magenta", 0, 150, [](const Rgba& p) { return p.g < 0.9f * p.r && p.g < 0.9f * p.b; }},
        {"negative tint turns green", 0, -150, [](const Rgba& p) { return p.g > 1.1f * p.r && p.g > 1.1f * p.b; }},
    };
    TempFolder folder;
    DngSpec spec;
    spec.illuminantKelvin = 5000;
    auto decoder = openGenerated(folder, spec);
    ASSERT_TRUE(decoder);
    decoder->setScaleFactor(0.5f);
    // Read before the loop, because the edits below change the decoder's balance. Each edit is
    // then applied against the same as-shot values and not against the previous edit's result.
    const RawAsShot asShot = readAsShot(*decoder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::Adjustments edit;
        edit.temperature = c.temperature;
        edit.tint = c.tint;
        applyRawControls(*decoder, asShot, edit);
        const Rgba p = centreOf(*develop(*decoder));
        EXPECT_TRUE(c.holds(p)) << p.r << " " << p.g << " " << p.b;
    }
    // Default adjustments must bring back the as-shot balance after four strong edits, so no edit
    // may leave a trace.
    applyRawControls(*decoder, asShot, core::Adjustments{});
    expectNeutral(centreOf(*develop(*decoder)));
}

TEST(RawWhiteBalance, ClippedHighlightsStayNeutral)
{
    TempFolder folder;
    DngSpec spec;
    spec.illuminantKelvin = 2856; // strong multipliers on blue
    spec.scene = [](int x, int) {
        return x < 32 ? testing_support::SceneColour{0.1, 0.1, 0.1} : testing_support::SceneColour{8, 8, 8};
    };
    auto decoder = openGenerated(folder, spec);
    ASSERT_TRUE(decoder);
    for (bool draft : {false, true}) {
        decoder->setDraftMode(draft);
        const auto output = develop(*decoder);
        // The blown half starts at column 32, so a patch around column 48 lies well inside it. The
        // tolerance is a fifth of the default, since clipped channels should meet at the same
        // white.
        expectNeutral(raw_tests::meanAround(*output, 48, 24), 0.002f);
    }
}

TEST(RawWhiteBalance, HighlightsBlownBelowTheNominalWhiteDevelopToWhite)
{
    // The sensor saturates at 15 000 of a declared 16 383: its blown half must still reach the
    // development's white, as it does where the data reach the declared level.
    TempFolder folder;
    DngSpec spec;
    spec.illuminantKelvin = 2856;
    spec.scene = [](int x, int) {
        return x < 32 ? testing_support::SceneColour{0.1, 0.1, 0.1} : testing_support::SceneColour{8, 8, 8};
    };
    // The two files share a folder and need different names. The reference is written before the
    // saturation level is set, so that level is the only difference between them.
    auto reference = openGenerated(folder, spec, "reference.dng");
    spec.saturationLevel = 15000;
    auto early = openGenerated(folder, spec, "early.dng");
    ASSERT_TRUE(reference && early);
    for (float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        reference->setScaleFactor(scale);
        early->setScaleFactor(scale);
        // Sample positions are given at full size and divided by k. At half size the blown half
        // starts at column 16 and is sampled at column 24, the dark half at column 4.
        const int k = scale < 1 ? 2 : 1;
        const Rgba white = raw_tests::meanAround(*develop(*reference), 48 / k, 24 / k, 1);
        const Rgba blown = raw_tests::meanAround(*develop(*early), 48 / k, 24 / k, 1);
        expectNeutral(blown, 0.002f);
        EXPECT_NEAR(blown.g, white.g, 1e-3);
        // The dark half must stay neutral too, so the lower white level may not tint what lies
        // below it.
        expectNeutral(raw_tests::meanAround(*develop(*early), 8 / k, 24 / k, 1));
    }
}

TEST(RawWhiteBalance, PickingAGreyRestoresItsBalance)
{
    TempFolder folder;
    DngSpec spec;
    spec.illuminantKelvin = 3800;
    auto decoder = openGenerated(folder, spec);
    ASSERT_TRUE(decoder);
    const float asShotTemperature = decoder->neutralTemperature();
    const float asShotTint = decoder->neutralTint();
    // Moves the balance far from the as-shot one first, so that a pick that did nothing would fail
    // the checks below.
    decoder->setNeutralTemperature(9000);
    decoder->setNeutralTint(40);
    EXPECT_TRUE(decoder->setNeutralLocation({20.5f, 30.5f}));
    EXPECT_NEAR(decoder->neutralTemperature(), asShotTemperature, 5.0);
    EXPECT_NEAR(decoder->neutralTint(), asShotTint, 0.5);

    EXPECT_FALSE(decoder->setNeutralLocation({-1, 10})) << "outside";
    EXPECT_NEAR(decoder->neutralTemperature(), asShotTemperature, 5.0);
}

TEST(RawWhiteBalance, APatchTooDarkOrClippedToMeasureIsRefusedAndChangesNothing)
{
    // Black on the left, blown on the right; a grey strip in the middle.
    TempFolder folder;
    DngSpec spec;
    // Columns 0 to 19 are black, 20 to 43 grey and the rest blown. The picks at 6.5, 32.5 and 58.5
    // each lie more than 11 columns from the nearest change, which keeps a small measured patch
    // within one zone.
    spec.scene = [](int x, int) {
        if (x < 20)
            return testing_support::SceneColour{0, 0, 0};
        if (x >= 44)
            return testing_support::SceneColour{8, 8, 8};
        return testing_support::SceneColour{};
    };
    auto decoder = openGenerated(folder, spec);
    ASSERT_TRUE(decoder);
    decoder->setNeutralTemperature(9000);
    decoder->setNeutralTint(40);
    EXPECT_FALSE(decoder->setNeutralLocation({6.5f, 24.5f})) << "too dark";
    EXPECT_FALSE(decoder->setNeutralLocation({58.5f, 24.5f})) << "clipped";
    EXPECT_FLOAT_EQ(decoder->neutralTemperature(), 9000);
    EXPECT_FLOAT_EQ(decoder->neutralTint(), 40);
    // The same decoder accepts the grey strip, so the two refusals came from the patches and not
    // from its state.
    EXPECT_TRUE(decoder->setNeutralLocation({32.5f, 24.5f})) << "the grey";
    EXPECT_NE(decoder->neutralTemperature(), 9000);
}

TEST(ColourTemperature, KelvinAndTintRoundTripThroughChromaticity)
{
    for (double kelvin : {2000.0, 2856.0, 4000.0, 5003.0, 6504.0, 10000.0, 25000.0, 50000.0}) {
        for (double tint : {-150.0, -20.0, 0.0, 35.0, 150.0}) {
            SCOPED_TRACE(testing::Message() << kelvin << " K, tint " << tint);
            const TemperatureTint back = temperatureTintOf(chromaticityOf({kelvin, tint}));
            // An error of 0.05 mired is about 0.2 K at 2000 K and 125 K at 50000 K, which follows
            // how the scale thins out towards high temperatures.
            EXPECT_NEAR(1e6 / back.kelvin, 1e6 / kelvin, 0.05); // mireds
            EXPECT_NEAR(back.tint, tint, 0.05);
        }
    }
}

TEST(ColourTemperature, AgreesWithTheBlackBodyLocus)
{
    for (double kelvin : {2000.0, 3000.0, 4500.0, 6500.0, 12000.0}) {
        SCOPED_TRACE(kelvin);
        const auto [x, y] = testing_support::blackBodyChromaticity(kelvin);
        const TemperatureTint light = temperatureTintOf({x, y});
        EXPECT_NEAR(light.kelvin, kelvin, kelvin * 0.01);
        EXPECT_NEAR(light.tint, 0.0, 3.0);
    }
    // D65 is slightly above the locus, towards green.
    const TemperatureTint d65 = temperatureTintOf({0.31271, 0.32902});
    EXPECT_NEAR(d65.kelvin, 6504, 15);
    // A light towards green has a positive tint. This agrees with the controls, where balancing
    // for a positive tint turns the grey patch magenta.
    EXPECT_GT(d65.tint, 0);
}
