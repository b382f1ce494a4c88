#include "GraphTestSupport.h"

#include "pipeline/graph/AnalysisMaps.h"
#include "pipeline/graph/SceneToneStages.h"

using namespace pipeline;

TEST(SceneEndpoints, TableOfEndpointsShiftsAndGains)
{
    struct Case {
        const char* name;
        std::optional<std::array<float, 2>> endpoints;
        float shift;
        double shadows, highlights;
        SceneEndpoints expected;
    };
    const Case cases[] = {
        {"defaults", std::nullopt, 0, 0, 0, {-6.0f, 2.5f, 3.0f, 2.0f}},
        {"narrow endpoints pushed apart", std::array{-2.0f, 0.0f}, 0, 0, 0, {-2.5f, 0.5f, 1.5f, 1.5f}},
        {"exposure shift moves both", std::nullopt, 1, 0, 0, {-5.0f, 3.5f, 3.0f, 2.0f}},
        {"wide white band capped at 3", std::array{-8.0f, 5.0f}, 0, 0, 0, {-8.0f, 5.0f, 3.0f, 3.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = sceneEndpoints(c.endpoints, c.shift, c.shadows, c.highlights);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(result[i], c.expected[i], 1e-6f) << i;
    }

    // Shadows lift the black end by the gain pixels there receive.
    const auto lifted = sceneEndpoints(std::nullopt, 0, 50, 0);
    EXPECT_NEAR(lifted[0], -6.0f + rawGainStops(-6.0f, 50, 0), 1e-6f);
    EXPECT_GT(lifted[0], -6.0f);
}

TEST(RawGainStops, ShadowTermsByDistanceAndSign)
{
    // Far below grey the full shadow lift applies (3.3 stops at +100, deep factor 1 above −7.5).
    EXPECT_NEAR(rawGainStops(-7.2f, 100, 0), 3.3f, 1e-5f);
    EXPECT_NEAR(rawGainStops(-7.2f, -100, 0), -1.5f, 1e-5f);
    EXPECT_NEAR(rawGainStops(-7.2f, 150, 0), 3.3f + 0.7f, 1e-5f);
    // At and above grey no shadow term; highlights grow over four stops.
    EXPECT_NEAR(rawGainStops(0.0f, 100, 0), 0.0f, 1e-6f);
    EXPECT_NEAR(rawGainStops(4.0f, 0, 100), 0.8f, 1e-6f);
    EXPECT_NEAR(rawGainStops(4.0f, 0, -100), -1.75f, 1e-6f);
}

TEST(SceneToneStages, ZeroControlsReturnTheImageItself)
{
    const Image image = graph_test::gradientImage(8, 6);
    EXPECT_EQ(applySceneHaze(image, image, 0, {1, 1, 1}).node(), image.node());
    EXPECT_EQ(applyRawGain(image, Image{}, 0, 0, 0).node(), image.node());
    EXPECT_EQ(applySceneTone(image, 0, 0, 0, sceneEndpoints(std::nullopt, 0, 0, 0)).node(), image.node());
    EXPECT_EQ(applyBitmapSceneTone(image, core::Adjustments{}, std::nullopt).node(), image.node());
}

TEST(SceneToneStages, GainAndToneInOnePassMatchTheTwoStagesToRounding)
{
    // With the guide computed from the image and with a given one (whose shift then applies), and
    // with either control set alone. The one pass adds the stages' stops for one exponential, so
    // it rounds once where the two stages round each: equal to a few float ulps.
    const Image image = graph_test::gradientImage(300, 40);
    const Image given = graph_test::gradientImage(30, 4);
    const SceneEndpoints endpoints = sceneEndpoints(std::nullopt, 0.3f, 30, -20);
    struct Case {
        Image guide;
        double shadows, highlights, contrast;
    };
    const Case cases[] = {{Image{}, 30, -20, 25}, {given, 30, -20, 25}, {given, 0, 0, 25}, {given, 30, 0, 0}};
    for (const Case& c : cases) {
        const Image twoStages = applySceneTone(applyRawGain(image, c.guide, c.shadows, c.highlights, 0.3f), c.contrast,
                                               10, -15, endpoints);
        const Image onePass = applySceneGainAndTone(image, c.guide, c.shadows, c.highlights, 0.3f, c.contrast, 10, -15,
                                                    endpoints);
        EXPECT_LE(graph_test::maxDifference(graph_test::render(onePass), graph_test::render(twoStages)), 1e-6f);
    }
}

TEST(AnalysisMaps, SizesOfDownscalesAndPlacements)
{
    const Image wide = Image::constant({0.5f, 0.5f, 0.5f, 1}).cropped({0, 0, 128, 64});
    const ScaledImage scaled = analysisDownscale(wide);
    EXPECT_EQ(scaled.scale, 2.0) << "small images are enlarged to 256";
    EXPECT_EQ(scaled.image.extent().integral(), (IntRect{0, 0, 256, 128}));

    struct Case {
        Rect extent;
        IntRect expected;
    };
    for (const Case& c : {Case{{0, 0, 6000, 4000}, {0, 0, 512, 341}}, Case{{0, 0, 300, 200}, {0, 0, 300, 200}},
                          Case{{0, 0, 10000, 1}, {0, 0, 512, 1}}, Case{{50, 20, 1024, 1024}, {0, 0, 512, 512}}}) {
        const Image image = Image::constant({1, 1, 1, 1}).cropped(c.extent);
        EXPECT_EQ(downscaleToLongEdge(image, 512).extent().integral(), c.expected) << c.extent.width;
    }

    const Image map = Image::constant({0.25f, 0, 0, 1}).cropped({0, 0, 256, 171});
    const Image placed = placeAnalysisMap(map, {0, 0, 6000, 4000});
    EXPECT_EQ(placed.extent(), (Rect{0, 0, 6000, 4000}));
    EXPECT_FLOAT_EQ(graph_test::pixelAt(placed, 5999, 3999).r, 0.25f) << "the map covers the far corner";
}

TEST(AnalysisMaps, GuidesOfAFlatImageHaveNoSlopeAndTheLogOffset)
{
    // On a flat image the local linear model is flat: slope 0, offset = the log luminance.
    const Image flat = Image::constant({0.18f, 0.18f, 0.18f, 1}).cropped({0, 0, 64, 48});
    const ToneMaps maps = bitmapToneMaps(flat);
    EXPECT_EQ(maps.guide.extent(), flat.extent());
    const Rgba centre = graph_test::pixelAt(maps.guide, 32, 24);
    EXPECT_NEAR(centre.r, 0.0f, 1e-3f);
    EXPECT_FALSE(maps.endpoints.has_value());
    EXPECT_TRUE(maps.haze.isNull());

    const Image rawGuide = computeRawGuide(flat);
    EXPECT_EQ(rawGuide.extent().integral(), (IntRect{0, 0, 64, 48}));
    EXPECT_NEAR(graph_test::pixelAt(rawGuide, 10, 10).b, 0.0f, 1e-4f) << "no mid-scale detail";
}
