// Screen-sized renders through the engine: fused colour kernels, a box blur, a Lanczos
// downscale and a small map enlarged over the screen (as analysis maps are placed over a
// photo), each rendered into a half-float texture. Run from the project root.

#include "pipeline/engine/ColorKernel.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/Texture.h"
#include "pipeline/engine/detail/HalfConversion.h"

#include <benchmark/benchmark.h>

#include <thread>

using namespace pipeline;

namespace {

constexpr int kWidth = 2560;
constexpr int kHeight = 1600;

std::shared_ptr<Texture> screenTexture()
{
    static const std::shared_ptr<Texture> texture = [] {
        auto t = Texture::make(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                t->setPixel(x, y, {float(x % 97) / 97.0f, float(y % 53) / 53.0f, 0.5f, 1.0f});
            }
        }
        return t;
    }();
    return texture;
}

struct Gain {
    float k;
    Rgba operator()(const Rgba& s) const { return {s.r * k, s.g * k, s.b * k, s.a}; }
};

struct Offset {
    float d;
    Rgba operator()(const Rgba& s) const { return {s.r + d, s.g + d, s.b + d, s.a}; }
};

struct Multiply {
    Rgba operator()(const Rgba& s, const Rgba& m) const { return {s.r * m.r, s.g * m.g, s.b * m.b, s.a}; }
};

struct SwapRedBlue {
    Rgba operator()(const Rgba& s) const { return {s.b, s.g, s.r, s.a}; }
};

void renderEach(benchmark::State& state, const Image& image, int width, int height)
{
    const auto context = RenderContext::make({.name = "bench"});
    Texture target(width, height);
    for (auto _ : state) {
        context->render(image, {0, 0, width, height}, target, 0, 0);
        benchmark::DoNotOptimize(target.row(0));
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(width) * height);
    state.counters["cores"] = double(std::thread::hardware_concurrency());
    state.counters["f16c"] = detail::usesHardwareHalfConversion() ? 1 : 0;
}

void threeColorKernels(benchmark::State& state)
{
    const Image source = Image::fromTexture(screenTexture());
    const Rect extent = source.extent();
    const Image a = applyColorKernel(Gain{1.1f}, extent, std::array<Image, 1>{source});
    const Image b = applyColorKernel(Offset{0.01f}, extent, std::array<Image, 1>{a});
    const Image c = applyColorKernel(SwapRedBlue{}, extent, std::array<Image, 1>{b});
    renderEach(state, c, kWidth, kHeight);
}

void boxBlur(benchmark::State& state)
{
    const Image source = Image::fromTexture(screenTexture());
    const Image blurred = source.clampedToExtent().boxBlurred(double(state.range(0))).cropped(source.extent());
    renderEach(state, blurred, kWidth, kHeight);
}

/// The argument is the scale in thousandths: 500 halves, 823 is an export's last step from a
/// DCT-reduced photo to its long edge.
void lanczosDownscale(benchmark::State& state)
{
    const double scale = double(state.range(0)) / 1000;
    const int width = int(kWidth * scale);
    const int height = int(kHeight * scale);
    const Image source = Image::fromTexture(screenTexture());
    const Image scaled = source.clampedToExtent().lanczosScaled(scale, 1.0).cropped({0, 0, double(width), double(height)});
    renderEach(state, scaled, width, height);
}

void mapEnlargement(benchmark::State& state)
{
    // A 256 × 160 map, clamped, scaled up tenfold and cropped to the screen, then read by a
    // kernel together with the screen image.
    const Image source = Image::fromTexture(screenTexture());
    const Image map = source.lanczosScaled(0.1, 1.0).cropped({0, 0, kWidth / 10, kHeight / 10});
    const auto small = std::make_shared<std::vector<Rgba>>(RenderContext::make({.name = "map"})->renderPixels(map, {0, 0, kWidth / 10, kHeight / 10}));
    const Image placed = Image::fromPixels(small, kWidth / 10, kHeight / 10)
                             .clampedToExtent()
                             .transformed(AffineTransform::scale(10, 10))
                             .cropped(source.extent());
    renderEach(state, applyColorKernel(Multiply{}, source.extent(), std::array<Image, 2>{source, placed}), kWidth, kHeight);
}

} // namespace

BENCHMARK(threeColorKernels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(boxBlur)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(lanczosDownscale)->Arg(500)->Arg(823)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(mapEnlargement)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
