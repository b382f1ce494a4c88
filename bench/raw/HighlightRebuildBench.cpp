// Blown-highlight rebuilding on a generated 24 MP (6000 × 4000) Bayer DNG whose upper third is a
// sky past the sensor's clip (every channel blown at the top, one or two in the band below it),
// over the same patched gradients as RawBench:
//
//   HighlightMap              mapping the clipped rows and colour ratios (once per opened photo)
//   HighlightRebuild          rebuilding the mosaic for a white balance (each temperature change)
//   ClippedTemperatureChange  re-development to the upright output after a temperature change at
//                             full size (reduction:1) and half size (2), rebuild included: the
//                             figure RawBench's TemperatureChange gives for an unclipped photo
//
// Timings are wall clock on every core; compare medians of several runs.
#include "common/PatchedGradientDng.h"
#include "pipeline/raw/HighlightReconstruction.h"
#include "pipeline/raw/RawDecoder.h"
#include "support/DngWriter.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <thread>

namespace {


const std::filesystem::path& clippedPhoto()
{
    static testing_support::TempFolder folder;
    static const std::filesystem::path file = [] {
        const auto path = folder / "clipped24mp.dng";
        testing_support::DngSpec spec;
        spec.width = 6000;
        spec.height = 4000;
        spec.illuminantKelvin = 5000;
        spec.scene = [](int x, int y) {
            if (y < 1400) {
                // Brightest at the top, with clouds: blue clips first, then all three.
                const double level = 2.2 - 1.4 * y / 1400.0 + 0.3 * std::sin(x * 0.004) * std::sin(y * 0.006);
                return testing_support::SceneColour{0.8 * level, 0.9 * level, 1.2 * level};
            }
            return bench_common::patchedGradient(x, y);
        };
        testing_support::writeBayerDng(path, spec);
        return path;
    }();
    return file;
}

std::shared_ptr<const pipeline::RawMosaic> openMosaic()
{
    auto mosaic = pipeline::RawMosaic::open(clippedPhoto());
    return mosaic ? *mosaic : nullptr;
}

void reportCores(benchmark::State& state)
{
    state.counters["cores"] = double(std::thread::hardware_concurrency());
}

void HighlightMap(benchmark::State& state)
{
    const auto mosaic = openMosaic();
    if (!mosaic) {
        state.SkipWithError("the generated DNG did not open");
        return;
    }
    for (auto _ : state) {
        auto map = pipeline::mapHighlights(*mosaic);
        if (!map)
            state.SkipWithError("the photo has no blown highlights");
        benchmark::DoNotOptimize(map);
    }
    reportCores(state);
}

void HighlightRebuild(benchmark::State& state)
{
    const auto mosaic = openMosaic();
    const auto map = mosaic ? pipeline::mapHighlights(*mosaic) : nullptr;
    if (!map) {
        state.SkipWithError("the generated DNG did not open or has no blown highlights");
        return;
    }
    const pipeline::CameraRgb neutral = mosaic->asShotNeutral();
    int i = 0;
    for (auto _ : state) {
        // Alternating white balances, as a temperature drag asks for.
        const double shift = ++i % 2 ? 0.9 : 1.0;
        const pipeline::CameraRgb multipliers{shift / neutral.r, 1.0, 1.0 / (shift * neutral.b)};
        auto rebuilt = pipeline::reconstructHighlights(mosaic, *map, multipliers);
        benchmark::DoNotOptimize(rebuilt);
    }
    reportCores(state);
}

void ClippedTemperatureChange(benchmark::State& state)
{
    auto opened = pipeline::RawDecoder::open(clippedPhoto());
    if (!opened) {
        state.SkipWithError("the generated DNG did not open");
        return;
    }
    auto& decoder = *opened;
    decoder->setScaleFactor(1.0f / static_cast<float>(state.range(0)));
    const float asShot = decoder->neutralTemperature();
    benchmark::DoNotOptimize(decoder->outputTexture());
    int i = 0;
    for (auto _ : state) {
        decoder->setNeutralTemperature(++i % 2 ? asShot * 0.8f : asShot);
        auto output = decoder->outputTexture();
        benchmark::DoNotOptimize(output);
    }
    reportCores(state);
}

} // namespace

BENCHMARK(HighlightMap)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(HighlightRebuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(ClippedTemperatureChange)->ArgName("reduction")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Repetitions(5)->ReportAggregatesOnly(true);
