// The filter graph's stages with every one of them on at once: the graph must run them in its
// fixed order, and the fixture must tell that order from its neighbours.

#include "GraphTestSupport.h"

#include "pipeline/engine/ColorKernel.h"
#include "pipeline/engine/GeneralKernel.h"
#include "pipeline/graph/AnalysisMaps.h"
#include "pipeline/graph/Pipeline.h"
#include "pipeline/graph/SceneToneStages.h"
#include "pipeline/kernels/Colour.h"
#include "pipeline/kernels/Gamut.h"
#include "pipeline/kernels/Grain.h"
#include "pipeline/kernels/Mono.h"
#include "pipeline/kernels/SceneHaze.h"
#include "pipeline/kernels/SceneShoulder.h"
#include "pipeline/kernels/VellomarineTone.h"
#include "pipeline/kernels/Vignette.h"
#include "pipeline/masks/LocalMasks.h"

#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <utility>

using namespace pipeline;
using core::Adjustments;
using graph_test::gradientImage;
using graph_test::maxDifference;
using graph_test::render;

namespace {

// The name is more than a label: the test looks it up among the commuting pairs. Since apply takes
// an image and returns a new one, stages can be run in any order.
struct Stage {
    std::string name;
    std::function<Image(const Image&)> apply;
};

using graph_test::byHand;

// stagesInOrder repeats these settings as kernel arguments, mostly divided by 100 (dehaze 40 is
// its 0.4f), so a value changed here must be changed there too. Only the masks are read from the
// adjustments themselves.
Adjustments everyStageOn()
{
    Adjustments a;
    a.dehaze = 40;
    a.clarity = 30;
    a.brightness = 20;
    a.contrast = 25;
    a.shadows = 35;
    a.black = -15;
    a.hue = 20;
    a.saturation = 30;
    a.blackAndWhite = 1;
    a.vignette = 45;
    a.grain = 60;
    core::LocalMask mask;
    mask.exposure = 0.7;
    mask.contrast = 30;
    core::MaskComponent shape;
    shape.kind = core::MaskComponent::Kind::linear;
    shape.start = {0.1, 0.1};
    shape.end = {0.8, 0.5};
    mask.components.push_back(shape);
    a.masks.push_back(mask);
    return a;
}

/// The stages in the graph's order, each its kernels applied by hand.
std::vector<Stage> stagesInOrder(const Image& input, const ToneMaps& maps, const Adjustments& a)
{
    const Rect e = input.extent();
    // Scales the grain weights (0.35, 1.35, 0.35) to unit length: their squares add up to 2.0675,
    // so w is about 0.695 and the weights become about 0.243, 0.939 and 0.243.
    const float w = 1 / std::sqrt(0.35f * 0.35f * 2 + 1.35f * 1.35f);
    return {
        {"haze", [=](const Image& i) {
             return byHand(i, kernels::sceneHaze(0.4f, {0.8f, 0.6f, 0.4f}), placeAnalysisMap(maps.haze, e));
         }},
        {"clarity and brightness", [=](const Image& i) {
             // Besides the running image this stage reads the untouched input and the guide, so
             // moving it changes only its first texture.
             return applyGeneralKernel(kernels::vellomarineTone(kernels::Vec4{0.2f, 0.3f, 1, 0}), e,
                                       std::array{i, input, maps.guide}, sameRegion);
         }},
        {"scene tone", [=](const Image& i) {
             // Tone is applied in scene values, hence the conversion before and after. Shadows 35
             // goes into both the gain and the endpoints, so the two must agree.
             const Image gained = applyRawGain(byHand(i, kernels::bitmapToScene{}), Image{}, 35, 0, 0.0f);
             const Image toned = applySceneTone(gained, 25, 0, -15, sceneEndpoints(std::nullopt, 0.0f, 35, 0));
             return byHand(toned, kernels::sceneToBitmap{});
         }},
        {"local masks", [=](const Image& i) { return applyLocalMasks(i, a.masks, maps.guide, input); }},
        {"colour", [](const Image& i) {
             // Hue 20 becomes 0.2 of a quarter turn, about 0.314 radians or 18 degrees.
             return byHand(i, kernels::qvColour(0.2f * std::numbers::pi_v<float> / 2, 0.3f, 0));
         }},
        {"black and white", [](const Image& i) { return byHand(i, kernels::qvMono{}); }},
        {"vignette", [=](const Image& i) {
             return byHand(i, kernels::qvVignette({float(e.width / 2), float(e.height / 2)},
                                                  kernels::Vec4{0, 0, float(e.width / 2), float(e.height / 2)}, {1, 0},
                                                  0.45f));
         }},
        {"grain", [=](const Image& i) {
             return byHand(i, kernels::vellomarineGrain(kernels::Vec4{0.6f, 0.36f, 1, 0},
                                                        kernels::Vec3{0.35f * w, 1.35f * w, 0.35f * w}));
         }},
        {"gamut", [](const Image& i) { return byHand(i, kernels::qvGamut{}); }},
    };
}

// Each stage gets the result of the one before. Stages that also need the original input hold
// their own copy, so it stays the same in whatever order they run.
Image runStages(const Image& input, const std::vector<Stage>& stages)
{
    Image image = input;
    for (const Stage& stage : stages) {
        image = stage.apply(image);
    }
    return image;
}

} // namespace

TEST(StageOrder, EveryStageOnRunsInTheGraphsOrderAndNoSwapOfNeighboursLooksTheSame)
{
    // Brighter than white in places, so that the gamut stage clips and grain meets values above 1.
    const Image input = byHand(gradientImage(64, 40), kernels::bitmapToScene{});
    const Image hazeMap = Image::constant({0.5f, 0.1f, 0.9f, 1}).cropped({0, 0, 16, 10});
    // The haze colour must equal the one written out in the haze stage, or the reference differs
    // from the graph.
    const ToneMaps maps{bitmapToneMaps(input).guide, hazeMap, {0.8f, 0.6f, 0.4f}, {}, std::nullopt};
    const Adjustments recipe = everyStageOn();
    const std::vector<Stage> stages = stagesInOrder(input, maps, recipe);

    const auto actual = render(Pipeline::apply(input, recipe, maps, false, 1.0));
    // The swaps below are judged against this same render. Their threshold is a hundred times this
    // tolerance, so rounding cannot pass for a change of order.
    EXPECT_LE(maxDifference(actual, render(runStages(input, stages))), 1e-5f);

    // Colour keeps Oklab lightness, the only thing black and white keeps: that pair commutes.
    const std::set<std::pair<std::string, std::string>> commuting{{"colour", "black and white"}};
    for (std::size_t i = 0; i + 1 < stages.size(); ++i) {
        // The pair is looked up by name in graph order, so renaming either stage ends its
        // exemption. Nine stages make eight neighbouring pairs, of which seven are swapped.
        if (commuting.contains({stages[i].name, stages[i + 1].name}))
            continue;
        SCOPED_TRACE(stages[i].name + " after " + stages[i + 1].name);
        // Starts from the graph's order each time, so a trial holds exactly one swap.
        std::vector<Stage> swapped = stages;
        std::swap(swapped[i], swapped[i + 1]);
        EXPECT_GT(maxDifference(actual, render(runStages(input, swapped))), 1e-3f);
    }
}
