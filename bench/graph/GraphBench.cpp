// One editor frame through the filter graph: a 2560 × 1600 half-float photo, the bitmap stage's
// exposure, Pipeline::apply and Pipeline::convertOutput (sRGB), rendered into a half-float
// texture by the engine's display context. Three recipes:
//   noEdit:  the default recipe (the graph adds nothing; the render is the copy);
//   typical: exposure, contrast, shadows, highlights, clarity, saturation, vibrance, vignette;
//   heavy:   every slider, grain and three masks (linear, radial, a 200-point brush stroke).
// Recipes that need tone maps run twice: "/computed" lets the graph build the bitmap maps
// from the photo each frame (guides at 256 pixels); "/given" passes maps computed ahead of
// time, as the editor holds them from its photo analysis. The argument is the number of
// threads oneTBB may use. Run with repetitions and report the median: other work shares the
// cores. "buildGraph" times the frame's serial part alone: the graph built, nothing rendered.

#include "pipeline/engine/ColorFilters.h"
#include "pipeline/engine/ColorKernel.h"
#include "pipeline/engine/Image.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/engine/Texture.h"
#include "pipeline/graph/AnalysisMaps.h"
#include "pipeline/graph/Pipeline.h"
#include "pipeline/kernels/SceneShoulder.h"

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <cmath>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using pipeline::Image;
using pipeline::Rgba;

namespace {

constexpr int kWidth = 2560;
constexpr int kHeight = 1600;

/// A photo-like field: a tonal ramp from deep shadow to just above white across x, hue and
/// saturation varying along y, plus fine texture so clarity and the guides see detail.
std::shared_ptr<pipeline::Texture> photoTexture()
{
    auto texture = pipeline::Texture::make(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        const float hue = 6.2831853f * float(y) / kHeight;
        const float saturation = 0.2f + 0.6f * float((y * 7) % kHeight) / kHeight;
        pipeline::Half* row = texture->row(y);
        for (int x = 0; x < kWidth; ++x) {
            const float texture = 1.0f + 0.15f * std::sin(float(x) * 0.21f) * std::cos(float(y) * 0.17f);
            const float luma = std::exp2(-10.0f + 10.3f * float(x) / kWidth) * texture;
            row[4 * x + 0] = pipeline::Half(luma * (1 + saturation * std::cos(hue)));
            row[4 * x + 1] = pipeline::Half(luma * (1 + saturation * std::cos(hue - 2.0944f)));
            row[4 * x + 2] = pipeline::Half(luma * (1 + saturation * std::cos(hue + 2.0944f)));
            row[4 * x + 3] = pipeline::Half(1.0f);
        }
    }
    return texture;
}

const Image& photo()
{
    static const Image image = Image::fromTexture(photoTexture());
    return image;
}

core::Adjustments typicalRecipe()
{
    core::Adjustments a;
    a.exposure = 0.4;
    a.contrast = 20;
    a.shadows = 35;
    a.highlights = -30;
    a.clarity = 25;
    a.saturation = 12;
    a.vibrance = 25;
    a.vignette = -20;
    return a;
}

core::MaskComponent brushShape()
{
    core::MaskComponent shape;
    shape.kind = core::MaskComponent::Kind::brush;
    core::BrushStroke stroke;
    stroke.radius = 0.04;
    for (int i = 0; i < 200; ++i) {
        const double t = double(i) / 199;
        stroke.points.push_back(0.15 + 0.7 * t);
        stroke.points.push_back(0.3 + 0.12 * std::sin(t * 9.0));
    }
    shape.strokes.push_back(stroke);
    return shape;
}

core::Adjustments heavyRecipe()
{
    core::Adjustments a = typicalRecipe();
    a.temperature = 15;
    a.tint = -8;
    a.brightness = 10;
    a.white = 15;
    a.black = -10;
    a.hue = 5;
    a.sharpness = 20;
    a.dehaze = 15;
    a.vignette = -25;
    a.grain = 30;
    a.grainSize = 20;

    core::LocalMask sky;
    core::MaskComponent linear;
    linear.kind = core::MaskComponent::Kind::linear;
    linear.start = {0.5, 0.62};
    linear.end = {0.5, 0.4};
    sky.components.push_back(linear);
    sky.exposure = -0.5;
    sky.saturation = 15;
    sky.highlights = -20;

    core::LocalMask face;
    core::MaskComponent radial;
    radial.kind = core::MaskComponent::Kind::radial;
    radial.start = {0.45, 0.3};
    radial.end = {0.12, 0.18};
    radial.angle = 20;
    face.components.push_back(radial);
    face.exposure = 0.3;
    face.clarity = -20;
    face.temperature = 10;
    face.contrast = 10;

    core::LocalMask painted;
    painted.components.push_back(brushShape());
    painted.shadows = 30;
    painted.tint = 5;
    painted.clarity = 20;

    a.masks = {sky, face, painted};
    return a.sanitized();
}

/// `image` computed once into float pixels: a map the editor holds instead of a recipe for it.
Image materialised(const Image& image)
{
    const pipeline::IntRect r = image.extent().integral();
    auto pixels = std::make_shared<std::vector<Rgba>>(pipeline::RenderEngine::shared().exportContext()->renderPixels(image, r));
    return Image::fromPixels(pixels, r.width, r.height).translated(r.x, r.y);
}

/// The photo's tone maps as the analysis hands them over: the bitmap guide computed at 256
/// pixels and kept, placed over the photo, and the scene-space guide for shadows and
/// highlights kept at its analysis size.
pipeline::ToneMaps givenMaps(const Image& base)
{
    const pipeline::ScaledImage small = pipeline::analysisDownscale(base);
    const Image guide = materialised(pipeline::bitmapGuide(small.image));
    pipeline::ToneMaps maps;
    maps.guide = guide.clampedToExtent()
                     .transformed(pipeline::AffineTransform::scale(1 / small.scale, 1 / small.scale))
                     .cropped(base.extent());
    const Image scene = pipeline::applyColorKernel(pipeline::kernels::bitmapToScene{}, base.extent(), std::array{base});
    maps.sceneGuide = materialised(pipeline::computeRawGuide(scene));
    return maps;
}

enum class Maps { computed, given };

void renderFrames(benchmark::State& state, const core::Adjustments& recipe, Maps mapsKind)
{
    const tbb::global_control threads(tbb::global_control::max_allowed_parallelism, std::size_t(state.range(0)));
    const Image base = pipeline::exposureAdjusted(photo(), float(recipe.exposure));
    const std::optional<pipeline::ToneMaps> maps =
        mapsKind == Maps::given ? std::optional(givenMaps(base)) : std::nullopt;
    const auto& context = *pipeline::RenderEngine::shared().context();
    pipeline::Texture target(kWidth, kHeight);
    for (auto _ : state) {
        // The graph is rebuilt every frame, as the canvas does while a slider moves.
        const Image edited = pipeline::Pipeline::convertOutput(
            pipeline::Pipeline::apply(base, recipe, maps, false, 1.0), pipeline::OutputSpace::sRGB);
        context.render(edited, {0, 0, kWidth, kHeight}, target, 0, 0);
        benchmark::DoNotOptimize(target.row(0));
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_pixel"] = benchmark::Counter(double(state.iterations()) * kWidth * kHeight * 1e-9,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["cores"] = double(std::thread::hardware_concurrency());
}

/// The serial part of a frame: the graph built for the recipe, nothing rendered. Every frame
/// pays it on one thread before the tiles run in parallel.
void buildGraph(benchmark::State& state, const core::Adjustments& recipe)
{
    const Image base = pipeline::exposureAdjusted(photo(), float(recipe.exposure));
    const pipeline::ToneMaps maps = givenMaps(base);
    for (auto _ : state) {
        const Image edited = pipeline::Pipeline::convertOutput(pipeline::Pipeline::apply(base, recipe, maps, false, 1.0),
                                                               pipeline::OutputSpace::sRGB);
        benchmark::DoNotOptimize(edited.node().get());
    }
}

void noEdit(benchmark::State& state) { renderFrames(state, core::Adjustments{}, Maps::computed); }
void typicalComputedMaps(benchmark::State& state) { renderFrames(state, typicalRecipe(), Maps::computed); }
void typicalGivenMaps(benchmark::State& state) { renderFrames(state, typicalRecipe(), Maps::given); }
void heavyComputedMaps(benchmark::State& state) { renderFrames(state, heavyRecipe(), Maps::computed); }
void heavyGivenMaps(benchmark::State& state) { renderFrames(state, heavyRecipe(), Maps::given); }

void threadCounts(benchmark::internal::Benchmark* b)
{
    b->Arg(1)->Arg(int(std::thread::hardware_concurrency()))->ArgName("threads");
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(noEdit)->Apply(threadCounts);
BENCHMARK(typicalComputedMaps)->Apply(threadCounts);
BENCHMARK(typicalGivenMaps)->Apply(threadCounts);
BENCHMARK(heavyComputedMaps)->Apply(threadCounts);
BENCHMARK(heavyGivenMaps)->Apply(threadCounts);
BENCHMARK_CAPTURE(buildGraph, typical, typicalRecipe())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(buildGraph, heavy, heavyRecipe())->Unit(benchmark::kMicrosecond);
