// Single-thread span cost of the film grain and of the local masks' shape and finish kernels,
// with graph_bench's heavy-recipe settings (grain 30 at size 20, drawn about 0.4 pixels wide on
// screen). The rows come from a band of two that stays in cache, as the engine's spans do, so the
// figure is the kernel's arithmetic, not the caches' bandwidth. time_per_pixel is the figure to
// compare.

#include "BenchImages.h"
#include "SpanRuns.h"

#include "pipeline/engine/ImageNode.h"
#include "pipeline/kernels/Grain.h"
#include "pipeline/kernels/Masks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace kernels_bench;
using pipeline::Rgba;
using pipeline::Vec2;
namespace k = pipeline::kernels;

namespace grain_mask_bench {

constexpr int kBandRows = 2;


/// The kernel's span form over a whole frame's rows, its one input read from rows 0 and 800 of
/// `image`.
template <class Kernel>
void runBand(benchmark::State& state, const Kernel& kernel, const std::vector<Rgba>& image)
{
    const std::vector<Rgba> band = bandOf(image, kBandRows, 800);
    runSpanForm<Kernel, 1>(state, kernel, {band.data()}, kBandRows);
}

void grainHeavy(benchmark::State& state)
{
    // Pipeline::applyGrain's parameters for grain 30, size 20 on a 2560-wide frame at scale 0.4.
    const k::vellomarineGrain kernel({0.3f, 1.28f, 0.4f, 0}, {0.2740f, 0.9003f, 0.3380f});
    runBand(state, kernel, photoLike());
}

void maskFinish(benchmark::State& state)
{
    runBand(state, k::qvMaskFinish(0, 1), maskLike());
}

void maskFinishInverted(benchmark::State& state)
{
    runBand(state, k::qvMaskFinish(1, 0.8f), maskLike());
}

void maskLinear(benchmark::State& state)
{
    runBand(state, k::qvMaskLinear({1280, 990, 1280, 640}, 0), maskLike());
}

void maskRadial(benchmark::State& state)
{
    runBand(state, k::qvMaskRadial({1150, 480, 300, 290}, {0.8253356f, 0.5646425f, 0.3f, 0}), maskLike());
}

} // namespace grain_mask_bench

using namespace grain_mask_bench;

BENCHMARK(grainHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK(maskFinish)->Unit(benchmark::kMillisecond);
BENCHMARK(maskFinishInverted)->Unit(benchmark::kMillisecond);
BENCHMARK(maskLinear)->Unit(benchmark::kMillisecond);
BENCHMARK(maskRadial)->Unit(benchmark::kMillisecond);
