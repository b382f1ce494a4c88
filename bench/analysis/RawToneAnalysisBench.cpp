// The RAW tone analysis of a generated 24 MP (6000 × 4000) DNG with every map asked for (guide,
// haze model, endpoints), as a RAW development with dehaze, shadows and white asks for them:
//   RawToneCold:       a new analysis and a new cache on an empty folder: open and unpack the
//                      file, develop its linear image at half size, render the guide, the small
//                      map and the haze model, estimate the endpoints;
//   RawToneMemoryHit:  a new analysis object over a cache that holds the result in memory;
//   RawToneDiskHit:    a new analysis over a new cache on the folder a previous run wrote.
// Disk writes run on the cache's queue; the cold timing waits for none of them, as callers do.

#include "pipeline/analysis/RawToneAnalysis.h"
#include "support/DngWriter.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <thread>

namespace {
namespace fs = std::filesystem;
using pipeline::AnalysisCache;
using pipeline::RawToneAnalysis;

struct BenchFiles {
    testing_support::TempFolder folder;
    fs::path photo = folder / "bench24mp.dng";
    fs::path cache = folder / "Analysis" / "bench";
};

// Written once per run: gradients with patches and a bright, low-contrast band for the haze.
BenchFiles& files()
{
    static BenchFiles* const made = [] {
        auto* f = new BenchFiles;
        testing_support::DngSpec spec;
        spec.width = 6000;
        spec.height = 4000;
        spec.scene = [](int x, int y) {
            const double gx = x / 6000.0;
            const double gy = y / 4000.0;
            const bool patch = (x / 500 + y / 500) % 3 == 0;
            const double haze = y < 1200 ? 0.25 : 0.0;
            return patch ? testing_support::SceneColour{0.5 * gx + haze, 0.3 * gy + haze, 0.2 + 0.1 * std::sin(x * 0.01)}
                         : testing_support::SceneColour{0.05 + gx + haze, 0.05 + gy + haze, 0.1 + haze};
        };
        testing_support::writeBayerDng(f->photo, spec);
        return f;
    }();
    return *made;
}

AnalysisCache::Options toneCacheOptions()
{
    return {files().cache};
}

void analyse(AnalysisCache& cache, benchmark::State& state)
{
    RawToneAnalysis analysis(files().photo, cache);
    RawToneAnalysis::Request request;
    request.needHaze = true;
    request.needEndpoints = true;
    const auto maps = analysis.produce(request);
    if (!maps || maps->haze.isNull() || !maps->endpoints)
        state.SkipWithError("the RAW tone analysis failed");
    benchmark::DoNotOptimize(maps);
}

void report(benchmark::State& state)
{
    state.counters["cores"] = double(std::thread::hardware_concurrency());
}

void RawToneCold(benchmark::State& state)
{
    files();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(files().cache);
        auto cache = std::make_unique<AnalysisCache>(toneCacheOptions());
        state.ResumeTiming();
        analyse(*cache, state);
        state.PauseTiming();
        cache.reset(); // lets the write finish outside the timing
        state.ResumeTiming();
    }
    report(state);
}

void RawToneMemoryHit(benchmark::State& state)
{
    fs::remove_all(files().cache);
    AnalysisCache cache(toneCacheOptions());
    analyse(cache, state);
    for (auto _ : state)
        analyse(cache, state);
    report(state);
}

void RawToneDiskHit(benchmark::State& state)
{
    fs::remove_all(files().cache);
    {
        AnalysisCache writer(toneCacheOptions());
        analyse(writer, state);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto cache = std::make_unique<AnalysisCache>(toneCacheOptions());
        state.ResumeTiming();
        analyse(*cache, state);
        state.PauseTiming();
        cache.reset();
        state.ResumeTiming();
    }
    report(state);
}

} // namespace

BENCHMARK(RawToneCold)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RawToneMemoryHit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RawToneDiskHit)->Unit(benchmark::kMillisecond)->UseRealTime();
