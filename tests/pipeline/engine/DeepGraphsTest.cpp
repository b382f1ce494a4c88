// Graphs far deeper than one fused chain: the engine renders them in pieces, with the pixels of
// a chain computed in one piece.

#include "EngineTestSupport.h"

#include "pipeline/engine/ColorKernel.h"

#include <tbb/task_arena.h>

#include <future>
#include <thread>

using namespace pipeline;
using engine_test::coordinatePixel;
using engine_test::expectImage;
using engine_test::imageOf;
using engine_test::patternPixel;

namespace {

using engine_test::AddOne;

using engine_test::Difference;

struct Sum {
    Rgba operator()(const Rgba& a, const Rgba& b) const { return a + b; }
};

/// Runs `work` on a oneTBB worker thread (whose stack is smaller than the main thread's) and
/// returns what it returns.
template <class Work>
auto onAWorker(Work work)
{
    tbb::task_arena arena;
    std::promise<decltype(work())> result;
    const auto callerThread = std::this_thread::get_id();
    arena.enqueue([&] {
        EXPECT_NE(std::this_thread::get_id(), callerThread);
        result.set_value(work());
    });
    return result.get_future().get();
}

/// `image` with `count` AddOne kernels after it.
Image plusOnes(Image image, int count)
{
    for (int i = 0; i < count; ++i) {
        image = applyColorKernel(AddOne{}, image.extent(), std::array{image});
    }
    return image;
}

} // namespace

TEST(DeepGraphs, AChainThousandsOfKernelsLongRendersOnAWorker)
{
    const Image source = imageOf(300, 3, coordinatePixel);
    // Each step also reads the source, as every mask of a recipe reads the original photo.
    const std::vector<Rgba> pixels = onAWorker([&] {
        Image image = source;
        for (int i = 0; i < 20000; ++i) {
            image = applyColorKernel(Sum{}, image.extent(), std::array{plusOnes(image, 1), source});
        }
        return engine_test::render(image, {0, 0, 300, 3});
    });
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 300; ++x) {
            // Each step: r ← r + 1 + x, g ← g + y, b ← b + xy/10, a ← a + 1; only b has fractions,
            // which twenty thousand float sums round a little.
            const Rgba s = coordinatePixel(x, y);
            const Rgba expected{s.r * 20001 + 20000, s.g * 20001, s.b * 20001, 20001};
            ASSERT_TRUE(engine_test::near(pixels[static_cast<std::size_t>(y * 300 + x)], expected, expected.b * 1e-3f))
                << "at (" << x << ", " << y << ")";
        }
    }
}

TEST(DeepGraphs, ANodeCutFromAChainCoversWhatShorterPathsReadOfIt)
{
    // The 69th kernel lies at the depth where a chain is cut when read through the 100th, and
    // two steps below the top through a shift that reads one column further right.
    const Image pattern = imageOf(300, 4, patternPixel);
    const Image cut = plusOnes(pattern, 69);
    const Image k = applyColorKernel(Difference{}, pattern.extent(), std::array{plusOnes(cut, 31), cut.translated(-1, 0)});
    expectImage(k, {10, 0, 50, 4}, [](int x, int y) {
        const Rgba p = patternPixel(x, y);
        const Rgba q = patternPixel(x + 1, y);
        return Rgba{p.r + 100, p.g, p.b, p.a} - Rgba{q.r + 69, q.g, q.b, q.a};
    }, 1e-4f);
}

TEST(DeepGraphs, AGraphHundredsOfThousandsOfNodesDeepIsReleasedOnAWorker)
{
    const bool released = onAWorker([] {
        Image image = plusOnes(imageOf(2, 2, coordinatePixel), 500000);
        image = Image{};
        return image.isNull();
    });
    EXPECT_TRUE(released);
}
