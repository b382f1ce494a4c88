/*
 * Sets up the process-wide display and export contexts and offers helpers that send renders to
 * command buffers. Batch users are counted under a lock, and the last one to leave clears the
 * export context's caches. Whole-texture renders can be cut into bands with a command buffer each.
 */
#include "pipeline/engine/RenderEngine.h"

#include "core/ExportError.h"
#include "pipeline/engine/CommandBuffer.h"
#include "pipeline/engine/CommandQueue.h"
#include "pipeline/engine/Event.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/Texture.h"

#include <cassert>
#include <cmath>
#include <new>

namespace pipeline {

// The display context is built from m_commandQueue, so the queue has to be initialised first. The
// export context is given no queue, and its commandQueue() is null.
RenderEngine::RenderEngine()
    : m_commandQueue(CommandQueue::make("vellomarine.gpu", platform::QualityOfService::userInteractive))
    , m_displayEvent(Event::make())
    , m_context(RenderContext::make({.name = "display", .cacheIntermediates = false, .lowPriority = false}, m_commandQueue))
    , m_exportContext(RenderContext::make({.name = "export", .cacheIntermediates = false, .lowPriority = true}))
{
}

RenderEngine& RenderEngine::shared()
{
    // Never destroyed: renders may still be running on other threads when the process exits.
    static RenderEngine* const engine = new RenderEngine();
    return *engine;
}

void RenderEngine::beginBatch()
{
    std::lock_guard lock(m_batchLock);
    ++m_batchUsers;
}

// Pairs with beginBatch. With two users the first call only lowers the count to 1; the second
// reaches 0 and clears. Where assert is disabled, an unmatched call returns without driving the
// count below zero.
void RenderEngine::endBatch()
{
    std::lock_guard lock(m_batchLock);
    assert(m_batchUsers > 0 && "endBatch without beginBatch");
    if (m_batchUsers <= 0) {
        return;
    }
    if (--m_batchUsers == 0) {
        m_exportContext->clearCaches();
    }
}

std::int64_t RenderEngine::batchUsers() const
{
    std::lock_guard lock(m_batchLock);
    return m_batchUsers;
}

// Only encodes; committing the buffer is left to the caller. Without a context the shared engine's
// own is used. A missing texture gives an empty rectangle here and is then rejected by
// startTaskToRender.
void RenderEngine::encodeRender(const Image& image, const std::shared_ptr<Texture>& texture, CommandBuffer& buffer,
                                const RenderContext* context)
{
    const RenderContext& chosen = context != nullptr ? *context : *shared().context();
    const IntRect whole{0, 0, texture ? texture->width() : 0, texture ? texture->height() : 0};
    chosen.startTaskToRender(image, whole, texture, 0, 0, buffer);
}

std::shared_ptr<RenderContext> makeSessionContext(std::shared_ptr<CommandQueue> queue, bool cacheIntermediates,
                                                  bool lowPriority)
{
    return RenderContext::make({.name = "session", .cacheIntermediates = cacheIntermediates, .lowPriority = lowPriority},
                               std::move(queue));
}

// Bands run from row 0 upwards without gaps or overlap, and the last one takes the remaining rows.
// Unbanded, the first pass covers the full height and ends the loop; a height of 0 gives no bands.
std::vector<IntRect> renderBands(int width, int height, bool banded)
{
    std::vector<IntRect> bands;
    for (int y = 0; y < height;) {
        const int rows = banded ? std::min(height - y, kRenderBandRows) : height;
        bands.push_back({0, y, width, rows});
        y += rows;
    }
    return bands;
}

void renderIntoTexture(const Image& image, const std::shared_ptr<Texture>& texture, CommandQueue& queue,
                       const RenderContext& context, bool banded)
{
    const int height = texture ? texture->height() : 0;
    const int width = texture ? texture->width() : 0;
    // Each band is both the source region and the target position, so the pieces join up. Bands
    // are committed one by one: if a later one throws, the earlier ones have already been
    // committed. A null texture gives no bands, so nothing is encoded or thrown.
    for (const IntRect& band : renderBands(width, height, banded)) {
        const std::shared_ptr<CommandBuffer> buffer = queue.commandBuffer();
        if (!buffer) {
            throw core::ExportException(core::ExportError::renderFailed);
        }
        context.startTaskToRender(image, band, texture, band.x, band.y, *buffer);
        buffer->commit();
    }
}

std::optional<WorkingTexture> makeWorkingTexture(const Rect& rect)
{
    // Must precede the casts below, since converting NaN, infinity or an oversized double to int
    // is undefined.
    if (!std::isfinite(rect.width) || !std::isfinite(rect.height) || rect.width > kMaxTextureSide
        || rect.height > kMaxTextureSide) {
        return std::nullopt;
    }
    // Rounds down but keeps at least one pixel: 100.7 becomes 100 and 0.4 becomes 1.
    const int width = std::max(1, static_cast<int>(std::floor(rect.width)));
    const int height = std::max(1, static_cast<int>(std::floor(rect.height)));
    try {
        auto texture = Texture::makeUninitialized(width, height);
        Image image = Image::fromTexture(texture).cropped(rect);
        return WorkingTexture{std::move(texture), std::move(image)};
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported like an unusable size; other exceptions pass through
        // to the caller.
        return std::nullopt;
    }
}

} // namespace pipeline
