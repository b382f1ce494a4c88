// Single-thread cost of each kernel, called directly in a plain row loop over a 2560 × 1600
// float RGBA buffer: the time_per_pixel counter is the figure to compare (shown in seconds with
// an SI prefix, e.g. "4.2n" = 4.2 ns). "copy" is the loop's own cost of reading and writing.
// Kernels with a whole-span form run it over spans of the engine's length, as the engine does.

#include "BenchImages.h"
#include "SpanRuns.h"

#include "pipeline/kernels/Colour.h"
#include "pipeline/kernels/Gamut.h"
#include "pipeline/kernels/Grain.h"
#include "pipeline/kernels/GuidedFilter.h"
#include "pipeline/kernels/Local.h"
#include "pipeline/kernels/Marks.h"
#include "pipeline/kernels/Masks.h"
#include "pipeline/kernels/Mono.h"
#include "pipeline/kernels/OutputGamut.h"
#include "pipeline/kernels/RawColour.h"
#include "pipeline/kernels/RawGain.h"
#include "pipeline/kernels/SceneHaze.h"
#include "pipeline/kernels/SceneShoulder.h"
#include "pipeline/kernels/SceneTone.h"
#include "pipeline/kernels/VellomarineTone.h"
#include "pipeline/kernels/Vignette.h"

#include "pipeline/engine/ImageNode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

using namespace kernels_bench;
using pipeline::Rgba;
using pipeline::Vec2;
namespace k = pipeline::kernels;

namespace {

// Each buffer holds 4,096,000 pixels of four floats, about 65.5 MB, so the five together take
// about 328 MB for the life of the process.
struct Inputs {
    std::vector<Rgba> photo = photoLike();
    std::vector<Rgba> guide = guideLike();
    std::vector<Rgba> hazeModel = hazeModelLike();
    std::vector<Rgba> mask = maskLike();
    // Members are initialised in the order of declaration, and this one reads `photo`, so it must
    // stay below it.
    std::vector<Rgba> darker = scaled(photo, 0.5f);
};

// The buffers are built on the first call and shared from then on. Google Benchmark may call a
// benchmark function several times while it settles the iteration count, and the static keeps
// those calls from rebuilding them. Callers fetch the buffers before their timed loop, so the
// first build is not measured either.
const Inputs& inputs()
{
    static const Inputs in;
    return in;
}

/// Runs `pixel(index, centre)` over the whole buffer per iteration and reports time per pixel.
template <class PixelFunction>
void runOverScreen(benchmark::State& state, PixelFunction pixel)
{
    // The vector is allocated and filled before the loop, so the cost of touching its pages for
    // the first time is not timed.
    std::vector<Rgba> out(kPixelCount);
    for (auto _ : state) {
        Rgba* o = out.data();
        for (int y = 0; y < kHeight; ++y) {
            // Positions are pixel centres: the first pixel is at (0.5, 0.5) and the last at
            // (2559.5, 1599.5).
            const float py = float(y) + 0.5f;
            const std::size_t row = std::size_t(y) * kWidth;
            for (int x = 0; x < kWidth; ++x)
                o[row + x] = pixel(row + x, Vec2{float(x) + 0.5f, py});
        }
        // The first call lets the pointer escape and the second makes the compiler assume that the
        // memory behind it is read. Without the pair it could drop the pixel writes, and the
        // kernel with them.
        benchmark::DoNotOptimize(o);
        benchmark::ClobberMemory();
    }
    // The rate in pixels per second is inverted to seconds per pixel: an iteration of 17.2 ms over
    // 4,096,000 pixels shows as 4.2n.
    state.counters["time_per_pixel"] = benchmark::Counter(double(state.iterations()) * double(kPixelCount),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// True when a const kernel accepts applySpan with an array of input row pointers, a position, a
// pixel count and an output pointer. The test is made at compile time, so a kernel that gains this
// form moves to the span path with no change here. A form with a different signature is not
// reported: the kernel just falls back to the pixel loop.
template <class Kernel>
constexpr bool kHasSpanForm = requires(const Kernel& k, const Rgba* const* in, Vec2 p, int n, Rgba* out) {
    k.applySpan(in, p, n, out);
};


/// A colour kernel over the photo alone.
template <class Kernel>
void runOnPhoto(benchmark::State& state, const Kernel& kernel)
{
    const auto& photo = inputs().photo;
    // The choice has to be `if constexpr`: the discarded branch is not instantiated, so a kernel
    // needs only one of the two forms. The number after the kernel type is the count of input
    // images and must match the list of pointers.
    if constexpr (kHasSpanForm<Kernel>)
        runSpanForm<Kernel, 1>(state, kernel, {photo.data()});
    else
        runOverScreen(state, [&](std::size_t i, Vec2) { return kernel(photo[i]); });
}

/// A colour kernel over the photo and a second image.
template <class Kernel>
void runWith(benchmark::State& state, const Kernel& kernel, const std::vector<Rgba>& second)
{
    // One index addresses both images, so `second` must hold at least kPixelCount pixels in the
    // same row order as the photo.
    const auto& photo = inputs().photo;
    if constexpr (kHasSpanForm<Kernel>)
        runSpanForm<Kernel, 2>(state, kernel, {photo.data(), second.data()});
    else
        runOverScreen(state, [&](std::size_t i, Vec2) { return kernel(photo[i], second[i]); });
}

/// A colour kernel over the photo that reads the position.
template <class Kernel>
void runAtPosition(benchmark::State& state, const Kernel& kernel)
{
    // The span form takes a position in its own signature, so that branch is the same as in
    // runOnPhoto; only the pixel loop has to hand `p` to the kernel.
    const auto& photo = inputs().photo;
    if constexpr (kHasSpanForm<Kernel>)
        runSpanForm<Kernel, 1>(state, kernel, {photo.data()});
    else
        runOverScreen(state, [&](std::size_t i, Vec2 p) { return kernel(photo[i], p); });
}

/// Nearest-pixel reads of a buffer: the kernel's cost, not the engine's interpolation.
struct BufferSampler {
    const Rgba* pixels;
    Rgba sample(Vec2 p) const { return pixels[std::size_t(p.y) * kWidth + std::size_t(p.x)]; }
};

// It has no applySpan, so "copy" goes through the pixel loop. Its figure is therefore the baseline
// for kernels that take that loop too, not for those run in spans.
struct Identity {
    Rgba operator()(const Rgba& s) const { return s; }
};

} // namespace

// The benchmark functions from here on share names with kernels. That works because kernels are
// reached through `k::`; a using-directive for their namespace would make names such as rawGain
// ambiguous in the registrations below.
void copy(benchmark::State& state) { runOnPhoto(state, Identity{}); }

// Scene space.
void rawGain(benchmark::State& state) { runWith(state, k::rawGain(0.5f, -0.3f, 0.0f), inputs().guide); }
void sceneTone(benchmark::State& state) { runOnPhoto(state, k::sceneTone(0.3f, 0.2f, -0.2f, {-6.0f, 2.5f, 3.0f, 2.0f})); }
void bitmapToScene(benchmark::State& state) { runOnPhoto(state, k::bitmapToScene{}); }
void sceneToBitmap(benchmark::State& state) { runOnPhoto(state, k::sceneToBitmap{}); }
void sceneHaze(benchmark::State& state) { runWith(state, k::sceneHaze(0.5f, {0.9f, 0.92f, 0.95f}), inputs().hazeModel); }
// The second input is the photo at half brightness, so its channels reach about 1.9 where the
// photo reaches 3.8.
void rawColour(benchmark::State& state) { runWith(state, k::rawColour{}, inputs().darker); }

// Guided-filter steps.
void qvLogLuma(benchmark::State& state) { runOnPhoto(state, k::qvLogLuma{}); }
// The filter steps here read the photo itself, not the result of the step before, so each row
// times one kernel on its own and the order of the steps does not matter.
void qvGuideAB(benchmark::State& state) { runOnPhoto(state, k::qvGuideAB(0.12f)); }
void rawLogNorm(benchmark::State& state) { runOnPhoto(state, k::rawLogNorm{}); }
void rawGuide(benchmark::State& state) { runOnPhoto(state, k::rawGuide(0.05f)); }
void rawApplyAB(benchmark::State& state) { runWith(state, k::rawApplyAB{}, inputs().guide); }
void rawMidDetail(benchmark::State& state) { runWith(state, k::rawMidDetail{}, inputs().guide); }

// Display-referred tone and colour.
void vellomarineTone(benchmark::State& state)
{
    const k::vellomarineTone kernel({0.2f, 0.5f, 1.0f, 0.0f});
    // There is no fallback to the pixel loop here: this kernel must keep its span form, with these
    // three inputs in this order, or the file stops compiling.
    runSpanForm<k::vellomarineTone, 3>(state, kernel, {inputs().photo.data(), inputs().darker.data(), inputs().guide.data()});
}
void qvColourSaturationVibrance(benchmark::State& state) { runOnPhoto(state, k::qvColour(0.0f, 0.3f, 0.4f)); }
// Differs from the benchmark above in the first argument alone, so the gap between the two rows is
// what a non-zero value there costs.
void qvColourHueSaturationVibrance(benchmark::State& state) { runOnPhoto(state, k::qvColour(0.4f, 0.3f, 0.4f)); }
void qvMono(benchmark::State& state) { runOnPhoto(state, k::qvMono{}); }
void qvVignette(benchmark::State& state)
{
    runAtPosition(state, k::qvVignette({1280, 800}, {0, 0, 1280, 800}, {0.9950042f, 0.0998334f}, -0.5f));
}
void vellomarineGrain(benchmark::State& state)
{
    runAtPosition(state, k::vellomarineGrain({0.5f, 0.6f, 1.0f, 0.0f}, {0.2425f, 0.9354f, 0.2425f}));
}
void qvGamut(benchmark::State& state) { runOnPhoto(state, k::qvGamut{}); }
void qvOutputGamutSrgb(benchmark::State& state) { runOnPhoto(state, k::qvOutputGamut({1, 0, 0}, {0, 1, 0}, {0, 0, 1})); }
void qvOutputGamutP3(benchmark::State& state)
{
    // Each triple adds up to 1 within rounding, for example 0.8224621 + 0.177538 = 1.0000001.
    // Taken as matrix rows, that keeps neutral pixels neutral, so a change to one entry needs a
    // matching change in its row.
    runOnPhoto(state, k::qvOutputGamut({0.8224621f, 0.177538f, 0}, {0.0331941f, 0.9668058f, 0},
                                       {0.0170827f, 0.0723974f, 0.9105199f}));
}

// Masks and marks.
void qvMaskLinear(benchmark::State& state)
{
    const k::qvMaskLinear kernel({200, 300, 1800, 1200}, 0.0f);
    // With zero inputs the kernel works from the position alone, so the figure holds no cost of
    // reading an image.
    runSpanForm<k::qvMaskLinear, 0>(state, kernel, {});
}
void qvMaskRadial(benchmark::State& state)
{
    const k::qvMaskRadial kernel({1280, 800, 700, 400}, {0.8660254f, 0.5f, 0.3f, 0.0f});
    runSpanForm<k::qvMaskRadial, 0>(state, kernel, {});
}
void qvMaskCombine(benchmark::State& state) { runWith(state, k::qvMaskCombine(1.0f), inputs().mask); }
// The input is the photo, whose values go well above 1, not the 0 to 1 ramp that the span
// benchmark of the same kernel uses, so the two figures are not directly comparable.
void qvMaskFinish(benchmark::State& state) { runOnPhoto(state, k::qvMaskFinish(1.0f, 0.8f)); }
void qvLocal(benchmark::State& state)
{
    const k::qvLocal kernel({0.5f, 0.2f, -0.1f, 0.3f}, {-0.3f, 0.4f, 0.3f, 0.2f});
    const auto& in = inputs();
    // This function is not a template, so the compiler still checks the branch it discards: the
    // call with four pixels must stay valid even when the span form is the one that runs.
    if constexpr (kHasSpanForm<k::qvLocal>)
        runSpanForm<k::qvLocal, 4>(state, kernel, {in.photo.data(), in.mask.data(), in.guide.data(), in.darker.data()});
    else
        runOverScreen(state, [&](std::size_t i, Vec2) { return kernel(in.photo[i], in.mask[i], in.guide[i], in.darker[i]); });
}
// The mask ramp takes coverage from 0 at the left to 2559 / 2560 at the right, so every row runs
// through nearly the whole range.
void qvMaskOverlay(benchmark::State& state) { runWith(state, k::qvMaskOverlay{}, inputs().mask); }
void qvClipping(benchmark::State& state) { runOnPhoto(state, k::qvClipping::forSrgb()); }

// A benchmark runs only if it is registered here, and the function's name becomes the name of its
// row in the results.
BENCHMARK(copy)->Unit(benchmark::kMillisecond);
BENCHMARK(rawGain)->Unit(benchmark::kMillisecond);
BENCHMARK(sceneTone)->Unit(benchmark::kMillisecond);
BENCHMARK(bitmapToScene)->Unit(benchmark::kMillisecond);
BENCHMARK(sceneToBitmap)->Unit(benchmark::kMillisecond);
BENCHMARK(sceneHaze)->Unit(benchmark::kMillisecond);
BENCHMARK(rawColour)->Unit(benchmark::kMillisecond);
BENCHMARK(qvLogLuma)->Unit(benchmark::kMillisecond);
BENCHMARK(qvGuideAB)->Unit(benchmark::kMillisecond);
BENCHMARK(rawLogNorm)->Unit(benchmark::kMillisecond);
BENCHMARK(rawGuide)->Unit(benchmark::kMillisecond);
BENCHMARK(rawApplyAB)->Unit(benchmark::kMillisecond);
BENCHMARK(rawMidDetail)->Unit(benchmark::kMillisecond);
BENCHMARK(vellomarineTone)->Unit(benchmark::kMillisecond);
BENCHMARK(qvColourSaturationVibrance)->Unit(benchmark::kMillisecond);
BENCHMARK(qvColourHueSaturationVibrance)->Unit(benchmark::kMillisecond);
BENCHMARK(qvMono)->Unit(benchmark::kMillisecond);
BENCHMARK(qvVignette)->Unit(benchmark::kMillisecond);
BENCHMARK(vellomarineGrain)->Unit(benchmark::kMillisecond);
BENCHMARK(qvGamut)->Unit(benchmark::kMillisecond);
BENCHMARK(qvOutputGamutSrgb)->Unit(benchmark::kMillisecond);
BENCHMARK(qvOutputGamutP3)->Unit(benchmark::kMillisecond);
BENCHMARK(qvMaskLinear)->Unit(benchmark::kMillisecond);
BENCHMARK(qvMaskRadial)->Unit(benchmark::kMillisecond);
BENCHMARK(qvMaskCombine)->Unit(benchmark::kMillisecond);
BENCHMARK(qvMaskFinish)->Unit(benchmark::kMillisecond);
BENCHMARK(qvLocal)->Unit(benchmark::kMillisecond);
BENCHMARK(qvMaskOverlay)->Unit(benchmark::kMillisecond);
BENCHMARK(qvClipping)->Unit(benchmark::kMillisecond);
