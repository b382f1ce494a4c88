// The shared engine, banded renders into textures, batches and working textures.

#include "EngineTestSupport.h"

#include "core/ExportError.h"
#include "pipeline/engine/ColorKernel.h"
#include "pipeline/engine/CommandBuffer.h"
#include "pipeline/engine/CommandQueue.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/engine/Texture.h"

#include <algorithm>
#include <mutex>

using namespace pipeline;

namespace {

// Red carries the column and green the row over 1024, so a pixel tells which place it was computed
// for: the centre (2.5, 512.5) gives red 2 and green 0.5.
struct RowCode {
    Rgba operator()(Vec2 p) const { return {p.x - 0.5f, (p.y - 0.5f) / 1024.0f, 0.25f, 1.0f}; }
};

Image rowCoded(int width, int height)
{
    return applyGenerator(RowCode{}, {0, 0, double(width), double(height)});
}

} // namespace

TEST(RenderEngine, SharedEngineHasTheDesignsContexts)
{
    RenderEngine& engine = RenderEngine::shared();
    // Two calls must return the very same object, so the addresses are compared rather than the
    // contents.
    EXPECT_EQ(&engine, &RenderEngine::shared());
    EXPECT_EQ(engine.context()->options().name, "display");
    EXPECT_FALSE(engine.context()->options().lowPriority);
    EXPECT_EQ(engine.context()->commandQueue(), engine.commandQueue());
    EXPECT_EQ(engine.exportContext()->options().name, "export");
    EXPECT_TRUE(engine.exportContext()->options().lowPriority);
    // Unlike the display context, the export context is bound to no queue; the render tests below
    // hand their queue over separately.
    EXPECT_EQ(engine.exportContext()->commandQueue(), nullptr);
    const auto queue = CommandQueue::make("vellomarine.test-session");
    const auto session = makeSessionContext(queue, true, true);
    EXPECT_EQ(session->options().name, "session");
    EXPECT_TRUE(session->options().cacheIntermediates);
    // A session context keeps the queue it was given instead of taking the engine's own.
    EXPECT_EQ(session->commandQueue(), queue);
    EXPECT_EQ(session->workingColorSpace(), ColorSpace::extendedLinearSRGB);
}

TEST(RenderIntoTexture, BandsOf512RowsWhenBandedOneOtherwiseNoneForZeroRows)
{
    // The last band takes what is left over: 1000 − 512 = 488 rows, starting at row 512.
    EXPECT_EQ(renderBands(7, 1000, true), (std::vector<IntRect>{{0, 0, 7, 512}, {0, 512, 7, 488}}));
    EXPECT_EQ(renderBands(7, 1000, false), (std::vector<IntRect>{{0, 0, 7, 1000}}));
    // A height that is an exact multiple of 512 must not gain an empty third band.
    EXPECT_EQ(renderBands(7, 1024, true).size(), 2u);
    EXPECT_TRUE(renderBands(7, 0, true).empty());
}

TEST(RenderIntoTexture, EveryRowLandsInItsRowWithOneBufferPerBand)
{
    struct Case {
        const char* name;
        bool banded;
        std::uint64_t buffers;
    };
    for (const Case c : {Case{"banded", true, 2}, Case{"whole", false, 1}}) {
        SCOPED_TRACE(c.name);
        const auto queue = CommandQueue::make("vellomarine.test-render");
        const auto texture = Texture::make(3, 1000);
        renderIntoTexture(rowCoded(3, 1000), texture, *queue, *RenderEngine::shared().exportContext(), c.banded);
        // The count has to be read before the fence is made, because the fence is itself a command
        // buffer of this queue and would add one.
        EXPECT_EQ(queue->commandBuffersMade(), c.buffers);
        // The texture is read only after this empty buffer completes. It is committed after the
        // render's buffers, so waiting for it covers them as long as the queue finishes its work
        // in order.
        auto fence = queue->commandBuffer();
        fence->commit();
        fence->waitUntilCompleted();
        // Rows 511 and 512 lie on either side of the seam between the bands, while 0 and 999 are
        // the ends of the texture. A band drawn with the wrong offset shows up at 512.
        for (const int y : {0, 511, 512, 999}) {
            EXPECT_TRUE(engine_test::near(texture->pixel(2, y), RowCode{}({2.5f, y + 0.5f}), 1e-3f)) << "row " << y;
        }
    }
}

TEST(RenderIntoTexture, ZeroRowTextureRendersNothing)
{
    const auto queue = CommandQueue::make("vellomarine.test-render");
    const auto texture = Texture::make(5, 0);
    EXPECT_NO_THROW(renderIntoTexture(rowCoded(5, 0), texture, *queue, *RenderEngine::shared().context(), true));
    // No rows means no bands, and with one buffer per band the queue is never asked for any.
    EXPECT_EQ(queue->commandBuffersMade(), 0u);
}

TEST(RenderIntoTexture, FailuresToStartAreReported)
{
    const auto queue = CommandQueue::make("vellomarine.test-render");
    const auto texture = Texture::make(4, 4);
    // A queue that has been shut down gives out no command buffer, so the render fails before it
    // can draw anything.
    queue->shutDown();
    try {
        renderIntoTexture(rowCoded(4, 4), texture, *queue, *RenderEngine::shared().context(), true);
        // Without this line a render that returned normally would skip the catch block and the
        // test would pass.
        FAIL() << "no command buffer must fail";
    } catch (const core::ExportException& error) {
        EXPECT_EQ(error.error(), core::ExportError::renderFailed);
    }
    // The second failure needs a queue that still works, so that the default-made image is what
    // stops the render. It surfaces as RenderTaskError, not as the export error above.
    const auto open = CommandQueue::make("vellomarine.test-render");
    EXPECT_THROW(renderIntoTexture(Image(), texture, *open, *RenderEngine::shared().context(), false), RenderTaskError);
}

TEST(RenderEngine, EncodeRenderFillsTheWholeTextureOnlyWhenCommitted)
{
    const auto queue = CommandQueue::make("vellomarine.test-render");
    const auto texture = Texture::make(4, 3);
    auto buffer = queue->commandBuffer();
    // Encoding only records the work in the buffer. The blue value of 2 also checks that values
    // above one reach the texture unclamped.
    RenderEngine::encodeRender(Image::constant({0.5f, 0.25f, 2.0f, 1.0f}), texture, *buffer, nullptr);
    // Reading here is race-free because nothing has been committed yet; the texture still holds
    // its initial zero pixels.
    EXPECT_EQ(texture->pixel(3, 2), Rgba{});
    buffer->commit();
    buffer->waitUntilCompleted();
    EXPECT_EQ(texture->pixel(0, 0), (Rgba{0.5f, 0.25f, 2.0f, 1.0f}));
    EXPECT_EQ(texture->pixel(3, 2), (Rgba{0.5f, 0.25f, 2.0f, 1.0f}));
}

TEST(RenderContext, PixelsOutsideTheExtentAreTransparentAndTheTargetMustFit)
{
    Texture texture(4, 2);
    // The nines make sure the transparent pixel below was really written and is not just the
    // texture's initial state.
    texture.setPixel(0, 0, {9, 9, 9, 9});
    const Image small = Image::constant({1, 1, 1, 1}).cropped({2, 0, 2, 2});
    engine_test::testContext().render(small, {0, 0, 4, 2}, texture, 0, 0);
    EXPECT_EQ(texture.pixel(0, 0), Rgba{});
    EXPECT_EQ(texture.pixel(3, 1), (Rgba{1, 1, 1, 1}));
    // Four columns starting at column 1 would need a fifth column in a texture that has four, so
    // the render must throw rather than clip.
    EXPECT_THROW(engine_test::testContext().render(small, {0, 0, 4, 2}, texture, 1, 0), RenderTaskError);
}

/// An image straight over a texture is copied row by row: the pixels land where the render of
/// any other image would put them, and the part outside the source stays transparent.
TEST(RenderContext, ATextureRenderedIntoATextureLandsAsAnyImageWould)
{
    auto source = std::make_shared<Texture>(5, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            source->setPixel(x, y, {float(x), float(y), 0.5f, 1});
    Texture target(6, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            target.setPixel(x, y, {9, 9, 9, 9});
    // Source pixel (3, 1) lands on target (1, 0), so target (x, y) shows source (x + 2, y + 1).
    // Target (2, 2) therefore reads source (4, 3), the last pixel of the 5 × 4 source.
    engine_test::testContext().render(Image::fromTexture(source), {3, 1, 3, 4}, target, 1, 0);
    EXPECT_EQ(target.pixel(1, 0), (Rgba{3, 1, 0.5f, 1}));
    EXPECT_EQ(target.pixel(2, 2), (Rgba{4, 3, 0.5f, 1}));
    EXPECT_EQ(target.pixel(3, 1), Rgba{}) << "column 5 lies outside the source";
    EXPECT_EQ(target.pixel(1, 3), Rgba{}) << "row 4 lies outside the source";
    EXPECT_EQ(target.pixel(0, 0), (Rgba{9, 9, 9, 9})) << "outside the rectangle nothing is written";
}

/// Runs handed to a consumer cover every pixel of the rectangle once, at the rectangle's own
/// coordinates, with the float render's values; around a smaller image they are transparent.
TEST(RenderContext, ConsumedRowsMatchTheFloatRenderAndCoverTheRectangleOnce)
{
    const Image pattern = engine_test::imageOf(700, 300, engine_test::patternPixel).cropped({5, 3, 690, 290});
    // The first rectangle lies wholly inside the cropped image. The second sticks out on all four
    // sides, so its runs must include transparent pixels.
    for (const IntRect rect : {IntRect{10, 20, 600, 270}, IntRect{0, 0, 700, 300}}) {
        const std::vector<Rgba> expected = engine_test::render(pattern, rect);
        // Minus one marks pixels the consumer was never given; a transparent zero could not be
        // told from a correct result.
        std::vector<Rgba> consumed(expected.size(), Rgba{-1, -1, -1, -1});
        std::vector<int> visits(expected.size(), 0);
        std::mutex lock;
        engine_test::testContext().render(pattern, rect, [&](int x, int y, int count, const Rgba* pixels) {
            // Both vectors are shared by all calls of the consumer, so the lock keeps them whole
            // if runs arrive from several threads.
            std::lock_guard guard(lock);
            for (int i = 0; i < count; ++i) {
                // x and y count from the rectangle's corner, not the image's origin, so rect.x and
                // rect.y are not subtracted.
                const auto at = static_cast<std::size_t>(y * rect.width + x + i);
                consumed[at] = pixels[i];
                ++visits[at];
            }
        });
        EXPECT_EQ(consumed, expected);
        // A pixel delivered twice with the same value would pass the comparison above, so each
        // visit count must be exactly one.
        EXPECT_EQ(std::count(visits.begin(), visits.end(), 1), static_cast<long>(visits.size()));
    }
}

TEST(RenderEngine, OnlyTheLastOverlappingBatchClearsTheExportCaches)
{
    RenderEngine& engine = RenderEngine::shared();
    // The engine is shared by the whole process and earlier work may have cleared the caches, so
    // only the change in the count is checked.
    const std::uint64_t before = engine.exportContext()->cacheClearCount();
    engine.beginBatch();
    engine.beginBatch();
    engine.endBatch();
    EXPECT_EQ(engine.exportContext()->cacheClearCount(), before);
    // The expected number holds only if no other batch is open when the test starts; every
    // beginBatch needs its endBatch.
    EXPECT_EQ(engine.batchUsers(), 1);
    engine.endBatch();
    EXPECT_EQ(engine.exportContext()->cacheClearCount(), before + 1);
    EXPECT_EQ(engine.batchUsers(), 0);
}

TEST(MakeWorkingTexture, WholePartOfTheSidesAtLeastOne)
{
    const auto made = makeWorkingTexture({0, 0, 10.7, 0.4});
    ASSERT_TRUE(made);
    // 10.7 is cut to 10, while 0.4 would be cut to 0 and is raised to 1.
    EXPECT_EQ(made->texture->width(), 10);
    EXPECT_EQ(made->texture->height(), 1);
    // The image keeps the requested height of 0.4 although its texture is one row high, so its
    // extent can be smaller than the texture.
    EXPECT_EQ(made->image.extent(), (Rect{0, 0, 10, 0.4}));
    // Sides that are too long or not a number give an empty result instead of an exception, so
    // callers must test it before use.
    EXPECT_FALSE(makeWorkingTexture({0, 0, 20000, 10}));
    EXPECT_FALSE(makeWorkingTexture({0, 0, std::nan(""), 10}));
}
