/*
 * Pins down when the brush raster cache draws, reuses and drops rasters. All but the two budget
 * tests work on the process-wide BrushRaster::shared(), whose dab counter only makes sense as a
 * difference around a call: zero means the raster was served without drawing. Coverage is checked
 * by rendering a single row and reading its red channel. The budget tests create their own caches,
 * so rasters left by other tests cannot affect what is evicted.
 */
#include "GraphTestSupport.h"

#include "pipeline/masks/BrushRaster.h"
#include "pipeline/masks/LocalMasks.h"

using namespace pipeline;
using core::BrushStroke;
using core::MaskComponent;

namespace {

using graph_test::brush;

// Points are x, y pairs in units of the raster's long side, as is the radius. The defaults give a
// hard, full-flow painting stroke.
BrushStroke stroke(std::vector<double> points, double radius = 0.01, double feather = 0, double flow = 100,
                   bool erase = false)
{
    return BrushStroke{std::move(points), radius, feather, flow, erase};
}

std::vector<float> coverageRow(const Image& image, int y)
{
    std::vector<float> row;
    for (const Rgba& p : RenderEngine::shared().exportContext()->renderPixels(image, {0, y, int(image.extent().width), 1}))
        row.push_back(p.r);
    return row;
}

/// Dabs the cache draws for one call.
std::uint64_t dabsFor(const MaskComponent& shape, int width, int height)
{
    // The counter runs on across tests, so only its growth during this call is returned. A shape
    // already cached gives 0.
    const std::uint64_t before = BrushRaster::shared().dabsDrawn();
    BrushRaster::shared().rasterize(shape, width, height);
    return BrushRaster::shared().dabsDrawn() - before;
}

} // namespace

TEST(BrushRaster, RefusesOtherKindsAndEmptySizes)
{
    MaskComponent radial;
    radial.kind = MaskComponent::Kind::radial;
    EXPECT_TRUE(BrushRaster::shared().rasterize(radial, 10, 10).isNull());
    EXPECT_TRUE(BrushRaster::shared().rasterize(brush({}), 0, 10).isNull());
    // A brush without strokes is still a valid mask: it gives an image, while a zero side gives a
    // null one.
    EXPECT_FALSE(BrushRaster::shared().rasterize(brush({}), 10, 10).isNull());
}

// In the last case the radius of 0.05 pixels becomes 0.5 and the spacing 0.5, so a one-pixel
// stroke has dabs at 0, 0.5 and 1: three.
TEST(BrushRaster, DabCountsFollowTheSpacing)
{
    // On a 100-pixel raster a radius of 0.04 is 4 pixels, spacing 1 pixel.
    EXPECT_EQ(dabsFor(brush({stroke({0.5, 0.5}, 0.04)}), 100, 100), 1u) << "a single point draws one dab";
    EXPECT_EQ(dabsFor(brush({stroke({0.5, 0.5, 0.51, 0.5}, 0.04)}), 100, 100), 2u)
        << "a stroke one spacing long draws two dabs";
    EXPECT_EQ(dabsFor(brush({stroke({0.5, 0.5, 0.5, 0.5, 0.51, 0.5}, 0.04)}), 100, 100), 2u)
        << "a zero-length segment draws nothing";
    // A tiny radius is raised to half a pixel and the spacing to at least half a pixel.
    EXPECT_EQ(dabsFor(brush({stroke({0.1, 0.1, 0.11, 0.1}, 0.0005)}), 100, 100), 3u);
}

TEST(BrushRaster, FullDabPaintsWithFlowAndEraseRemoves)
{
    struct Case {
        const char* name;
        double flow;
        float centre;
    };
    // The flow is turned into a byte factor: 1 / 100 × 255 = 2.55, which rounds to 3.
    for (const Case& c : {Case{"flow 100", 100, 1.0f}, Case{"flow 1 gives f = 3", 1, 3 / 255.0f}}) {
        SCOPED_TRACE(c.name);
        const Image image = BrushRaster::shared().rasterize(brush({stroke({0.5, 0.5}, 0.05, 0, c.flow)}), 100, 100);
        EXPECT_FLOAT_EQ(coverageRow(image, 50)[50], c.centre);
        EXPECT_FLOAT_EQ(coverageRow(image, 50)[10], 0.0f);
    }

    // Strokes are composited in list order. The line runs from pixel 30 to 70 and the eraser
    // covers about 45 to 55, so pixel 50 is cleared and pixel 35 is untouched.
    const Image erased = BrushRaster::shared().rasterize(
        brush({stroke({0.3, 0.5, 0.7, 0.5}, 0.05), stroke({0.5, 0.5}, 0.05, 0, 100, true)}), 100, 100);
    const auto row = coverageRow(erased, 50);
    EXPECT_FLOAT_EQ(row[50], 0.0f) << "the eraser took the middle";
    EXPECT_FLOAT_EQ(row[35], 1.0f) << "the rest of the stroke stays";
}

TEST(BrushRaster, AppendingPointsContinuesWithoutRebuilding)
{
    auto growing = brush({stroke({0.1, 0.5, 0.3, 0.5}, 0.04)});
    const std::string key = BrushRaster::key(growing, 100, 100);
    const std::uint64_t first = dabsFor(growing, 100, 100);
    // Only the points grow; the shape stays the same one, so its key does not change and the
    // cached raster can be continued.
    growing.strokes[0].points.insert(growing.strokes[0].points.end(), {0.5, 0.5});
    const std::uint64_t more = dabsFor(growing, 100, 100);
    // The continued raster replaces the shorter one instead of standing beside it.
    EXPECT_EQ(BrushRaster::shared().entryCount(key), 1u);
    // From 0.3 to 0.5 is 20 pixels at a spacing of 1, hence 20 dabs. The first stretch is as long
    // but has one more for its starting point.
    EXPECT_EQ(more, 20u) << "only the new segment's dabs";
    EXPECT_EQ(first, 21u);

    // The same raster built in one go has the same bytes.
    auto oneGo = brush(growing.strokes);
    EXPECT_EQ(coverageRow(BrushRaster::shared().rasterize(oneGo, 100, 100), 50),
              coverageRow(BrushRaster::shared().rasterize(growing, 100, 100), 50));
}

TEST(BrushRaster, UndoAndRedoAlternateBetweenTwoCachedRasters)
{
    auto shape = brush({stroke({0.2, 0.2, 0.4, 0.2}, 0.03), stroke({0.2, 0.6, 0.4, 0.6}, 0.03)});
    const std::string key = BrushRaster::key(shape, 100, 100);
    dabsFor(shape, 100, 100);
    auto undone = shape;
    undone.strokes.pop_back();
    EXPECT_GT(dabsFor(undone, 100, 100), 0u) << "the shorter list is built once";
    // Both stroke lists are filed under one key, so the longer raster survives when the shorter
    // one is built.
    EXPECT_EQ(BrushRaster::shared().entryCount(key), 2u);
    EXPECT_EQ(dabsFor(shape, 100, 100), 0u) << "redo";
    EXPECT_EQ(dabsFor(undone, 100, 100), 0u) << "undo again";
}

TEST(BrushRaster, EmptiedCacheRebuildsTheSameBytes)
{
    const auto shape = brush({stroke({0.2, 0.3, 0.8, 0.35}, 0.05, 40, 60)});
    const auto before = coverageRow(BrushRaster::shared().rasterize(shape, 120, 80), 40);
    BrushRaster::shared().removeAll();
    // The count proves that the next call really rebuilds; otherwise the comparison could be
    // reading the cached raster again.
    EXPECT_EQ(BrushRaster::shared().entryCount(BrushRaster::key(shape, 120, 80)), 0u);
    EXPECT_EQ(coverageRow(BrushRaster::shared().rasterize(shape, 120, 80), 40), before);
}

TEST(BrushRaster, RendersOfOneAspectShareOneRaster)
{
    const auto shape = brush({stroke({0.2, 0.2, 0.5, 0.3}, 0.02)});
    componentImage(shape, Rect{0, 0, 3000, 2000});
    const std::uint64_t dabs = BrushRaster::shared().dabsDrawn();
    // Both rectangles are 3:2, so they map to the same 2048 × 1365 raster (2048 × 2 / 3 = 1365.3)
    // and the second call draws nothing.
    componentImage(shape, Rect{0, 0, 600, 400});
    EXPECT_EQ(BrushRaster::shared().dabsDrawn(), dabs);
    EXPECT_EQ(BrushRaster::shared().entryCount(BrushRaster::key(shape, 2048, 1365)), 1u);
}

TEST(BrushRaster, FarAwayPointsCostNothing)
{
    // Sanitised points stay within −4…5 mask units; a segment out there has few dabs on the
    // raster's scale and none of them touch it.
    const auto shape = brush({core::BrushStroke{{4.9, 4.9, -3.9, 4.9}, 0.5, 0, 100, false}});
    // On this raster the segment runs at y = 4.9 × 64 = 313.6 with a radius of 32, so no dab comes
    // nearer than about 281, well past the last row.
    EXPECT_EQ(dabsFor(shape, 64, 64), 0u) << "the walk skips what cannot reach the raster";
    EXPECT_FLOAT_EQ(coverageRow(BrushRaster::shared().rasterize(shape, 64, 64), 0)[0], 0.0f);
}

TEST(BrushRaster, OverBudgetTheLeastRecentlyUsedRastersGo)
{
    // 10 × 10 rasters count 300 bytes each: three fit in 900.
    BrushRaster cache(900);
    std::vector<MaskComponent> shapes;
    for (int i = 0; i < 5; ++i)
        shapes.push_back(brush({stroke({0.1 * i, 0.5})}));
    // Looking up a count must not pass for a use of the raster, or these checks would themselves
    // change which one is evicted next.
    const auto held = [&](int i) { return cache.entryCount(BrushRaster::key(shapes[i], 10, 10)); };
    for (int i = 0; i < 3; ++i)
        cache.rasterize(shapes[i], 10, 10);
    cache.rasterize(shapes[0], 10, 10); // now the second is the oldest
    cache.rasterize(shapes[3], 10, 10);
    EXPECT_EQ(held(1), 0u);
    EXPECT_EQ(held(0) + held(2) + held(3), 3u);

    // By last use the order is now 2, 0, 3, so the third shape is the one to go.
    cache.rasterize(shapes[4], 10, 10);
    EXPECT_EQ(held(2), 0u) << "then the next oldest";
    EXPECT_EQ(held(0) + held(3) + held(4), 3u);

    // One raster of 300 bytes is already over this budget, yet it has to stay for the call that
    // made it.
    BrushRaster tiny(100);
    tiny.rasterize(shapes[0], 10, 10);
    EXPECT_EQ(tiny.entryCount(BrushRaster::key(shapes[0], 10, 10)), 1u) << "the raster just made always stays";
}

TEST(BrushRaster, TheCacheHoldsAHundredAndTwentyEightMebibytes)
{
    // Square rasters at the long side count 12 MiB: ten fit, the eleventh pushes out the first.
    BrushRaster cache;
    constexpr int side = BrushRaster::kLongSide;
    std::vector<MaskComponent> shapes(11, brush({stroke({0.5, 0.5})}));
    for (auto& shape : shapes) {
        // The shapes start as copies of one component. Without an id of their own they would share
        // a key and a single raster, and nothing would be pushed out.
        shape.id = core::Uuid::random();
        cache.rasterize(shape, side, side);
    }
    // Eleven rasters would need 132 MiB against a budget of 128, while ten take 120, so exactly
    // one has to go.
    EXPECT_EQ(cache.entryCount(BrushRaster::key(shapes[0], side, side)), 0u);
    for (int i = 1; i < 11; ++i)
        EXPECT_EQ(cache.entryCount(BrushRaster::key(shapes[i], side, side)), 1u) << i;
}
