// Recipes with thousands of masks or shapes: the graph they build is thousands of nodes deep, and
// rendering it must neither run out of stack (oneTBB workers have less than the main thread) nor
// differ from the short recipe it is equivalent to.

#include "GraphTestSupport.h"

#include "pipeline/graph/Pipeline.h"

#include <tbb/task_arena.h>

#include <future>
#include <thread>

using namespace pipeline;
using core::Adjustments;
using core::LocalMask;
using core::MaskComponent;
using graph_test::gradientImage;

namespace {

MaskComponent fadeAcross()
{
    MaskComponent shape;
    shape.kind = MaskComponent::Kind::linear;
    shape.start = {0.1, 0.2};
    shape.end = {0.9, 0.3};
    return shape;
}

LocalMask brighteningMask(double exposure, std::size_t shapes)
{
    LocalMask mask;
    mask.exposure = exposure;
    mask.components.assign(shapes, fadeAcross());
    return mask;
}

/// Builds the edited image, renders it and drops it, all on a oneTBB worker thread.
std::vector<Rgba> renderOnAWorker(const Image& input, const Adjustments& recipe)
{
    tbb::task_arena arena;
    std::promise<std::vector<Rgba>> rendered;
    const auto callerThread = std::this_thread::get_id();
    arena.enqueue([&] {
        EXPECT_NE(std::this_thread::get_id(), callerThread);
        Image edited = Pipeline::apply(input, recipe, std::nullopt, false, 1.0);
        std::vector<Rgba> pixels = graph_test::render(edited);
        edited = Image{};
        rendered.set_value(std::move(pixels));
    });
    return rendered.get_future().get();
}

/// Largest difference relative to the larger magnitude of each channel pair.
float maxRelativeDifference(const std::vector<Rgba>& a, const std::vector<Rgba>& b)
{
    EXPECT_EQ(a.size(), b.size());
    float worst = 0;
    const auto relative = [](float p, float q) { return std::abs(p - q) / std::max({std::abs(p), std::abs(q), 1e-6f}); };
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        worst = std::max({worst, relative(a[i].r, b[i].r), relative(a[i].g, b[i].g), relative(a[i].b, b[i].b),
                          relative(a[i].a, b[i].a)});
    }
    return worst;
}

} // namespace

TEST(LongRecipes, FiveThousandMasksRenderOnAWorkerAsOneMaskWithTheirSummedExposure)
{
    const Image input = gradientImage(40, 24);
    Adjustments many;
    many.masks.assign(5000, brighteningMask(0.0004, 1));
    Adjustments one;
    one.masks.push_back(brighteningMask(2.0, 1));
    // Each mask scales by 2^(0.0004·w): five thousand float powers and products drift by a few
    // ulps each; leaving out a tenth of the masks would change pixels by 15 %.
    const auto expected = graph_test::render(Pipeline::apply(input, one, std::nullopt, false, 1.0));
    EXPECT_LT(maxRelativeDifference(renderOnAWorker(input, many), expected), 1e-2f);
}

TEST(LongRecipes, TwentyThousandShapesRenderOnAWorkerAsTheOneShapeTheyRepeat)
{
    const Image input = gradientImage(40, 24);
    Adjustments many;
    many.masks.push_back(brighteningMask(1.0, 20000));
    Adjustments one;
    one.masks.push_back(brighteningMask(1.0, 1));
    // Adding a shape to itself is its maximum: the same coverage, bit for bit.
    EXPECT_EQ(graph_test::maxDifference(renderOnAWorker(input, many),
                                        graph_test::render(Pipeline::apply(input, one, std::nullopt, false, 1.0))),
              0.0f);
}
