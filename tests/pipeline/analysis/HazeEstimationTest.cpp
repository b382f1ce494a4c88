/*
 * Checks the haze estimate from its parts up to the whole: the filter radius, the cleaning of
 * pixels, the choice of airlight, and then the complete model on flat buffers and on a synthetic
 * scene whose answer is known. Small helpers build interleaved buffers of four floats per pixel
 * and read pixels of the resulting map. hazeDepth turns a map pixel back into a depth, so the
 * scene test judges the map by its effect and not by its raw coefficients. The last test takes the
 * same scene through an Image and a RenderContext.
 */
#include "pipeline/analysis/HazeEstimation.h"

#include "pipeline/engine/Image.h"
#include "pipeline/engine/RenderContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pipeline {
namespace {

std::vector<float> buffer(std::size_t pixels, Rgba colour)
{
    std::vector<float> values;
    for (std::size_t i = 0; i < pixels; ++i)
        values.insert(values.end(), {colour.r, colour.g, colour.b, colour.a});
    return values;
}

void setPixel(std::vector<float>& values, std::size_t i, Colour c)
{
    // i counts pixels, not floats. The fourth float is left alone, so alpha keeps what buffer()
    // wrote.
    values[4 * i] = c[0];
    values[4 * i + 1] = c[1];
    values[4 * i + 2] = c[2];
}

Rgba mapPixel(const HazeModel& model, std::size_t i)
{
    return (*model.hazeMap.pixels.pixels)[i];
}

TEST(HazeEstimation, RadiusIsHalfOfTwoAndAHalfPercentOfTheLongSide)
{
    struct Case {
        int width, height, radius;
    };
    // Half of 2.5 % of 512 is 6.4, which gives 6; 200 gives 2.5 and 120 gives 1.5, so halves round
    // up to 3 and 2. For 20 the result would be 0.25, but the lower limit of 1 holds.
    for (const Case c : {Case{512, 341, 6}, {200, 10, 3}, {10, 200, 3}, {40, 40, 1}, {20, 5, 1}, {1, 1, 1}, {120, 1, 2}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(hazeRadius(c.width, c.height), c.radius);
    }
}

TEST(HazeEstimation, PositivePixelsZeroEverythingNotPositiveAndFinite)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Three pixels of four floats. The second has infinity, NaN and minus infinity as its colour,
    // and the 1, 7 and 0 in the fourth places are alpha, which must not turn up in the colours.
    const std::vector<float> values{-1, -0.0f, 0.5f, 1, inf, std::nanf(""), -inf, 7, 0.25f, 0.5f, 0.75f, 0};
    const auto colours = positivePixels(values, 0, 3);
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_EQ(colours[0], (Colour{0, 0, 0.5f}));
    EXPECT_EQ(colours[1], (Colour{0, 0, 0}));
    EXPECT_EQ(colours[2], (Colour{0.25f, 0.5f, 0.75f}));
    // -0.0 compares equal to 0, so the comparison above cannot tell them apart; only the sign bit
    // shows that the zero is positive.
    EXPECT_TRUE(std::signbit(colours[0][1]) == false);
}

TEST(HazeEstimation, AirlightOfFewPixelsIsTheBrightestDarkChannelPixel)
{
    // 5 × 4: pixels 7 and 12 tie on the dark channel; the lower index wins.
    std::vector<Colour> colours(20, Colour{0.1f, 0.1f, 0.1f});
    // Both bright pixels hold the same three values in another order, so the channel order of the
    // result shows which one was picked.
    colours[7] = {0.9f, 0.8f, 0.7f};
    colours[12] = {0.7f, 0.9f, 0.8f};
    // Radius 0 keeps each pixel's own dark channel.
    EXPECT_EQ(estimateAirlight(colours, 5, 4, 0), (Colour{0.9f, 0.8f, 0.7f}));
    EXPECT_EQ(estimateAirlight({}, 0, 0, 1), (Colour{0, 0, 0}));
}

TEST(HazeEstimation, AirlightOfManyPixelsAveragesTheBrightestTenthOfTheTopDarkChannel)
{
    // 250 × 100 = 25,000 pixels: the top 25 of the dark channel, and of those the 2 with the
    // largest sum. Radius 0 keeps the dark channel per pixel.
    std::vector<Colour> colours(25000, Colour{0.0625f, 0.0625f, 0.0625f});
    for (std::size_t i = 0; i < 25; ++i)
        colours[1000 + i * 7] = {0.5f, 0.5f, 0.5f};
    // Three with the same larger sum (exact in floats): the two lowest indices win.
    colours[1000 + 3 * 7] = {0.5f, 0.75f, 0.625f};
    // The three special pixels each sum to 1.875 against 1.5 for the plain ones, and their minimum
    // is still 0.5, so they stay among the 25 candidates.
    colours[1000 + 9 * 7] = {0.625f, 0.5f, 0.75f};
    colours[1000 + 20 * 7] = {0.75f, 0.625f, 0.5f};
    // Its sum of 4.4375 is the largest of all, so it would win if the sum were compared before the
    // dark channel cuts the candidates to 25.
    colours[24999] = {0.4375f, 2.0f, 2.0f}; // the 26th dark value: left out
    const Colour airlight = estimateAirlight(colours, 250, 100, 0);
    EXPECT_FLOAT_EQ(airlight[0], (0.5f + 0.625f) / 2);
    EXPECT_FLOAT_EQ(airlight[1], (0.75f + 0.5f) / 2);
    EXPECT_FLOAT_EQ(airlight[2], (0.625f + 0.75f) / 2);
}

TEST(HazeEstimation, BlackBufferGivesTheFloorAndAZeroBound)
{
    const auto model = hazeModelFromPixels(buffer(40 * 30, {0, 0, 0, 1}), 40, 30, 0.05f);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->airlight, (Colour{0.05f, 0.05f, 0.05f}));
    EXPECT_TRUE(model->hazeMap.data);
    EXPECT_EQ(model->hazeMap.pixels.width, 40);
    EXPECT_EQ(model->hazeMap.pixels.height, 30);
    for (std::size_t i = 0; i < 40 * 30; ++i) {
        // Blue is the upper bound in hazeDepth, so 0 here forces a depth of 0 whatever slope and
        // offset the map holds.
        EXPECT_EQ(mapPixel(*model, i).b, 0.0f);
        EXPECT_EQ(mapPixel(*model, i).a, 1.0f);
    }
    // Floor 0 still keeps the airlight above zero before it divides.
    const auto unfloored = hazeModelFromPixels(buffer(4, {0, 0, 0, 1}), 2, 2, 0);
    ASSERT_TRUE(unfloored);
    EXPECT_EQ(unfloored->airlight, (Colour{1e-6f, 1e-6f, 1e-6f}));
}

TEST(HazeEstimation, RefusesEmptySizesAndShortBuffers)
{
    EXPECT_FALSE(hazeModelFromPixels({}, 0, 0, 0.05f));
    // 4 × 3 needs 12 pixels and the buffer has 11.
    EXPECT_FALSE(hazeModelFromPixels(buffer(11, {1, 1, 1, 1}), 4, 3, 0.05f));
    EXPECT_FALSE(estimateHaze(Image{}, *RenderContext::make({"test"}), 0.05f));
}

// A synthetic hazy scene: I = J · t + A · (1 − t), with a sky band of pure airlight and a
// colourful scene whose every pixel has one channel at 0 (the dark-channel prior holds), the
// transmission t falling from left to right.
struct HazyScene {
    static constexpr int kWidth = 160, kHeight = 120, kSkyRows = 20;
    static constexpr Colour kAirlight{0.8f, 0.85f, 0.9f};
    std::vector<float> pixels = buffer(kWidth * kHeight, {0, 0, 0, 1});
    // The sky rows keep this 1: pure airlight means t = 0, so 1 − t is 1.
    std::vector<float> depth = std::vector<float>(kWidth * kHeight, 1.0f);

    HazyScene()
    {
        for (int y = 0; y < kHeight - kSkyRows; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // t runs from 0.9 in the first column to about 0.304 in the last, so some scene
                // colour is left everywhere above the sky.
                const float t = 0.9f - 0.6f * static_cast<float>(x) / kWidth;
                Colour j{0.3f + 0.02f * static_cast<float>(x % 11), 0.5f, 0.4f + 0.03f * static_cast<float>(y % 7)};
                // The zeroed channel changes every 3 columns and every 2 rows. Where it is 0 only
                // A · (1 − t) remains: at x = 80, t is 0.6 and a zeroed red becomes 0.8 · 0.4 =
                // 0.32.
                j[static_cast<std::size_t>((x / 3 + y / 2) % 3)] = 0;
                const std::size_t i = static_cast<std::size_t>(y * kWidth + x);
                setPixel(pixels, i, {j[0] * t + kAirlight[0] * (1 - t), j[1] * t + kAirlight[1] * (1 - t),
                                     j[2] * t + kAirlight[2] * (1 - t)});
                depth[i] = 1 - t;
            }
        }
        // The sky is the last 20 rows of the buffer, 100 to 119.
        for (std::size_t i = (kHeight - kSkyRows) * kWidth; i < std::size_t{kWidth * kHeight}; ++i)
            setPixel(pixels, i, kAirlight);
    }
};

// The depth the filter graph's haze kernel derives from the map.
float hazeDepth(const Rgba& map, const float* pixel, const Colour& airlight)
{
    // A pixel equal to the airlight has a mean of 1. The airlight is a divisor, which is why the
    // model has to keep it above zero.
    const float mean = (pixel[0] / airlight[0] + pixel[1] / airlight[1] + pixel[2] / airlight[2]) / 3;
    const float guide = std::min(mean, 1.5f);
    return std::clamp(std::min(map.r * guide + map.g, map.b), 0.0f, 1.0f);
}

TEST(HazeEstimation, FindsTheAirlightAndDepthOfASyntheticHazyScene)
{
    const HazyScene scene;
    const auto model = hazeModelFromPixels(scene.pixels, HazyScene::kWidth, HazyScene::kHeight, 0.05f);
    ASSERT_TRUE(model);
    // The sky's dark channel is 0.8, while a scene pixel reaches at most about 0.9 · 0.696 = 0.63,
    // so the brightest candidates are sky and the airlight comes out almost exactly.
    for (std::size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(model->airlight[c], HazyScene::kAirlight[c], 1e-6);
    // Away from the borders and the sky's edge the depth follows 1 − t.
    double error = 0;
    int count = 0;
    for (int y = 10; y < HazyScene::kHeight - HazyScene::kSkyRows - 10; ++y) {
        for (int x = 10; x < HazyScene::kWidth - 10; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * HazyScene::kWidth + x);
            error += std::fabs(hazeDepth(mapPixel(*model, i), &scene.pixels[4 * i], model->airlight) - scene.depth[i]);
            ++count;
        }
    }
    // The limit is on the mean error over 140 × 80 pixels; single pixels may be further off.
    EXPECT_LT(error / count, 0.05);
}

TEST(HazeEstimation, ANaNPixelStaysLocal)
{
    HazyScene scene;
    // The NaN is the red of pixel (40, 30) and the infinity the green of its diagonal neighbour
    // (41, 31), so the two lie in each other's filter windows.
    scene.pixels[4 * (30 * HazyScene::kWidth + 40)] = std::nanf("");
    scene.pixels[4 * (31 * HazyScene::kWidth + 41) + 1] = -std::numeric_limits<float>::infinity();
    const auto model = hazeModelFromPixels(scene.pixels, HazyScene::kWidth, HazyScene::kHeight, 0.05f);
    ASSERT_TRUE(model);
    // The whole map is checked, not just the neighbourhood, because a NaN that enters a running
    // sum reaches everything added after it.
    for (const Rgba& p : *model->hazeMap.pixels.pixels)
        ASSERT_TRUE(std::isfinite(p.r) && std::isfinite(p.g) && std::isfinite(p.b));
}

TEST(HazeEstimation, EstimateHazeWorksOnAReducedCopy)
{
    const HazyScene scene;
    auto pixels = std::make_shared<std::vector<Rgba>>();
    for (std::size_t i = 0; i < scene.pixels.size(); i += 4)
        pixels->push_back({scene.pixels[i], scene.pixels[i + 1], scene.pixels[i + 2], scene.pixels[i + 3]});
    const Image image = Image::fromPixels(pixels, HazyScene::kWidth, HazyScene::kHeight)
                            .lanczosScaled(6.4); // 1024 × 768: reduced back to 512 × 384
    const auto model = estimateHaze(image, *RenderContext::make({"test"}), 0.05f);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->hazeMap.pixels.width, 512);
    EXPECT_EQ(model->hazeMap.pixels.height, 384);
    // The tolerance is wider than for the direct buffer because the pixels have been enlarged and
    // reduced again.
    for (std::size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(model->airlight[c], HazyScene::kAirlight[c], 0.01);
}

} // namespace
} // namespace pipeline
