/*
 * Checks the tone analysis on small synthetic images whose answers can be worked out by hand: the
 * reduced size, the log-luminance endpoints and the memory cost of the maps. Luminances are
 * generated in stops around 0.18, turned into grey pixels and handed to the estimator with one
 * shared render context. The expected endpoints then follow from the position of a pixel in the
 * sorted ramp, or from the clamps and the default pair.
 */
#include "pipeline/analysis/AnalysisMap.h"
#include "pipeline/analysis/SceneEndpointEstimation.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/graph/AnalysisMaps.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pipeline {
namespace {

Image greyImage(const std::vector<float>& luminances, int width, int height)
{
    // Pixels are stored row by row, so the caller must pass exactly width × height values, as 1000
    // for 40 × 25.
    auto pixels = std::make_shared<std::vector<Rgba>>();
    for (const float y : luminances)
        pixels->push_back({y, y, y, 1});
    return Image::fromPixels(pixels, width, height);
}

std::shared_ptr<RenderContext> context()
{
    // Built on the first call and reused by every later one, so the tests share a single context.
    static const auto shared = RenderContext::make({"analysis-test"});
    return shared;
}

TEST(ToneEstimation, DownscaleToLongEdgeNeverEnlargesNorDropsASideBelowOne)
{
    struct Case {
        double width, height, longEdge, expectedWidth, expectedHeight;
    };
    // 6000 × 4000 scales by 512/6000, giving 341.3 and so 341; 10000 × 1 would give a height of
    // 0.05, which is held at 1.
    for (const Case c : {Case{6000, 4000, 512, 512, 341}, {300, 200, 512, 300, 200}, {10000, 1, 512, 512, 1},
                         {4000, 6000, 512, 341, 512}, {1025, 3, 512, 512, 1}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // The crop starts away from the origin so that the check also proves the result is moved
        // back to (0, 0).
        const Image source = Image::constant({0.5f, 0.5f, 0.5f, 1}).cropped({10, 20, c.width, c.height});
        const Rect e = downscaleToLongEdge(source, c.longEdge).extent();
        EXPECT_EQ(e, (Rect{0, 0, c.expectedWidth, c.expectedHeight}));
    }
}

TEST(ToneEstimation, EndpointsAreClampedPercentilesOfLogLuminance)
{
    // 1000 pixels with log luminances evenly from −12 to 7 stops.
    std::vector<float> spread;
    for (int i = 0; i < 1000; ++i)
        spread.push_back(0.18f * std::exp2(-12.0f + 19.0f * static_cast<float>(i) / 999));
    // The 1st and 99th percentiles lie near −11.8 and 6.8 stops, outside the limits, so both come
    // back as the limits −10 and 5.
    EXPECT_EQ(estimateEndpoints(greyImage(spread, 40, 25), *context()), (std::array<float, 2>{-10, 5}));

    // Percentiles inside the clamps come through as they are: −4 … 2 stops.
    std::vector<float> moderate;
    for (int i = 0; i < 1000; ++i)
        moderate.push_back(0.18f * std::exp2(-4.0f + 6.0f * static_cast<float>(i) / 999));
    const auto inside = estimateEndpoints(greyImage(moderate, 40, 25), *context());
    // Entry 10 of the 1000 sorted values is the low end, about −3.94 stops, and entry 990 the high
    // end, about 1.95.
    EXPECT_NEAR(inside[0], -4.0f + 6.0f * 10 / 999, 1e-4);
    EXPECT_NEAR(inside[1], -4.0f + 6.0f * 990 / 999, 1e-4);

    // A flat 0.18 image has both percentiles at 0 stops, yet the endpoints stay 3 stops apart
    // instead of collapsing into an empty range.
    EXPECT_EQ(estimateEndpoints(greyImage(std::vector<float>(64, 0.18f), 8, 8), *context()),
              (std::array<float, 2>{-2.5f, 0.5f}));
}

TEST(ToneEstimation, EndpointsFallBackToTheDefaultWithTooFewLitPixels)
{
    std::vector<float> sixteen(100, 0.0f);
    for (int i = 0; i < 16; ++i)
        sixteen[static_cast<std::size_t>(i * 6)] = 0.5f;
    EXPECT_EQ(estimateEndpoints(greyImage(sixteen, 10, 10), *context()), (std::array<float, 2>{-6.0f, 2.5f}));
    std::vector<float> seventeen = sixteen;
    // Index 99 is not a multiple of 6, so this lights a new pixel, the seventeenth, and crosses
    // the threshold.
    seventeen[99] = 0.5f;
    EXPECT_NE(estimateEndpoints(greyImage(seventeen, 10, 10), *context()), (std::array<float, 2>{-6.0f, 2.5f}));
    EXPECT_EQ(estimateEndpoints(Image{}, *context()), (std::array<float, 2>{-6.0f, 2.5f}));
    EXPECT_EQ(estimateEndpoints(Image::constant({1, 1, 1, 1}), *context()), (std::array<float, 2>{-6.0f, 2.5f}));
}

TEST(ToneEstimation, MapsCostSumsThePresentMapsRows)
{
    const auto map = makeAnalysisMap(std::vector<Rgba>(256 * 171), 256, 171, true);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->pixels.rowBytes, 4096u);
    // 256 pixels of 16 bytes make a 4096-byte row, and 171 rows make 700416; absent maps add
    // nothing.
    EXPECT_EQ(mapsCost({map, std::nullopt, std::nullopt, std::nullopt}), 700416u);
    EXPECT_EQ(mapsCost({std::nullopt, std::nullopt}), 0u);
    EXPECT_EQ(mapsCost({}), 0u);
}

} // namespace
} // namespace pipeline
