#pragma once

// How the kernel benches run a kernel's span form: over a whole 2560 × 1600 frame's rows, a span
// of the engine's length at a time, from buffers of the whole screen (the memory's bandwidth
// counts) or from a band of a few rows that stays in cache, as the engine's spans do (the
// kernel's arithmetic alone).

#include "BenchImages.h"

#include "pipeline/engine/ImageNode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

namespace kernels_bench {

/// `rows` rows of a screen-sized image, `stride` rows apart: a band that still spans the hues
/// the image varies along y.
inline std::vector<pipeline::Rgba> bandOf(const std::vector<pipeline::Rgba>& image, int rows, int stride)
{
    std::vector<pipeline::Rgba> band;
    for (int row = 0; row < rows; ++row) {
        const auto from = image.begin() + long(row) * stride * kWidth;
        band.insert(band.end(), from, from + kWidth);
    }
    return band;
}

/// The kernel's span form over a whole frame's rows; time_per_pixel is the counter to compare.
/// `images` and the output hold `rows` rows each: frame row y is read from and written to row
/// y % rows (kHeight for screen-sized buffers).
template <class Kernel, std::size_t N>
void runSpanForm(benchmark::State& state, const Kernel& kernel, std::array<const pipeline::Rgba*, N> images,
                 int rows = kHeight)
{
    constexpr int kSpan = pipeline::SpanNode::kMaxSpan;
    std::vector<pipeline::Rgba> out(std::size_t(rows) * kWidth);
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            const std::size_t rowStart = std::size_t(y % rows) * kWidth;
            for (int x = 0; x < kWidth; x += kSpan) {
                const std::size_t at = rowStart + std::size_t(x);
                std::array<const pipeline::Rgba*, N> spans;
                for (std::size_t i = 0; i < N; ++i)
                    spans[i] = images[i] + at;
                kernel.applySpan(spans.data(), pipeline::Vec2{float(x) + 0.5f, float(y) + 0.5f},
                                 std::min(kSpan, kWidth - x), out.data() + at);
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["time_per_pixel"] = benchmark::Counter(double(state.iterations()) * double(kPixelCount),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace kernels_bench
