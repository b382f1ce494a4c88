// The RAW tone filter on its own: its source, its three stages in order, and its edges.

#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/graph/SceneToneStages.h"
#include "pipeline/source/RawToneFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using namespace pipeline;
using core::Adjustments;

namespace {

// The three channels differ, so a mix-up between them would change the pixels.
constexpr std::array<float, 3> kAirlight{0.9f, 0.8f, 0.7f};
constexpr SceneEndpoints kEndpoints{-6.0f, 2.5f, 3.0f, 2.0f};

/// Scene values from deep shadow to above white, half of them semi-transparent.
Image sceneImage(float scale = 1)
{
    constexpr int kWidth = 32, kHeight = 12;
    auto pixels = std::make_shared<std::vector<Rgba>>();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The exponent runs from -9 at x = 0 through 0 at x = 24 to 2.625 at x = 31, so with a
            // scale of 1 the values go from about 0.002 through 1 to about 6.2.
            const float v = scale * std::exp2(-9.0f + 12.0f * float(x) / kWidth);
            const float a = y % 2 == 0 ? 1.0f : 0.5f;
            // Colour is stored multiplied by alpha, so the odd rows hold it at half strength. The
            // blue factor grows with y from 0.5 to 0.94, which keeps the rows from being copies of
            // each other.
            pixels->push_back({v * a, v * 0.8f * a, v * (0.5f + 0.04f * float(y)) * a, a});
        }
    }
    return Image::fromPixels(pixels, kWidth, kHeight);
}

Image guideImage()
{
    return Image::constant({0.6f, -1.0f, 0.1f, 1}).cropped({0, 0, 32, 12});
}

Image hazeImage()
{
    // At 8 by 3 the map is a quarter of the 32 by 12 scene in each direction, while the guide has
    // the scene's own size.
    return Image::constant({0.5f, 0.2f, 0.9f, 1}).cropped({0, 0, 8, 3});
}

std::vector<Rgba> render(const Image& image)
{
    return RenderEngine::shared().exportContext()->renderPixels(image, image.extent().integral());
}

bool sameBits(const std::vector<Rgba>& a, const std::vector<Rgba>& b)
{
    // The size check must come first, because memcmp reads a.size() pixels from both buffers.
    // Comparing bytes is stricter than ==: 0 and -0 count as different.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Rgba)) == 0;
}

/// Equal up to float rounding: the filter adds its stages' stops for one gain, where the stages
/// apply a gain each.
bool sameToRounding(const std::vector<Rgba>& a, const std::vector<Rgba>& b)
{
    if (a.size() != b.size())
        return false;
    // The relative part rules for bright values and the 1e-7 floor near black: around 1 the margin
    // is about 4.1e-6, around 0.002 about 1.1e-7. The x == y test lets equal infinities pass,
    // since their difference is NaN. A NaN channel is close to nothing, so it fails the
    // comparison.
    const auto close = [](float x, float y) {
        return x == y || std::abs(x - y) <= 4e-6f * std::max(std::abs(x), std::abs(y)) + 1e-7f;
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!close(a[i].r, b[i].r) || !close(a[i].g, b[i].g) || !close(a[i].b, b[i].b) || !close(a[i].a, b[i].a))
            return false;
    }
    return true;
}

// Gives each stage work to do: dehaze drives the haze stage, shadows and highlights the gain, and
// contrast, white and black the tone. A skipped or reordered stage can then show in the pixels.
Adjustments everyControl()
{
    Adjustments a;
    a.dehaze = 30;
    a.shadows = 60;
    a.highlights = -40;
    a.contrast = 20;
    a.white = 15;
    a.black = -10;
    return a;
}

} // namespace

TEST(RawToneFilter, RunsHazeThenGainThenToneOnItsSource)
{
    const Adjustments a = everyControl();
    const Image input = sceneImage();
    // The linear image is null here, so apply() works on the image it is given. The guide shift of
    // 0.3 must be the one passed to applyRawGain below.
    const RawToneFilter filter(a, guideImage(), 0.3f, hazeImage(), kAirlight, Image{}, 1.0f, kEndpoints);
    const Image hazed = applySceneHaze(input, hazeImage(), a.dehaze, kAirlight);
    const Image gained = applyRawGain(hazed, guideImage(), a.shadows, a.highlights, 0.3f);
    const Image expected = applySceneTone(gained, a.contrast, a.white, a.black, kEndpoints);
    EXPECT_TRUE(sameToRounding(render(filter.apply(input)), render(expected)));
}

TEST(RawToneFilter, ALinearInputAtGainOneWithNoControlsIsReturnedItself)
{
    const Image linear = sceneImage();
    const RawToneFilter filter(Adjustments{}, Image{}, 0, Image{}, kAirlight, linear, 1.0f, kEndpoints);
    // Comparing nodes proves that no step was added at all, which equal pixels could not.
    EXPECT_EQ(filter.apply(sceneImage(3)).node(), linear.node()) << "the decoder's image is ignored";
    EXPECT_EQ(filter.apply(Image{}).node(), linear.node());
}

TEST(RawToneFilter, ALinearGainScalesColourAndKeepsAlpha)
{
    const RawToneFilter filter(Adjustments{}, Image{}, 0, Image{}, kAirlight, sceneImage(), 2.0f, kEndpoints);
    const auto doubled = render(filter.apply(Image{}));
    const auto original = render(sceneImage());
    // Stops the test on a mismatch, since the loop indexes both vectors by the first one's size.
    ASSERT_EQ(doubled.size(), original.size());
    for (std::size_t i = 0; i < doubled.size(); ++i) {
        EXPECT_FLOAT_EQ(doubled[i].r, 2 * original[i].r);
        EXPECT_FLOAT_EQ(doubled[i].g, 2 * original[i].g);
        EXPECT_FLOAT_EQ(doubled[i].b, 2 * original[i].b);
        EXPECT_EQ(doubled[i].a, original[i].a);
    }
}

TEST(RawToneFilter, EdgesOfItsInputsAndMaps)
{
    Adjustments dehazeOnly;
    dehazeOnly.dehaze = 80;
    const Image input = sceneImage();
    // Even with every control set, a null input has to come back as null.
    EXPECT_TRUE(RawToneFilter(everyControl(), Image{}, 0, Image{}, kAirlight, Image{}, 1, kEndpoints).apply(Image{}).isNull())
        << "no linear input and no input image give nothing";
    EXPECT_EQ(RawToneFilter(dehazeOnly, Image{}, 0, Image{}, kAirlight, Image{}, 1, kEndpoints).apply(input).node(),
              input.node())
        << "without a haze map dehaze does nothing";
    EXPECT_EQ(RawToneFilter(dehazeOnly, Image{}, 0.7f, Image{}, kAirlight, Image{}, 1, kEndpoints).guideShift(), 0.0f)
        << "without a guide the shift is 0";
    EXPECT_EQ(RawToneFilter(dehazeOnly, guideImage(), 0.7f, Image{}, kAirlight, Image{}, 1, kEndpoints).guideShift(), 0.7f);
}

TEST(RawToneFilter, ACopyRendersAsTheOriginal)
{
    const RawToneFilter filter(everyControl(), guideImage(), 0.2f, hazeImage(), kAirlight, Image{}, 1, kEndpoints);
    const RawToneFilter copy = filter;
    // The scene is built anew for each side; both builds compute the same values, so an exact
    // comparison holds.
    EXPECT_TRUE(sameBits(render(copy.apply(sceneImage())), render(filter.apply(sceneImage()))));
}

TEST(RawToneFilter, StrayValuesActAsTheirSanitisedValues)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    Adjustments stray = everyControl();
    stray.shadows = 1e300;
    stray.contrast = kNaN;
    stray.white = std::numeric_limits<double>::infinity();
    const Image input = sceneImage();
    // The NaN shift is expected to act as 0, which is what the clean filter gets. The value 1e300
    // fits a double but lies beyond the range of a float.
    const RawToneFilter filter(stray, guideImage(), std::numeric_limits<float>::quiet_NaN(), hazeImage(), kAirlight,
                               Image{}, 1, kEndpoints);
    const RawToneFilter clean(stray.sanitized(), guideImage(), 0, hazeImage(), kAirlight, Image{}, 1, kEndpoints);
    EXPECT_TRUE(sameBits(render(filter.apply(input)), render(clean.apply(input))));
    EXPECT_EQ(filter.guideShift(), 0.0f);

    const RawToneFilter strayGain(Adjustments{}, Image{}, 0, Image{}, kAirlight, input,
                                  std::numeric_limits<float>::infinity(), kEndpoints);
    EXPECT_EQ(strayGain.apply(Image{}).node(), input.node()) << "a gain that is not finite counts as 1";
}
