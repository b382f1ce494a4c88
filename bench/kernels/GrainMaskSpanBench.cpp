// Single-thread span cost of the film grain and of the local masks' shape and finish kernels,
// with graph_bench's heavy-recipe settings (grain 30 at size 20, drawn about 0.4 pixels wide on
// screen). The rows come from a band of two that stays in cache and every span is written to one
// span-sized buffer, as the engine's spans are, so the figure is the kernel's arithmetic, not the
// caches' bandwidth. time_per_pixel is the figure to compare.

#include "BenchImages.h"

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

/// Rows 0 and 800 of a screen-sized image.
std::vector<Rgba> bandOf(const std::vector<Rgba>& image)
{
    std::vector<Rgba> out;
    for (int row = 0; row < kBandRows; ++row) {
        const auto from = long(row) * 800 * kWidth;
        out.insert(out.end(), image.begin() + from, image.begin() + from + kWidth);
    }
    return out;
}

/// The kernel's span form over a whole frame's rows, its one input (if any) read from the band.
template <class Kernel>
void runBand(benchmark::State& state, const Kernel& kernel, const std::vector<Rgba>& band)
{
    constexpr int kSpan = pipeline::SpanNode::kMaxSpan;
    std::vector<Rgba> out(static_cast<std::size_t>(kSpan));
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            const std::size_t rowStart = std::size_t(y % kBandRows) * kWidth;
            for (int x = 0; x < kWidth; x += kSpan) {
                const Rgba* input = band.data() + rowStart + std::size_t(x);
                kernel.applySpan(&input, Vec2{float(x) + 0.5f, float(y) + 0.5f}, std::min(kSpan, kWidth - x),
                                 out.data());
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["time_per_pixel"] = benchmark::Counter(double(state.iterations()) * double(kPixelCount),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void grainHeavy(benchmark::State& state)
{
    // Pipeline::applyGrain's parameters for grain 30, size 20 on a 2560-wide frame at scale 0.4.
    const k::vellomarineGrain kernel({0.3f, 1.28f, 0.4f, 0}, {0.2740f, 0.9003f, 0.3380f});
    runBand(state, kernel, bandOf(photoLike()));
}

void maskFinish(benchmark::State& state)
{
    runBand(state, k::qvMaskFinish(0, 1), bandOf(maskLike()));
}

void maskFinishInverted(benchmark::State& state)
{
    runBand(state, k::qvMaskFinish(1, 0.8f), bandOf(maskLike()));
}

void maskLinear(benchmark::State& state)
{
    runBand(state, k::qvMaskLinear({1280, 990, 1280, 640}, 0), bandOf(maskLike()));
}

void maskRadial(benchmark::State& state)
{
    runBand(state, k::qvMaskRadial({1150, 480, 300, 290}, {0.8253356f, 0.5646425f, 0.3f, 0}), bandOf(maskLike()));
}

} // namespace grain_mask_bench

using namespace grain_mask_bench;

BENCHMARK(grainHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK(maskFinish)->Unit(benchmark::kMillisecond);
BENCHMARK(maskFinishInverted)->Unit(benchmark::kMillisecond);
BENCHMARK(maskLinear)->Unit(benchmark::kMillisecond);
BENCHMARK(maskRadial)->Unit(benchmark::kMillisecond);
