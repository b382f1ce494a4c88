// The cost of the mask overlay's orange tint on one canvas frame: the largest test JPEG fitted
// to a 2560 × 1600 drawable, developed once, then rendered to the 8-bit frame back to back,
// plain, tinted by a radial and a linear mask, and tinted with the coverage evaluated at the
// full image's resolution instead of the frame's (what the tint would cost without that
// reduction). Counters: fastest and median frame (ms).
#include "canvas/FrameBitmap.h"
#include "canvas/FrameComposition.h"
#include "canvas/MaskTint.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/session/DisplayScale.h"
#include "pipeline/session/PhotoSession.h"
#include "platform/Clock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

constexpr double kWidth = 2560;
constexpr double kHeight = 1600;
// Must match the sample JPEG's real size: the fitted scale is computed from these before the photo
// is opened.
constexpr double kPhotoWidth = 5184;
constexpr double kPhotoHeight = 3456;

enum class Tint { none, frameResolution, fullResolution };

// One component per mask, in two separate masks, so the tint has to deal with both a radial and a
// linear shape.
std::vector<core::LocalMask> twoMasks()
{
    core::MaskComponent radial;
    radial.kind = core::MaskComponent::Kind::radial;
    radial.start = {0.5, 0.3};
    radial.end = {0.15, 0.1};
    core::MaskComponent linear;
    linear.kind = core::MaskComponent::Kind::linear;
    linear.start = {0.5, 0.65};
    linear.end = {0.5, 0.45};
    core::LocalMask first;
    first.components = {radial};
    core::LocalMask second;
    second.components = {linear};
    return {first, second};
}

// The setup is the same for all three variants, masks included; they differ only in the coverage
// scale and in whether the loop tints at all.
void tintedFrames(benchmark::State& state, Tint tint)
{
    const core::Photo photo{.url = "../shared/testdata/jpeg/canon_eos_1300d.jpg", .name = "canon_eos_1300d"};
    // Fits to the whole drawable, with no margins taken off; without a fitted scale the session
    // opens at 1.
    const double fitted = pipeline::fittedDisplayScale(kWidth, kHeight, kPhotoWidth, kPhotoHeight).value_or(1);
    auto opened = pipeline::PhotoSession::open(photo, {}, false, [] { return false; }, fitted);
    if (!opened || !*opened) {
        state.SkipWithError("the photo did not open");
        return;
    }
    canvas::CanvasInputs inputs;
    inputs.active = true;
    inputs.layout.drawable = {kWidth, kHeight};
    inputs.layout.imageSize = {kPhotoWidth, kPhotoHeight};
    inputs.adjustments.masks = twoMasks();
    const canvas::FrameComposition composition(inputs, int(kWidth), int(kHeight));
    // Fetched once ahead of the loop, so every frame starts from the same image and no pass asks
    // the session again.
    const pipeline::Image developed = composition.sessionImage(**opened, 0, false, false);
    // Coverage work grows with the square of this scale: at 0.5 it has a quarter of the pixels it
    // has at 1.0.
    const double coverageScale = tint == Tint::fullResolution ? 1.0 : composition.scale();
    canvas::FrameBitmap bitmap;
    std::vector<double> wall;
    for (auto _ : state) {
        const double start = platform::processClock().now();
        // Starting again from the untinted image keeps tints from piling up from frame to frame.
        pipeline::Image shown = developed;
        // The coverage is built anew in each pass, so its cost counts towards the frame and not
        // just the blending.
        if (tint != Tint::none)
            shown = canvas::tintMaskCoverage(
                shown, canvas::placedMaskCoverage(inputs.adjustments.masks, inputs.layout.imageSize,
                                                  composition.fullGeometry(), coverageScale));
        const QImage frame = bitmap.render(composition.finished(shown, true, false),
                                           *pipeline::RenderEngine::shared().context());
        benchmark::DoNotOptimize(frame.constBits());
        wall.push_back(platform::processClock().now() - start);
    }
    // Sorting puts the fastest frame first. The median is the upper middle value: index 15 of 30
    // frames. Both need at least one timed frame, which the fixed iteration counts below provide.
    std::sort(wall.begin(), wall.end());
    state.counters["fastest_ms"] = wall.front() * 1000;
    state.counters["median_ms"] = wall[wall.size() / 2] * 1000;
    state.counters["cores"] = double(std::thread::hardware_concurrency());
}

void BM_PlainFrameJpeg(benchmark::State& state) { tintedFrames(state, Tint::none); }
void BM_TintedFrameJpeg(benchmark::State& state) { tintedFrames(state, Tint::frameResolution); }
void BM_TintedFrameJpegFullCoverage(benchmark::State& state) { tintedFrames(state, Tint::fullResolution); }

} // namespace

BENCHMARK(BM_PlainFrameJpeg)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TintedFrameJpeg)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();
// Ten frames here, so the median is the sixth fastest.
BENCHMARK(BM_TintedFrameJpegFullCoverage)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
