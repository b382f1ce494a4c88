// Single-thread cost of the RAW display tone per pixel, as the base rendering runs it: planes of
// red, green and blue toned in place a piece of 256 at a time, compiled as the rendering's exact span
// variants are. The tone is all an exposure drag's frame adds to its gain, so its figure is the
// frame's. Inputs are a band of the photo-like field (shadows to a stop past white, every hue),
// so the share of highlights past white is that field's (about one pixel in thirteen); the
// second run scales it by four, so that a third of the pixels pass white.
// Run on one core (taskset -c N); time_per_pixel is the figure to compare.

#include "BenchImages.h"
#include "SpanRuns.h"

#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/kernels/RawDisplayTone.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace kernels_bench;

namespace {

constexpr int kToneBandRows = 16;
constexpr int kTonePiece = 256;

/// A band as planes: red, green then blue, each `kToneBandRows` × `kWidth`.
std::vector<float> bandPlanes(float scale)
{
    const std::vector<pipeline::Rgba> rows = bandOf(photoLike(), kToneBandRows, 100);
    const std::size_t n = rows.size();
    std::vector<float> planes(3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        planes[i] = rows[i].r * scale;
        planes[n + i] = rows[i].g * scale;
        planes[2 * n + i] = rows[i].b * scale;
    }
    return planes;
}

/// As the rendering does: the gain's loop writes the planes, the tone runs over them.
void tonePiece(const float* red, const float* green, const float* blue, int count, float* out)
{
    float* outRed = out;
    float* outGreen = out + count;
    float* outBlue = out + 2 * static_cast<std::size_t>(count);
#pragma omp simd
    for (int x = 0; x < count; ++x) {
        outRed[x] = red[x];
        outGreen[x] = green[x];
        outBlue[x] = blue[x];
    }
    pipeline::kernels::rawDisplayToneSpan(outRed, outGreen, outBlue, count);
}

void rawDisplayTone(benchmark::State& state)
{
    const std::vector<float> planes = bandPlanes(state.range(0) == 0 ? 1.0f : 4.0f);
    const std::size_t n = planes.size() / 3;
    std::vector<float> out(3 * kTonePiece);
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            const std::size_t row = std::size_t(y % kToneBandRows) * kWidth;
            for (int x = 0; x < kWidth; x += kTonePiece) {
                const std::size_t at = row + std::size_t(x);
                pipeline::detail::runExactSpanVariant<tonePiece>(planes.data() + at, planes.data() + n + at,
                                                                 planes.data() + 2 * n + at, std::min(kTonePiece, kWidth - x),
                                                                 out.data());
            }
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::ClobberMemory();
    }
    state.counters["time_per_pixel"] = benchmark::Counter(double(state.iterations()) * double(kPixelCount),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(rawDisplayTone)->ArgName("brighter")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
