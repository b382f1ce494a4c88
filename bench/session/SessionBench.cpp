// Opening a photo in the editor, fitted to a 2560 × 1600 canvas:
//
//   DngFirstBase      a generated 24 MP (6000 × 4000) Bayer DNG opened as a session: file read
//                     and unpacked, first base developed reduced to half size and fitted to
//                     the display scale, linear copy reduced
//   DngRefinedBase    the refinement of that session's base at the fitted size, full decoder
//                     quality (a full demosaic: the session's reduced linear copy does not serve
//                     it), on the mosaic the open session holds (a new renderer each time, as
//                     after a photo switch)
//   JpegFirstBase     the largest test JPEG (5184 × 3456) opened as a session
//
// Goals on 8 cores: DNG first base ≤ 150 ms, refined base ≤ 600 ms; JPEG first base ≤ 100 ms.
// Timings are wall clock (renders run on every core). VELLOMARINE_PERF=1 adds the open's own
// timing notes (file and source, first stage, wait) after the DNG run.
#include "common/PatchedGradientDng.h"
#include "core/Perf.h"
#include "pipeline/engine/Texture.h"
#include "pipeline/raw/RawLinearCache.h"
#include "pipeline/session/DisplayScale.h"
#include "pipeline/session/PhotoSession.h"
#include "pipeline/session/RawRefinement.h"
#include "pipeline/source/ImageSource.h"
#include "platform/SerialQueue.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <thread>

namespace {

using pipeline::PhotoSession;

constexpr double kCanvasWidth = 2560;
constexpr double kCanvasHeight = 1600;

const core::Photo& dngPhoto()
{
    static testing_support::TempFolder folder;
    static const core::Photo photo = [] {
        const auto path = folder / "bench24mp.dng";
        bench_common::writePatchedGradientDng(path);
        return core::Photo{.url = path, .name = "bench24mp", .isRaw = true};
    }();
    return photo;
}

const core::Photo& jpegPhoto()
{
    static const core::Photo photo{.url = "../shared/testdata/jpeg/canon_eos_1300d.jpg", .name = "canon_eos_1300d"};
    return photo;
}

double fittedScale(double width, double height)
{
    return pipeline::fittedDisplayScale(kCanvasWidth, kCanvasHeight, width, height).value_or(1);
}

std::shared_ptr<PhotoSession> openFitted(const core::Photo& photo, double width, double height)
{
    auto opened = PhotoSession::open(photo, {}, false, [] { return false; }, fittedScale(width, height));
    return opened ? *opened : nullptr;
}

void report(benchmark::State& state)
{
    state.counters["cores"] = double(std::thread::hardware_concurrency());
}

/// With VELLOMARINE_PERF=1, where an open's time went: the mean of each timing note so far.
void printNotes()
{
    for (const auto& [label, seconds] : core::Perf::shared().samples().notes) {
        double sum = 0;
        for (const double s : seconds)
            sum += s;
        std::fprintf(stderr, "  %s: %.1f ms mean of %zu\n", label.c_str(), 1000 * sum / double(seconds.size()),
                     seconds.size());
    }
}

void DngFirstBase(benchmark::State& state)
{
    dngPhoto();
    for (auto _ : state) {
        auto session = openFitted(dngPhoto(), 6000, 4000);
        if (!session)
            state.SkipWithError("the DNG session did not open");
        benchmark::DoNotOptimize(session);
    }
    report(state);
    printNotes();
}

void DngRefinedBase(benchmark::State& state)
{
    const auto session = openFitted(dngPhoto(), 6000, 4000);
    if (!session) {
        state.SkipWithError("the DNG session did not open");
        return;
    }
    const auto seed = session->linearCache ? session->linearCache->reducedSnapshot() : std::nullopt;
    const pipeline::Rect extent = session->display->extent();
    for (auto _ : state) {
        pipeline::RawRefinement refinement;
        std::optional<pipeline::RawRefinement::Result> result;
        refinement.worker()->sync([&] {
            result = refinement.refine([] { return true; }, dngPhoto(), {}, seed, session->displayScale, extent);
        });
        if (!result)
            state.SkipWithError("the refinement gave nothing");
    }
    report(state);
}

void JpegFirstBase(benchmark::State& state)
{
    for (auto _ : state) {
        auto session = openFitted(jpegPhoto(), 5184, 3456);
        if (!session)
            state.SkipWithError("the JPEG session did not open");
        benchmark::DoNotOptimize(session);
    }
    report(state);
}

} // namespace

BENCHMARK(DngFirstBase)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(DngRefinedBase)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(JpegFirstBase)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
