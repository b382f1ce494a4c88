// The typical edit rendered through the engine, as the canvas renders a frame: a half-float
// base of 2560 × 1600 → exposure → contrast and shadows in scene space (bitmapToScene, rawGain
// against an up-scaled analysis guide, sceneTone, sceneToBitmap) → qvColour with saturation
// and vibrance → vignette → grain → qvGamut → qvOutputGamut for sRGB, rendered into a
// half-float texture. The argument is the number of threads oneTBB may use (1: one core).

#include "BenchImages.h"

#include "pipeline/engine/ColorFilters.h"
#include "pipeline/engine/ColorKernel.h"
#include "pipeline/engine/Image.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/Texture.h"
#include "pipeline/kernels/Colour.h"
#include "pipeline/kernels/Gamut.h"
#include "pipeline/kernels/Grain.h"
#include "pipeline/kernels/OutputGamut.h"
#include "pipeline/kernels/RawGain.h"
#include "pipeline/kernels/SceneShoulder.h"
#include "pipeline/kernels/SceneTone.h"
#include "pipeline/kernels/Vignette.h"

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <array>
#include <memory>
#include <thread>
#include <vector>

using namespace kernels_bench;
using pipeline::Image;
using pipeline::Rgba;
namespace k = pipeline::kernels;

namespace {

// Each float channel is narrowed to a half here. The largest channel value, about 2 × 1.9 = 3.8,
// and the darkest, about 0.1 × 2^-12 = 0.000024, both fit a half, the latter with reduced
// precision.
std::shared_ptr<pipeline::Texture> photoTexture()
{
    const std::vector<Rgba> photo = photoLike();
    auto texture = pipeline::Texture::make(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        pipeline::Half* row = texture->row(y);
        for (int x = 0; x < kWidth; ++x) {
            const Rgba& p = photo[std::size_t(y) * kWidth + x];
            // A pixel takes four consecutive halves, so pixel 2 of a row starts at element 8.
            row[4 * x + 0] = pipeline::Half(p.r);
            row[4 * x + 1] = pipeline::Half(p.g);
            row[4 * x + 2] = pipeline::Half(p.b);
            row[4 * x + 3] = pipeline::Half(p.a);
        }
    }
    return texture;
}

/// The analysis guide as the graph uses it: a 256-pixel-wide map, edges clamped, scaled up.
Image upscaledGuide(const pipeline::Rect& extent)
{
    // Keep this size in the frame's proportions: one scale serves both axes, 2560 / 256 = 10 and
    // 160 × 10 = 1600.
    constexpr int kSmallWidth = 256, kSmallHeight = 160;
    auto small = std::make_shared<std::vector<Rgba>>();
    for (int y = 0; y < kSmallHeight; ++y)
        for (int x = 0; x < kSmallWidth; ++x)
            small->push_back({0.3f + 0.6f * float(x) / kSmallWidth, -3.0f + 2.5f * float(y) / kSmallHeight, 0, 1});
    const double scale = double(kWidth) / kSmallWidth;
    // The clamp precedes the scaling so that reads just past the small map's border find edge
    // pixels; the crop comes last and cuts the result back to the frame.
    return Image::fromPixels(small, kSmallWidth, kSmallHeight)
        .clampedToExtent()
        .transformed(pipeline::AffineTransform::scale(scale, scale))
        .cropped(extent);
}

// Inputs reach the kernel in argument order with `image` first, and the result takes the extent of
// `image`, whatever the extents of the others.
template <class Kernel, class... Images>
Image apply(const Kernel& kernel, const Image& image, const Images&... more)
{
    return pipeline::applyColorKernel(kernel, image.extent(), std::array<Image, 1 + sizeof...(more)>{image, more...});
}

// The order is part of the edit: rawGain and sceneTone must stay between bitmapToScene and
// sceneToBitmap, since they work on scene values.
Image typicalEdit(const Image& base)
{
    const pipeline::Rect extent = base.extent();
    Image image = pipeline::exposureAdjusted(base, 0.3f);
    image = apply(k::bitmapToScene{}, image);
    image = apply(k::rawGain(0.35f, 0.0f, 0.0f), image, upscaledGuide(extent));
    image = apply(k::sceneTone(0.25f, 0.0f, 0.0f, {-6.0f, 2.5f, 3.0f, 2.0f}), image);
    image = apply(k::sceneToBitmap{}, image);
    image = apply(k::qvColour(0.0f, 0.2f, 0.3f), image);
    image = apply(k::qvVignette({kWidth / 2.0f, kHeight / 2.0f}, {0, 0, kWidth / 2.0f, kHeight / 2.0f}, {1, 0}, -0.4f), image);
    image = apply(k::vellomarineGrain({0.3f, 0.6f, 1.0f, 0.0f}, {0.2425f, 0.9354f, 0.2425f}), image);
    image = apply(k::qvGamut{}, image);
    // The three vectors form the identity matrix, the sRGB case.
    return apply(k::qvOutputGamut({1, 0, 0}, {0, 1, 0}, {0, 0, 1}), image);
}

} // namespace

void typicalEditChain(benchmark::State& state)
{
    // The limit holds only while this object lives, so it must be a named local that outlasts the
    // loop.
    const tbb::global_control threads(tbb::global_control::max_allowed_parallelism, std::size_t(state.range(0)));
    // The photo, the edit, the context and the target are made before the loop, so their cost
    // stays out of the timing.
    const Image edited = typicalEdit(Image::fromTexture(photoTexture()));
    const auto context = pipeline::RenderContext::make({"bench"});
    pipeline::Texture target(kWidth, kHeight);
    for (auto _ : state) {
        context->render(edited, {0, 0, kWidth, kHeight}, target, 0, 0);
        benchmark::ClobberMemory();
    }
    // The rate is pixels per second and the inversion makes it seconds per pixel: 10 frames in
    // 81.92 ms are 40,960,000 pixels, so 2 ns each.
    state.counters["time_per_pixel"] = benchmark::Counter(double(state.iterations()) * double(kPixelCount),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Wall time is needed because the default CPU time covers the calling thread alone and would leave
// out the work of oneTBB's other threads.
BENCHMARK(typicalEditChain)
    ->Arg(1)
    ->Arg(int(std::thread::hardware_concurrency()))
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
