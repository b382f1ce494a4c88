// RAW development of a generated 24 MP (6000 × 4000) Bayer DNG, each stage on its own:
//
//   OpenAndUnpack         LibRaw reads and unpacks the file (once per opened photo)
//   HalfSizeDevelop       first development of an opened photo, developed reduced to 3000 × 2000 upright
//                         (includes allocating its textures)
//   FullSizeLinear        full-size demosaic to the linear texture (the filter's input)
//   ReducedLinear/…       the reduced development alone, to the linear texture: reduction 2
//                         (a 1600 or 2048 px export, the display) and 4 (the draft)
//   TemperatureChange/…   re-development to the upright output after a temperature change,
//                         mosaic kept: reduction 2 (half size) and 1 (full size)
//   ExposureDrag          a frame of an exposure drag at full size: the base rendering from its
//                         kept cleaned planes at another gain (gain, display tone, turn upright)
//
// Goals on 8 cores: a full-size development to the output (TemperatureChange/reduction:1, the
// ratio-corrected demosaic plus the base rendering) under 0.35 s (median); a temperature change
// at half size under 60 ms. Timings are wall clock (the loops run on every core), so other
// work on the machine shows in them: compare medians of several runs.
#include "common/PatchedGradientDng.h"
#include "pipeline/engine/Texture.h"
#include "pipeline/raw/BaseRendering.h"
#include "pipeline/raw/RawDecoder.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace {

using pipeline::RawDecoder;

/// The 24 MP photo, written once per run: smooth gradients with a grid of coloured patches.
const std::filesystem::path& photo()
{
    static testing_support::TempFolder folder;
    static const std::filesystem::path file = [] {
        const auto path = folder / "bench24mp.dng";
        bench_common::writePatchedGradientDng(path);
        return path;
    }();
    return file;
}

std::unique_ptr<RawDecoder> openPhoto()
{
    auto decoder = RawDecoder::open(photo());
    return decoder ? std::move(*decoder) : nullptr;
}

void report(benchmark::State& state)
{
    state.counters["cores"] = double(std::thread::hardware_concurrency());
}

void OpenAndUnpack(benchmark::State& state)
{
    photo();
    for (auto _ : state) {
        auto decoder = openPhoto();
        if (!decoder)
            state.SkipWithError("the generated DNG did not open");
        benchmark::DoNotOptimize(decoder);
    }
    report(state);
}

/// Develops to the output once per iteration; alternating the temperature makes every
/// iteration a real development rather than the kept output. One development before the loop
/// sets up the decoder's textures, as the first frame of a slider drag does.
void developLoop(benchmark::State& state, float scale, bool linearOnly)
{
    auto decoder = openPhoto();
    if (!decoder) {
        state.SkipWithError("the generated DNG did not open");
        return;
    }
    decoder->setScaleFactor(scale);
    const float asShot = decoder->neutralTemperature();
    benchmark::DoNotOptimize(linearOnly ? decoder->linearTexture() : decoder->outputTexture());
    int i = 0;
    for (auto _ : state) {
        decoder->setNeutralTemperature(++i % 2 ? asShot * 0.8f : asShot);
        if (linearOnly) {
            auto linear = decoder->linearTexture();
            benchmark::DoNotOptimize(linear);
        } else {
            auto output = decoder->outputTexture();
            benchmark::DoNotOptimize(output);
        }
    }
    report(state);
}

void HalfSizeDevelop(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto decoder = openPhoto();
        if (!decoder) {
            state.SkipWithError("the generated DNG did not open");
            return;
        }
        decoder->setScaleFactor(0.5f);
        state.ResumeTiming();
        auto output = decoder->outputTexture();
        benchmark::DoNotOptimize(output);
    }
    report(state);
}

void FullSizeLinear(benchmark::State& state) { developLoop(state, 1.0f, true); }

void ReducedLinear(benchmark::State& state)
{
    developLoop(state, 1.0f / static_cast<float>(state.range(0)), true);
}

void TemperatureChange(benchmark::State& state)
{
    developLoop(state, state.range(0) == 2 ? 0.5f : 1.0f, false);
}

/// Each iteration renders the kept planes at another gain, as each frame of a drag does.
void ExposureDrag(benchmark::State& state)
{
    auto decoder = openPhoto();
    if (!decoder) {
        state.SkipWithError("the generated DNG did not open");
        return;
    }
    const auto linear = decoder->linearTexture();
    if (!linear) {
        state.SkipWithError("the generated DNG did not develop");
        return;
    }
    const pipeline::Texture& image = **linear;
    pipeline::CleanedLinear cleaned;
    pipeline::cleanBase(image, 0.5f, cleaned);
    pipeline::Texture target(image.width(), image.height());
    pipeline::BaseRenderSettings settings;
    settings.sharpnessAmount = 0.5f;
    int i = 0;
    for (auto _ : state) {
        settings.baselineGain = ++i % 2 ? 1.4f : 1.0f;
        pipeline::renderBaseFromCleaned(cleaned, settings, target);
        benchmark::DoNotOptimize(target.row(0));
    }
    state.counters["time_per_pixel"] =
        benchmark::Counter(double(state.iterations()) * double(image.width()) * double(image.height()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    report(state);
}

} // namespace

BENCHMARK(OpenAndUnpack)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(HalfSizeDevelop)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(FullSizeLinear)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(ReducedLinear)->ArgName("reduction")->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(TemperatureChange)->ArgName("reduction")->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(ExposureDrag)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
