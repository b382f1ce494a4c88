// The canonical analysis of the largest sample JPEG (5184 × 3456) through the export context,
// as thumbnails and exports ask for it, for two recipes:
//   clarity: the small image and the guide;
//   allMaps: clarity, dehaze, shadows and white: guide, haze model, scene guide, endpoints.
// Three ways to the maps:
//   cold:       a new cache on an empty folder: open the photo, develop it, compute every map;
//   memoryHit:  a new analysis object of a cache that holds the snapshot in memory;
//   diskHit:    a new cache on the folder a previous run wrote (a later process).
// developOnly times what every cold analysis starts with and this code does not own: opening the
// analysis source (DCT-reduced decode, Lanczos to 1024 pixels) and rendering its development.
// Disk writes run on the cache's queue; the cold timing waits for none of them, as callers do.

#include "pipeline/analysis/PhotoAnalysis.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;
using pipeline::AnalysisCache;
using pipeline::PhotoAnalysis;

const fs::path kPhoto = "../shared/testdata/jpeg/canon_eos_1300d.jpg";
const pipeline::Rect kExtent{0, 0, 5184, 3456};

fs::path benchFolder()
{
    static const fs::path folder = fs::temp_directory_path() / ("analysis_bench_" + std::to_string(getpid()));
    return folder;
}

AnalysisCache::Options cacheOptions()
{
    return {benchFolder() / "Analysis" / "bench"};
}

core::Adjustments recipe(bool allMaps)
{
    core::Adjustments adjustments;
    adjustments.clarity = 20;
    if (allMaps) {
        adjustments.dehaze = 30;
        adjustments.shadows = 30;
        adjustments.white = 10;
    }
    return adjustments;
}

void analyse(AnalysisCache& cache, const core::Adjustments& adjustments, benchmark::State& state)
{
    PhotoAnalysis analysis(kPhoto, false, cache);
    const auto maps =
        analysis.canonicalAnalysis(adjustments, *pipeline::RenderEngine::shared().exportContext(), kExtent);
    if (!maps || !*maps)
        state.SkipWithError("the analysis failed");
    benchmark::DoNotOptimize(maps);
}

void BM_Cold(benchmark::State& state)
{
    const auto adjustments = recipe(state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(benchFolder());
        auto cache = std::make_unique<AnalysisCache>(cacheOptions());
        state.ResumeTiming();
        analyse(*cache, adjustments, state);
        state.PauseTiming();
        cache.reset(); // lets the write finish outside the timing
        state.ResumeTiming();
    }
}

void BM_MemoryHit(benchmark::State& state)
{
    const auto adjustments = recipe(state.range(0) != 0);
    fs::remove_all(benchFolder());
    AnalysisCache cache(cacheOptions());
    analyse(cache, adjustments, state);
    for (auto _ : state)
        analyse(cache, adjustments, state);
}

void BM_DiskHit(benchmark::State& state)
{
    const auto adjustments = recipe(state.range(0) != 0);
    fs::remove_all(benchFolder());
    {
        AnalysisCache writer(cacheOptions());
        analyse(writer, adjustments, state);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto cache = std::make_unique<AnalysisCache>(cacheOptions());
        state.ResumeTiming();
        analyse(*cache, adjustments, state);
        state.PauseTiming();
        cache.reset();
        state.ResumeTiming();
    }
    fs::remove_all(benchFolder());
}

void BM_DevelopOnly(benchmark::State& state)
{
    const auto& context = *pipeline::RenderEngine::shared().exportContext();
    for (auto _ : state) {
        pipeline::ImageSource::OpenOptions options;
        options.scale = PhotoAnalysis::kSourceLongEdge / 5184;
        options.targetLongEdge = PhotoAnalysis::kSourceLongEdge;
        const auto source = pipeline::ImageSource::open(kPhoto, options);
        if (!source) {
            state.SkipWithError("the photo did not open");
            break;
        }
        const pipeline::Image developed = source->stage(recipe(false));
        benchmark::DoNotOptimize(context.renderPixels(developed, developed.extent().integral()));
    }
}

} // namespace

BENCHMARK(BM_DevelopOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cold)->ArgName("allMaps")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemoryHit)->ArgName("allMaps")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DiskHit)->ArgName("allMaps")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
