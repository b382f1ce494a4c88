/*
 * Checks the stage graph that Pipeline::apply builds from a recipe. Most tests switch on a few
 * controls, render the result and compare it with the same kernels chained directly, which pins
 * down both the stage order and the conversion from slider values to kernel parameters. Recipes
 * that need no work are checked by node identity instead. The expected images for bitmaps end in
 * the gamut stage, while those for RAW input leave it out, so the isRaw argument decides which
 * chain applies.
 */
#include "GraphTestSupport.h"

#include "core/CropGeometry.h"
#include "pipeline/engine/ColorKernel.h"
#include "pipeline/engine/GeneralKernel.h"
#include "pipeline/graph/AnalysisMaps.h"
#include "pipeline/graph/Pipeline.h"
#include "pipeline/graph/SceneToneStages.h"
#include "pipeline/io/ImageDecoder.h"
#include "pipeline/kernels/Colour.h"
#include "pipeline/kernels/Gamut.h"
#include "pipeline/kernels/Grain.h"
#include "pipeline/kernels/Mono.h"
#include "pipeline/kernels/OutputGamut.h"
#include "pipeline/kernels/SceneHaze.h"
#include "pipeline/kernels/SceneShoulder.h"
#include "pipeline/kernels/VellomarineTone.h"
#include "pipeline/kernels/Vignette.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

using namespace pipeline;
using core::Adjustments;
using graph_test::gradientImage;
using graph_test::maxDifference;
using graph_test::render;

namespace {

using graph_test::byHand;

// The closing step of the bitmap chains below. An expected image built without it would describe
// the RAW path.
Image gamut(const Image& image)
{
    return byHand(image, kernels::qvGamut{});
}

} // namespace

TEST(Pipeline, UntouchedBitmapComesBackAsTheSameImage)
{
    const Image input = gradientImage(40, 30);
    const Image output = Pipeline::apply(input, Adjustments{}, std::nullopt, false, 1.0);
    EXPECT_EQ(output.node(), input.node()) << "no stage may touch an untouched bitmap";
    // The RAW path must also return the input itself when nothing is set.
    EXPECT_EQ(Pipeline::apply(input, Adjustments{}, std::nullopt, true, 1.0).node(), input.node());
}

TEST(Pipeline, UntouchedTestPhotosPassThroughBitForBit)
{
    for (const auto& folder : {"jpeg", "heic", "png", "tiff"}) {
        // The iterator throws if a folder is missing, so absent test data fails the test instead
        // of passing with no photos checked.
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path("../shared/testdata") / folder)) {
            SCOPED_TRACE(entry.path().string());
            const auto decoded = io::decodeImageFile(entry.path(), io::DecodeOptions{256, false});
            ASSERT_TRUE(decoded.has_value());
            const Image input = Image::fromTexture(decoded->texture);
            const Image output = Pipeline::apply(input, Adjustments{}, std::nullopt, false, 0.1);
            // The tolerance is zero because any stage that ran, even one meant to be neutral,
            // could round a value.
            EXPECT_EQ(maxDifference(render(output), render(input)), 0.0f);
        }
    }
}

TEST(Pipeline, AnyMaskEvenDisabledRunsTheGamutStageWhichKeepsInGamutColours)
{
    const Image input = gradientImage(24, 16);
    Adjustments recipe;
    core::LocalMask mask;
    mask.enabled = false;
    // The mask is disabled and has no shapes, so any pixel change comes from the gamut stage and
    // not from the mask.
    recipe.masks.push_back(mask);
    const Image output = Pipeline::apply(input, recipe, std::nullopt, false, 1.0);
    // A different node proves that a stage was added, although most pixels keep their values.
    EXPECT_NE(output.node(), input.node());
    // The gradient stays inside Display P3 apart from its extended corner.
    const auto in = render(input);
    const auto out = render(output);
    std::size_t unchanged = 0;
    // Counts exact matches. Only pixels near the corner where red passes 1 may move, so more than
    // half must be identical.
    for (std::size_t i = 0; i < in.size(); ++i)
        unchanged += in[i] == out[i];
    EXPECT_GT(unchanged, in.size() / 2);
}

// Each row turns one stage on and builds what the graph should produce with the kernels.
TEST(Pipeline, EachStageMatchesItsKernelsAppliedByHand)
{
    struct Case {
        const char* name;
        std::function<void(Adjustments&)> edit;
        std::function<Image(const Image&)> expected;
        bool isRaw = false;
    };
    const Image input = gradientImage(48, 32);
    const Rect e = input.extent();
    // Most sliders reach their kernels divided by 100, so saturation 40 becomes 0.4. Hue is a
    // fraction of a quarter turn: 10 gives 0.1 × π/2, about 0.157 radians or 9 degrees. The scene
    // tone functions take slider values unscaled.
    const Case cases[] = {
        {"saturation and vibrance", [](Adjustments& a) { a.saturation = 40; a.vibrance = -20; a.hue = 10; },
         [](const Image& i) { return gamut(byHand(i, kernels::qvColour(0.1f * std::numbers::pi_v<float> / 2, 0.4f, -0.2f))); }},
        {"black and white", [](Adjustments& a) { a.blackAndWhite = 1; },
         [](const Image& i) { return gamut(byHand(i, kernels::qvMono{})); }},
        {"vignette without crop", [](Adjustments& a) { a.vignette = -60; },
         [&](const Image& i) {
             // Without a crop the frame is the whole 48 × 32 image: centre (24, 16), no offset
             // from it, half sizes 24 and 16, and (1, 0) as the cosine and sine of a zero angle.
             return gamut(byHand(i, kernels::qvVignette({24, 16}, kernels::Vec4{0, 0, 24, 16}, {1, 0}, -0.6f)));
         }},
        {"grain", [](Adjustments& a) { a.grain = 50; },
         [](const Image& i) {
             // Scales the channel weights 0.35, 1.35, 0.35 to unit length. Their squares sum to
             // 2.0675, so w is about 0.695 and the weights become roughly 0.243, 0.939 and 0.243.
             const float w = 1 / std::sqrt(0.35f * 0.35f * 2 + 1.35f * 1.35f);
             // 48 pixels at scale 1: size = 1.2 × max(48 / 6000, 0.3).
             return gamut(byHand(i, kernels::vellomarineGrain(kernels::Vec4{0.5f, 0.36f, 1, 0},
                                                               kernels::Vec3{0.35f * w, 1.35f * w, 0.35f * w})));
         }},
        {"brightness without analysis", [](Adjustments& a) { a.brightness = 30; },
         [&](const Image& i) {
             // Brightness alone needs no guide: the image itself fills the guide's input slot, and
             // the third parameter is 0. The clarity case below passes a real guide and sets it to
             // 1.
             return gamut(applyGeneralKernel(kernels::vellomarineTone(kernels::Vec4{0.3f, 0, 0, 0}), e,
                                             std::array{i, i, i}, sameRegion));
         }},
        {"clarity and brightness with the photo's guide", [](Adjustments& a) { a.clarity = 40; a.brightness = -25; },
         [&](const Image& i) {
             // The recipe is applied without analysis maps, so the pipeline has to compute this
             // guide from the photo itself.
             return gamut(applyGeneralKernel(kernels::vellomarineTone(kernels::Vec4{-0.25f, 0.4f, 1, 0}), e,
                                             std::array{i, i, bitmapToneMaps(i).guide}, sameRegion));
         }},
        {"tone controls on the bitmap scene road", [](Adjustments& a) { a.contrast = 35; a.shadows = 40; a.black = -20; },
         [](const Image& i) {
             // Into scene values, the gain against a guide of the scene image, the tone, and back.
             const Image scene = byHand(i, kernels::bitmapToScene{});
             const Image gained = applyRawGain(scene, Image{}, 40, 0, 0.0f);
             // The endpoints take the same shadows value as the gain, because lifting the shadows
             // also raises the black end that the tone curve starts from. Passing 0 here would
             // describe a different curve.
             const Image toned = applySceneTone(gained, 35, 0, -20, sceneEndpoints(std::nullopt, 0.0f, 40, 0));
             return gamut(byHand(toned, kernels::sceneToBitmap{}));
         }},
        {"raw images skip gamut and scene tone", [](Adjustments& a) { a.contrast = 35; a.saturation = 20; },
         [](const Image& i) { return byHand(i, kernels::qvColour(0, 0.2f, 0)); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Adjustments recipe;
        // Starts from a default recipe, so the controls of one case cannot carry over into the
        // next.
        c.edit(recipe);
        const Image output = Pipeline::apply(input, recipe, std::nullopt, c.isRaw, 1.0);
        EXPECT_LE(maxDifference(render(output), render(c.expected(input))), 1e-6f);
    }
}

TEST(Pipeline, HazeTakesTheAirlightDividedByItsLargestChannelAboveOne)
{
    const Image input = gradientImage(32, 24);
    // Cropping gives the constant a finite 8 × 6 extent, smaller than the photo, so the haze stage
    // has to stretch the map.
    const Image hazeMap = Image::constant({0.5f, 0.1f, 0.0f, 1}).cropped({0, 0, 8, 6});
    struct Case {
        std::array<float, 3> airlight;
        kernels::Vec3 passed;
    };
    // The first airlight has a largest channel of 2 and is halved to (1, 0.5, 0.25). The second
    // stays below 1 and must pass unchanged; dividing it by 0.8 would brighten it.
    for (const Case& c : {Case{{2, 1, 0.5f}, {1, 0.5f, 0.25f}}, Case{{0.8f, 0.6f, 0.4f}, {0.8f, 0.6f, 0.4f}}}) {
        SCOPED_TRACE(c.airlight[0]);
        Adjustments recipe;
        recipe.dehaze = 40;
        ToneMaps maps{bitmapToneMaps(input).guide, hazeMap, c.airlight, {}, std::nullopt};
        const Image output = Pipeline::apply(input, recipe, maps, false, 1.0);
        // The map is placed over the full 32 × 24 extent before the kernel reads it, four times
        // its size in each direction.
        const Image expected = gamut(applyColorKernel(kernels::sceneHaze(0.4f, c.passed), input.extent(),
                                                      std::array{input, placeAnalysisMap(hazeMap, input.extent())}));
        EXPECT_LE(maxDifference(render(output), render(expected)), 1e-6f);

        EXPECT_EQ(Pipeline::apply(input, recipe, maps, true, 1.0).node(), input.node()) << "RAW images get no haze here";
    }
}

TEST(Pipeline, VignetteFollowsAFittedCropWhenTheStraightenedCropDoesNotFit)
{
    const Image input = gradientImage(60, 40);
    Adjustments recipe;
    recipe.vignette = 50;
    recipe.straighten = 10;
    // The angle is the negated straighten value in radians, and both the crop fit and the kernel's
    // cosine and sine must use this same sign.
    const double theta = -10 * std::numbers::pi / 180;
    const core::Rect fitted = core::fitCropRect(core::cropRect(recipe, 60, 40), 60, 40, theta);
    // Guards the premise: if the crop already fitted at full width, the test would not show that
    // the vignette follows the fitted one.
    ASSERT_LT(fitted.width, 60);
    // The kernel takes the crop centre as an offset from the image centre (30, 20), followed by
    // half the crop's width and height.
    const Image expected = gamut(byHand(
        input, kernels::qvVignette({30, 20},
                                   kernels::Vec4{float(fitted.x + fitted.width / 2 - 30), float(fitted.y + fitted.height / 2 - 20),
                                                 float(fitted.width / 2), float(fitted.height / 2)},
                                   {float(std::cos(theta)), float(std::sin(theta))}, 0.5f)));
    EXPECT_LE(maxDifference(render(Pipeline::apply(input, recipe, std::nullopt, false, 1)), render(expected)), 1e-6f);
}

TEST(Pipeline, GrainSizeDependsOnTheFullResolutionNotTheRenderScale)
{
    // 1500 pixels rendered at scale 0.25 is a 6000-pixel photo: size 1.2 either way.
    const Image small = gradientImage(1500, 10);
    Adjustments recipe;
    recipe.grain = 50;
    const float w = 1 / std::sqrt(0.35f * 0.35f * 2 + 1.35f * 1.35f);
    const Image expected = byHand(small, kernels::vellomarineGrain(kernels::Vec4{0.5f, 1.2f, 0.25f, 0},
                                                                   kernels::Vec3{0.35f * w, 1.35f * w, 0.35f * w}));
    // The image is rendered as RAW, so the expected result has no gamut stage.
    EXPECT_LE(maxDifference(render(Pipeline::apply(small, recipe, std::nullopt, true, 0.25)), render(expected)), 1e-6f);
}

TEST(Pipeline, ConvertOutputKeepsColoursInsideTheUnitCubeForSRGB)
{
    const Image input = byHand(gradientImage(20, 20), kernels::qvGamut{}).cropped({0, 0, 20, 10});
    const auto before = render(input);
    const auto after = render(Pipeline::convertOutput(input, OutputSpace::sRGB));
    for (std::size_t i = 0; i < before.size(); ++i) {
        const auto& p = before[i];
        // Only pixels already inside the cube are compared, and they must come back exactly; the
        // others may be changed by the conversion.
        if (p.r >= 0 && p.r <= 1 && p.g >= 0 && p.g <= 1 && p.b >= 0 && p.b <= 1) {
            EXPECT_EQ(after[i], p) << i;
        }
    }
    EXPECT_EQ(rawValue(OutputSpace::displayP3), "displayP3");
    EXPECT_EQ(outputSpaceFromRawValue("sRGB"), OutputSpace::sRGB);
    // Parsing is case-sensitive, and an unknown name gives an empty optional instead of a default
    // space.
    EXPECT_FALSE(outputSpaceFromRawValue("srgb").has_value());
}

TEST(Pipeline, NonFiniteAndOutOfRangeRecipeValuesActAsTheirSanitisedValues)
{
    using core::LocalMask;
    using core::MaskComponent;
    // As constants these can be used in the lambdas below without being captured.
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const Image input = gradientImage(24, 16);
    // Every stage on, so that a stray value reaches a kernel wherever it sits.
    Adjustments base;
    base.vignette = 30;
    base.grain = 20;
    base.saturation = 10;
    base.contrast = 10;
    LocalMask mask;
    // A mask whose sliders are all zero is skipped, and then a spoiled shape value would not reach
    // a kernel.
    mask.exposure = 0.5;
    MaskComponent radial;
    radial.kind = MaskComponent::Kind::radial;
    radial.start = {0.5, 0.3};
    radial.end = {0.3, 0.2};
    MaskComponent brush;
    brush.kind = MaskComponent::Kind::brush;
    brush.strokes.push_back({{0.2, 0.2, 0.6, 0.4}});
    // The order matters: the shape cases below address the radial as index 0 and the brush as
    // index 1.
    mask.components = {radial, brush};
    base.masks.push_back(mask);

    struct Case {
        std::string name;
        std::function<void(Adjustments&)> spoil;
    };
    std::vector<Case> cases;
    for (const auto& row : core::AdjustmentSpec::all()) {
        // 1e300 is finite as a double but beyond the float range, so a check for NaN and infinity
        // alone would let it through.
        for (const double bad : {kNaN, kInf, -kInf, 1e300}) {
            // The lambda refers to the row but copies the bad value. It runs after this loop has
            // ended, so the rows must live longer than the loop, as must the specs below.
            cases.push_back({row.id + " " + std::to_string(bad), [&row, bad](Adjustments& a) { a.*row.keyPath = bad; }});
        }
    }
    for (const auto& spec : LocalMask::specs()) {
        cases.push_back({spec.ui.id, [&spec](Adjustments& a) { a.masks[0].*spec.keyPath = kNaN; }});
    }
    // Turns an edit of one shape into an edit of the whole recipe, so that shape cases fit the
    // same table.
    const auto shape = [](int index, std::function<void(MaskComponent&)> spoil) {
        return [index, spoil](Adjustments& a) { spoil(a.masks[0].components[static_cast<std::size_t>(index)]); };
    };
    cases.push_back({"mask amount", [](Adjustments& a) { a.masks[0].amount = kNaN; }});
    cases.push_back({"radial centre", shape(0, [](MaskComponent& c) { c.start.x = kNaN; })});
    cases.push_back({"radial radius", shape(0, [](MaskComponent& c) { c.end.y = kInf; })});
    cases.push_back({"radial angle", shape(0, [](MaskComponent& c) { c.angle = kInf; })});
    cases.push_back({"radial feather", shape(0, [](MaskComponent& c) { c.feather = kNaN; })});
    cases.push_back({"stroke point", shape(1, [](MaskComponent& c) { c.strokes[0].points[2] = kNaN; })});
    cases.push_back({"stroke radius", shape(1, [](MaskComponent& c) { c.strokes[0].radius = kInf; })});
    cases.push_back({"stroke flow", shape(1, [](MaskComponent& c) { c.strokes[0].flow = kNaN; })});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a fresh copy of the base, so exactly one value is spoiled per case.
        Adjustments recipe = base;
        c.spoil(recipe);
        // The recipe goes in unsanitised on purpose: apply has to clean it itself to match the
        // second render.
        const auto output = render(Pipeline::apply(input, recipe, std::nullopt, false, 1.0));
        const auto expected = render(Pipeline::apply(input, recipe.sanitized(), std::nullopt, false, 1.0));
        // The sizes must agree first, because memcmp reads output.size() pixels from both buffers.
        ASSERT_EQ(output.size(), expected.size());
        // Bits, not differences: a NaN differs from nothing.
        EXPECT_EQ(std::memcmp(output.data(), expected.data(), output.size() * sizeof(Rgba)), 0);
    }
}
