// Input-to-presented latency of the live canvas while an exposure slider is dragged, on a
// generated 24 MP DNG and on the largest test JPEG, at a 2560 × 1600 drawable. The drag moves
// once per 60 Hz refresh for two seconds; the main thread only presents. Counters: median and
// 95th percentile latency (ms), inputs that were never shown on their own (dropped), frames
// that were already two refreshes stale when presented and the worst age of a frame when
// presented (how far the newest input was ahead of its own, ms), the process's CPU time per
// presented frame during the drag (ms; the latencies swing with other load on the machine,
// this much less), the median and 95th percentile work of one pass (from its start to its frame
// presented; the rest of a latency is the wait for the pass's refresh) and the process's peak
// memory. The draft-frame benchmarks time the work of one drag frame on its own (the draft
// stage, composition and the 8-bit frame), back to back without pacing: the fastest of them
// and the median CPU time of the process per frame (all threads) move little with other load
// on the machine. Both report the machine's copy bandwidth and the
// time one fused float pass over the frame would need at it (the memory floor), with the
// floor as a fraction of the measured pass. The 2-core figures: run under `taskset -c 0,1`.
// Sessions open fitted to the canvas less its margins, as the editor opens them.
#include "canvas/Canvas.h"
#include "canvas/FrameBitmap.h"
#include "canvas/FrameComposition.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/session/DisplayScale.h"
#include "pipeline/session/PhotoSession.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "support/DngWriter.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <tbb/parallel_for.h>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr double kWidth = 2560;
constexpr double kHeight = 1600;
constexpr double kRefresh = 1.0 / 60.0;

const core::Photo& dngPhoto()
{
    static testing_support::TempFolder folder;
    static const core::Photo photo = [] {
        testing_support::DngSpec spec;
        spec.width = 6000;
        spec.height = 4000;
        spec.scene = [](int x, int y) {
            const bool patch = (x / 500 + y / 500) % 3 == 0;
            return patch ? testing_support::SceneColour{0.5 * x / 6000.0, 0.3 * y / 4000.0, 0.2}
                         : testing_support::SceneColour{0.05 + x / 6000.0, 0.05 + y / 4000.0, 0.1};
        };
        const auto path = folder / "canvas24mp.dng";
        testing_support::writeBayerDng(path, spec);
        return core::Photo{.url = path, .name = "canvas24mp", .isRaw = true};
    }();
    return photo;
}

const core::Photo& jpegPhoto()
{
    static const core::Photo photo{.url = "../shared/testdata/jpeg/canon_eos_1300d.jpg", .name = "canon_eos_1300d"};
    return photo;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(std::lround(p * double(values.size() - 1)));
    return values[index];
}

/// The machine's copy bandwidth in bytes per second, bytes read plus bytes written: the best
/// of a few copies of 64 MB (beyond any cache) over every core, measured once. Called before
/// a benchmark opens its photo, so that its buffers, freed by then, never set the peak memory.
double memoryBandwidth()
{
    static const double bandwidth = [] {
        constexpr std::size_t kBytes = std::size_t(64) << 20;
        constexpr std::size_t kChunk = std::size_t(1) << 20;
        std::vector<char> from(kBytes, 1);
        std::vector<char> to(kBytes, 0);
        double best = 0;
        for (int run = 0; run < 5; ++run) {
            const double start = platform::processClock().now();
            tbb::parallel_for(std::size_t(0), kBytes / kChunk, [&](std::size_t chunk) {
                std::memcpy(to.data() + chunk * kChunk, from.data() + chunk * kChunk, kChunk);
            });
            const double seconds = platform::processClock().now() - start;
            benchmark::DoNotOptimize(to.data());
            best = std::max(best, 2.0 * double(kBytes) / seconds);
        }
        return best;
    }();
    return bandwidth;
}

/// What a frame costs at the least when memory is the limit: one fused pass that reads and
/// writes a 2560 × 1600 float RGBA frame (about 128 MB at 4 MP), in ms at the measured
/// bandwidth. Counters: the bandwidth (GB/s), that floor and the floor over the measured pass.
void reportMemoryFloor(benchmark::State& state, double passMs)
{
    const double bandwidth = memoryBandwidth();
    const double floorMs = kWidth * kHeight * 32.0 / bandwidth * 1000;
    state.counters["bandwidth_GBps"] = bandwidth / 1e9;
    state.counters["floor_ms"] = floorMs;
    state.counters["floor_fraction"] = passMs > 0 ? floorMs / passMs : 0;
}

/// The cores this process may run on: fewer than the machine's under `taskset`.
double usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return double(std::thread::hardware_concurrency());
    return double(CPU_COUNT(&set));
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void pumpUntil(double deadline)
{
    while (!platform::isDue(deadline, platform::processClock().now())) {
        platform::mainQueue().drain();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
}

void dragExposure(benchmark::State& state, const core::Photo& photo, double photoWidth, double photoHeight)
{
    memoryBandwidth();
    for (auto _ : state) {
        state.PauseTiming();
        auto canvas = canvas::Canvas::make(60.0);
        canvas->attachView(true, 2.0);
        canvas->setDrawableSize(kWidth, kHeight, 2.0);
        // The session opens fitted to the canvas less its margins, as the editor's would.
        const auto reserve = canvas->fitReserve();
        const double fitted =
            pipeline::fittedDisplayScale(kWidth - reserve[0], kHeight - reserve[1], photoWidth, photoHeight).value_or(1);
        auto opened = pipeline::PhotoSession::open(photo, {}, false, [] { return false; }, fitted);
        if (!opened || !*opened) {
            state.SkipWithError("the photo did not open");
            return;
        }
        const auto session = *opened;
        canvas->showPhoto(photo, {}, session, std::nullopt);
        pumpUntil(platform::processClock().now() + 1.0);

        std::mutex mutex;
        std::vector<double> latencies;
        std::vector<double> passes;
        std::vector<double> inputs;
        int stale = 0;
        double worstAge = 0;
        canvas->presented()->setListener([&](const canvas::PresentedFrame& frame) {
            if (frame.requestedAt <= 0)
                return;
            std::lock_guard lock(mutex);
            latencies.push_back(frame.presentedAt - frame.requestedAt);
            passes.push_back(frame.presentedAt - frame.startedAt);
            if (inputs.empty())
                return;
            const double age = inputs.back() - frame.requestedAt;
            worstAge = std::max(worstAge, age);
            if (age > 2 * kRefresh + 1e-9)
                ++stale;
        });
        state.ResumeTiming();

        const double cpuBefore = processCpuSeconds();
        core::Adjustments edit;
        const double start = platform::processClock().now();
        for (int step = 0; step < 120; ++step) {
            edit.exposure = std::sin(step * 0.05) * 1.5;
            {
                std::lock_guard lock(mutex);
                inputs.push_back(platform::processClock().now());
            }
            canvas->setAdjustments(edit);
            pumpUntil(start + (step + 1) * kRefresh);
        }
        pumpUntil(platform::processClock().now() + 0.5);
        const double cpuSeconds = processCpuSeconds() - cpuBefore;

        state.PauseTiming();
        canvas->presented()->setListener({});
        canvas->deactivate();
        pumpUntil(platform::processClock().now() + 0.5);
        state.counters["median_ms"] = percentile(latencies, 0.5) * 1000;
        state.counters["p95_ms"] = percentile(latencies, 0.95) * 1000;
        state.counters["pass_median_ms"] = percentile(passes, 0.5) * 1000;
        state.counters["pass_p95_ms"] = percentile(passes, 0.95) * 1000;
        state.counters["frames"] = double(latencies.size());
        state.counters["dropped_inputs"] = double(inputs.size() - latencies.size());
        state.counters["stale_frames"] = stale;
        state.counters["worst_age_ms"] = worstAge * 1000;
        state.counters["cpu_ms_per_frame"] = latencies.empty() ? 0 : cpuSeconds * 1000 / double(latencies.size());
        reportMemoryFloor(state, percentile(passes, 0.5) * 1000);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024.0;
        state.counters["cores"] = usableCores();
        state.ResumeTiming();
    }
}

void draftFrames(benchmark::State& state, const core::Photo& photo, double photoWidth, double photoHeight)
{
    memoryBandwidth();
    canvas::CanvasInputs inputs;
    inputs.active = true;
    inputs.layout.drawable = {kWidth, kHeight};
    inputs.layout.imageSize = {photoWidth, photoHeight};
    const canvas::Size reserve = inputs.layout.fitReserve();
    const double fitted = pipeline::fittedDisplayScale(kWidth - reserve.width, kHeight - reserve.height, photoWidth,
                                                       photoHeight)
                              .value_or(1);
    auto opened = pipeline::PhotoSession::open(photo, {}, false, [] { return false; }, fitted);
    if (!opened || !*opened) {
        state.SkipWithError("the photo did not open");
        return;
    }
    pipeline::PhotoSession& session = **opened;
    canvas::FrameBitmap bitmap;
    std::vector<double> wall;
    std::vector<double> cpu;
    int step = 0;
    for (auto _ : state) {
        inputs.adjustments.exposure = std::sin(++step * 0.05) * 1.5;
        inputs.layout.shown = inputs.adjustments;
        const double cpuStart = processCpuSeconds();
        const double start = platform::processClock().now();
        const canvas::FrameComposition composition(inputs, int(kWidth), int(kHeight));
        // No display event value: these frames are never shown, so no stage waits for one.
        const pipeline::Image shown = composition.sessionImage(session, 0, true, true);
        const QImage frame = bitmap.render(composition.finished(shown, true, false, pipeline::OutputPrecision::draft),
                                           *pipeline::RenderEngine::shared().context());
        benchmark::DoNotOptimize(frame.constBits());
        wall.push_back(platform::processClock().now() - start);
        cpu.push_back(processCpuSeconds() - cpuStart);
    }
    state.counters["fastest_ms"] = *std::min_element(wall.begin(), wall.end()) * 1000;
    state.counters["median_ms"] = percentile(wall, 0.5) * 1000;
    state.counters["cpu_ms"] = percentile(cpu, 0.5) * 1000;
    state.counters["cores"] = usableCores();
    reportMemoryFloor(state, percentile(wall, 0.5) * 1000);
}

void BM_CanvasDragDng(benchmark::State& state) { dragExposure(state, dngPhoto(), 6000, 4000); }
void BM_CanvasDragJpeg(benchmark::State& state) { dragExposure(state, jpegPhoto(), 5184, 3456); }

void BM_DraftFrameDng(benchmark::State& state) { draftFrames(state, dngPhoto(), 6000, 4000); }
void BM_DraftFrameJpeg(benchmark::State& state) { draftFrames(state, jpegPhoto(), 5184, 3456); }

BENCHMARK(BM_CanvasDragDng)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasDragJpeg)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DraftFrameDng)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DraftFrameJpeg)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
