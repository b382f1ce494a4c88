// Screen-sized renders through the engine: fused colour kernels, a box blur and a Lanczos
// downscale, each rendered into a half-float texture. Run from the project root.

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

void lanczosDownscale(benchmark::State& state)
{
    const Image source = Image::fromTexture(screenTexture());
    const Image half = source.clampedToExtent().lanczosScaled(0.5, 1.0).cropped({0, 0, kWidth / 2, kHeight / 2});
    renderEach(state, half, kWidth / 2, kHeight / 2);
}

} // namespace

BENCHMARK(threeColorKernels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(boxBlur)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(lanczosDownscale)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
