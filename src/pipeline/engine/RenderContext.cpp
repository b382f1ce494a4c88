/*
 * Renders an image region into a texture, a float buffer or a callback. Each variant rejects a
 * null image, cuts the rectangle to the image's extent, supplies transparent pixels for the rest,
 * and then runs the region renderer in the context's arena. The renderer writes through a small
 * sink that maps image coordinates to the destination. Encoded renders go through the same texture
 * path later, when their command buffer runs.
 */
#include "pipeline/engine/RenderContext.h"

#include "pipeline/engine/CommandBuffer.h"
#include "pipeline/engine/CommandQueue.h"
#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/Texture.h"
#include "pipeline/engine/detail/HalfConversion.h"
#include "pipeline/engine/detail/RenderExitGate.h"
#include "pipeline/engine/detail/StoredTexture.h"
#include "pipeline/engine/detail/TileRenderer.h"
#include "platform/PixelMemory.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cstring>
#include <string>
#include <utility>

namespace pipeline {

namespace {

/// Runs `render` in `arena` while holding a pass of the engine's exit gate: throws
/// RenderTaskError instead once the process is ending.
template <class Render>
void runInArena(tbb::task_arena& arena, Render&& render)
{
    // Held until execute returns, which is after the render has finished, so the pass covers the
    // whole render and not just its start.
    const detail::RenderExitGate::Pass pass(detail::RenderExitGate::shared());
    arena.execute(std::forward<Render>(render));
}

// Shifts image coordinates by a fixed offset and converts float runs to half. With from.x = 100
// and atX = 10 the offset is -90, so image column 130 lands in texture column 40. A run changes
// nothing but its own destination pixels.
class TextureSink final : public detail::RowSink {
public:
    TextureSink(Texture& texture, const IntRect& from, int atX, int atY)
        : m_texture(texture), m_dx(atX - from.x), m_dy(atY - from.y)
    {
    }

    void put(int x, int y, int count, const Rgba* pixels) override
    {
        Half* destination = m_texture.row(y + m_dy) + static_cast<std::size_t>(x + m_dx) * 4;
        detail::floatToHalf(&pixels->r, destination, static_cast<std::size_t>(count) * 4);
    }

private:
    Texture& m_texture;
    int m_dx;
    int m_dy;
};

// Copies runs unconverted, which relies on Rgba being laid out as consecutive floats. The stride
// counts floats, not bytes or pixels: with an origin of (10, 20) and a stride of 400, pixel (12,
// 21) starts at float 400 + 8 = 408.
class FloatSink final : public detail::RowSink {
public:
    FloatSink(float* rgba, std::size_t rowStride, const IntRect& from) : m_rgba(rgba), m_rowStride(rowStride), m_from(from) {}

    void put(int x, int y, int count, const Rgba* pixels) override
    {
        float* destination = m_rgba + static_cast<std::size_t>(y - m_from.y) * m_rowStride
            + static_cast<std::size_t>(x - m_from.x) * 4;
        std::memcpy(destination, pixels, sizeof(Rgba) * static_cast<std::size_t>(count));
    }

private:
    float* m_rgba;
    std::size_t m_rowStride;
    IntRect m_from;
};

// Keeps a reference to the caller's function, not a copy, so the function has to outlive the sink;
// the sink lives only for the duration of one render call.
class ConsumerSink final : public detail::RowSink {
public:
    ConsumerSink(const RenderContext::RowConsumer& rows, const IntRect& from) : m_rows(rows), m_from(from) {}

    void put(int x, int y, int count, const Rgba* pixels) override { m_rows(x - m_from.x, y - m_from.y, count, pixels); }

private:
    const RenderContext::RowConsumer& m_rows;
    IntRect m_from;
};

tbb::task_arena::priority arenaPriority(bool lowPriority)
{
    return lowPriority ? tbb::task_arena::priority::low : tbb::task_arena::priority::normal;
}

} // namespace

// Contexts need shared ownership because startTaskToRender calls shared_from_this, which throws
// for an object that no shared_ptr owns.
std::shared_ptr<RenderContext> RenderContext::make(RenderContextOptions options, std::shared_ptr<CommandQueue> commandQueue)
{
    return std::make_shared<RenderContext>(std::move(options), std::move(commandQueue));
}

// The arena's priority is read from m_options after the parameter has been moved from, so
// m_options has to stay declared before m_arena. The 1 reserves an arena slot for an application
// thread, which lets the thread calling execute join in the work.
RenderContext::RenderContext(RenderContextOptions options, std::shared_ptr<CommandQueue> commandQueue)
    : m_options(std::move(options))
    , m_commandQueue(std::move(commandQueue))
    , m_arena(tbb::task_arena::automatic, 1, arenaPriority(m_options.lowPriority))
{
    platform::keepRenderBuffersInHeap();
}

// Used both by the immediate texture render and at encoding time, so a bad request fails before
// anything is queued. A null image throws even for an empty rectangle, while an empty rectangle
// passes at any position. Example: 100 columns at atX = 200 end at 300 and do not fit a texture
// 256 wide.
void RenderContext::checkTarget(const Image& image, const IntRect& fromRect, const Texture& texture, int atX, int atY) const
{
    if (image.isNull()) {
        throw RenderTaskError("context \"" + m_options.name + "\": nothing to render (null image)");
    }
    const IntRect target{atX, atY, fromRect.width, fromRect.height};
    if (!fromRect.isEmpty() && !IntRect{0, 0, texture.width(), texture.height()}.contains(target)) {
        using std::to_string;
        throw RenderTaskError("context \"" + m_options.name + "\": " + to_string(fromRect.width) + "×"
                              + to_string(fromRect.height) + " pixels at (" + to_string(atX) + ", " + to_string(atY)
                              + ") do not fit a " + to_string(texture.width()) + "×" + to_string(texture.height())
                              + " texture");
    }
}

void RenderContext::render(const Image& image, const IntRect& fromRect, Texture& texture, int atX, int atY) const
{
    checkTarget(image, fromRect, texture, atX, atY);
    if (fromRect.isEmpty()) {
        return;
    }
    // Pixels outside the image's extent are transparent: clear the target, render the rest.
    const IntRect inside = fromRect.intersected(image.node()->pixelExtent());
    // This clears the full target, including the part rendered afterwards, so it has to come
    // before the copy or render below.
    if (inside != fromRect) {
        const std::vector<Half> zeros(static_cast<std::size_t>(fromRect.width) * 4, Half(0));
        for (int y = 0; y < fromRect.height; ++y) {
            std::memcpy(texture.row(atY + y) + static_cast<std::size_t>(atX) * 4, zeros.data(), zeros.size() * sizeof(Half));
        }
    }
    if (const Texture* source = detail::storedTexture(*image.node())) {
        // A texture into a texture is a copy of its rows: nothing to compute or convert.
        const std::size_t bytes = static_cast<std::size_t>(inside.width) * 4 * sizeof(Half);
        // Image row y goes to texture row y - fromRect.y + atY; the source is indexed by image
        // coordinates directly. If nothing overlaps, inside is the default rectangle, the range
        // has no rows and the cleared target stands. Ranges of 64 rows or fewer are not split
        // further.
        runInArena(m_arena, [&] {
            tbb::parallel_for(tbb::blocked_range<int>(inside.y, inside.top(), 64), [&](const tbb::blocked_range<int>& rows) {
                for (int y = rows.begin(); y != rows.end(); ++y) {
                    std::memmove(texture.row(y - fromRect.y + atY) + static_cast<std::size_t>(inside.x - fromRect.x + atX) * 4,
                                source->row(y) + static_cast<std::size_t>(inside.x) * 4, bytes);
                }
            });
        });
        return;
    }
    // The sink can live on the stack and be captured by reference because runInArena returns only
    // once the render is done.
    TextureSink sink(texture, fromRect, atX, atY);
    runInArena(m_arena, [&] { detail::renderRegion(*image.node(), inside, sink); });
}

void RenderContext::render(const Image& image, const IntRect& fromRect, float* rgba, std::size_t rowStride) const
{
    if (image.isNull()) {
        throw RenderTaskError("context \"" + m_options.name + "\": nothing to render (null image)");
    }
    if (fromRect.isEmpty()) {
        return;
    }
    const IntRect inside = fromRect.intersected(image.node()->pixelExtent());
    if (inside != fromRect) {
        for (int y = 0; y < fromRect.height; ++y) {
            // Clears just the rectangle's own floats in each row; when rowStride is larger than
            // width * 4, the padding between rows is left untouched.
            std::memset(rgba + static_cast<std::size_t>(y) * rowStride, 0, sizeof(float) * 4 * static_cast<std::size_t>(fromRect.width));
        }
    }
    FloatSink sink(rgba, rowStride, fromRect);
    runInArena(m_arena, [&] { detail::renderRegion(*image.node(), inside, sink); });
}

void RenderContext::render(const Image& image, const IntRect& fromRect, const RowConsumer& rows) const
{
    if (image.isNull()) {
        throw RenderTaskError("context \"" + m_options.name + "\": nothing to render (null image)");
    }
    if (fromRect.isEmpty()) {
        return;
    }
    const IntRect inside = fromRect.intersected(image.node()->pixelExtent());
    // The consumer must get each pixel once, so the outside cannot be cleared and then overwritten
    // as in the other variants. Only the strips around the inside are sent, from the calling
    // thread and before rendering starts.
    if (inside != fromRect) {
        const std::vector<Rgba> clear(static_cast<std::size_t>(fromRect.width), Rgba{0, 0, 0, 0});
        for (int y = 0; y < fromRect.height; ++y) {
            // Also covers an image that misses the rectangle entirely: inside then has y and
            // height 0, so every row matches and goes out as one transparent run.
            if (y + fromRect.y < inside.y || y + fromRect.y >= inside.y + inside.height) {
                rows(0, y, fromRect.width, clear.data());
                continue;
            }
            if (inside.x > fromRect.x)
                rows(0, y, inside.x - fromRect.x, clear.data());
            // Example: fromRect starts at -10 and is 100 wide, inside starts at 0 and is 50 wide.
            // The left run has 10 pixels at column 0, the right one 40 at column 60.
            const int right = fromRect.x + fromRect.width - (inside.x + inside.width);
            if (right > 0)
                rows(inside.x + inside.width - fromRect.x, y, right, clear.data());
        }
    }
    if (inside.isEmpty()) {
        return;
    }
    ConsumerSink sink(rows, fromRect);
    runInArena(m_arena, [&] { detail::renderRegion(*image.node(), inside, sink); });
}

std::vector<Rgba> RenderContext::renderPixels(const Image& image, const IntRect& fromRect) const
{
    std::vector<Rgba> pixels(static_cast<std::size_t>(fromRect.pixelCount()));
    // Rows are packed without padding. The max keeps a negative width from turning into a huge
    // unsigned stride.
    render(image, fromRect, &pixels.data()->r, static_cast<std::size_t>(std::max(0, fromRect.width)) * 4);
    return pixels;
}

void RenderContext::startTaskToRender(const Image& image, const IntRect& fromRect, const std::shared_ptr<Texture>& texture,
                                      int atX, int atY, CommandBuffer& buffer) const
{
    if (!texture) {
        throw RenderTaskError("context \"" + m_options.name + "\": no destination texture");
    }
    // Checked now so that the caller gets the error while encoding; render checks again when the
    // step runs.
    checkTarget(image, fromRect, *texture, atX, atY);
    // The step holds what it renders, so callers may drop their references after encoding.
    buffer.encode([self = shared_from_this(), image, fromRect, texture, atX, atY] {
        // Read when the buffer runs, not when it is encoded, so switching the flag also affects
        // steps already encoded.
        if (self->m_tasksFail)
            throw RenderTaskError("context \"" + self->m_options.name + "\": injected failure");
        self->render(image, fromRect, *texture, atX, atY);
    });
}

void RenderContext::clearCaches()
{
    ++m_cacheClears;
}

} // namespace pipeline
