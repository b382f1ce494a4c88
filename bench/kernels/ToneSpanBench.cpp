// Single-thread span cost of the two tone kernels the editor's frame spends most on: the scene
// tone chain as the bitmap road runs it (shoulder in, raw gain, scene tone, shoulder out) and
// clarity with brightness, each with the settings of graph_bench's typical and heavy recipes, and
// the heavy recipe's three local adjustments.
// Unlike KernelBench's screen-sized buffers, the rows come from a band that stays in cache, as
// the engine's spans do: the figure is the kernel's arithmetic, not the memory's bandwidth.
// time_per_pixel is the figure to compare.

#include "BenchImages.h"
#include "SpanRuns.h"

#include "pipeline/engine/ImageNode.h"
#include "pipeline/kernels/Local.h"
#include "pipeline/kernels/SceneToneChain.h"
#include "pipeline/kernels/VellomarineTone.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

using namespace kernels_bench;
using pipeline::Rgba;
using pipeline::Vec2;
namespace k = pipeline::kernels;

namespace {

constexpr int kBandRows = 16;

struct Band {
    std::vector<Rgba> photo, darker, guide, mask;
};

/// Every 100th row of the screen-sized inputs, so the band still spans the photo's hues.
const Band& band()
{
    static const Band b = [] {
        const std::vector<Rgba> photo = photoLike();
        const auto rows = [](const std::vector<Rgba>& image) { return bandOf(image, kBandRows, 100); };
        return Band{rows(photo), rows(scaled(photo, 0.8f)), rows(guideLike()), rows(maskLike())};
    }();
    return b;
}


/// The bitmap road's chain: contrast 20 and shadows 35, highlights −30; heavy adds whites 15
/// and blacks −10.
k::sceneToneChain bitmapChain(float whites, float blacks)
{
    k::sceneToneChain::Stages stages;
    stages.fromBitmap = true;
    stages.gain = k::rawGain(0.35f, -0.3f, 0.0f);
    stages.tone = k::sceneTone(0.2f, whites, blacks, {-5.5f, 4.0f, 3.0f, 2.0f});
    stages.toBitmap = true;
    return k::sceneToneChain(stages);
}

void toneChainTypical(benchmark::State& state)
{
    const Band& b = band();
    runSpanForm<k::sceneToneChain, 2>(state, bitmapChain(0.0f, 0.0f), {b.photo.data(), b.guide.data()}, kBandRows);
}

void toneChainHeavy(benchmark::State& state)
{
    const Band& b = band();
    runSpanForm<k::sceneToneChain, 2>(state, bitmapChain(0.15f, -0.1f), {b.photo.data(), b.guide.data()}, kBandRows);
}

/// Clarity 25 on the untouched photo: the original is the source itself.
void clarityTypical(benchmark::State& state)
{
    const Band& b = band();
    runSpanForm<k::vellomarineTone, 3>(state, k::vellomarineTone({0.0f, 0.25f, 1.0f, 0.0f}),
                                   {b.photo.data(), b.photo.data(), b.guide.data()}, kBandRows);
}

/// Clarity 25 and brightness 10 after dehazing: the original differs from the source.
void clarityHeavy(benchmark::State& state)
{
    const Band& b = band();
    runSpanForm<k::vellomarineTone, 3>(state, k::vellomarineTone({0.1f, 0.25f, 1.0f, 0.0f}),
                                   {b.photo.data(), b.darker.data(), b.guide.data()}, kBandRows);
}

/// The heavy recipe's masks (argument 0, 1, 2), each over the whole frame under a coverage ramp: a sky (exposure
/// −0.5, highlights −20, saturation 15), a face (exposure 0.3, temperature 10, contrast 10,
/// clarity −20) and a painted area (tint 5, shadows 30, clarity 20).
void localHeavy(benchmark::State& state)
{
    const Band& b = band();
    const std::array<const Rgba*, 4> inputs{b.photo.data(), b.mask.data(), b.guide.data(), b.darker.data()};
    const k::qvLocal sky({-0.5f, 0.0f, 0.0f, 0.0f}, {-0.2f, 0.0f, 0.0f, 0.15f});
    const k::qvLocal face({0.3f, 0.1f, 0.0f, 0.1f}, {0.0f, 0.0f, -0.2f, 0.0f});
    const k::qvLocal painted({0.0f, 0.0f, 0.05f, 0.0f}, {0.0f, 0.3f, 0.2f, 0.0f});
    const k::qvLocal* masks[] = {&sky, &face, &painted};
    runSpanForm<k::qvLocal, 4>(state, *masks[state.range(0)], inputs, kBandRows);
}

} // namespace

BENCHMARK(toneChainTypical)->Unit(benchmark::kMillisecond);
BENCHMARK(toneChainHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK(clarityTypical)->Unit(benchmark::kMillisecond);
BENCHMARK(clarityHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK(localHeavy)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
