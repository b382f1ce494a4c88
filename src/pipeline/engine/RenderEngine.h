#pragma once

#include "pipeline/engine/Image.h"
#include "pipeline/engine/Rect.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pipeline {

class CommandBuffer;
class CommandQueue;
class Event;
class RenderContext;
class Texture;

/// What every render of the program shares: the engine's command queue, the display event that
/// orders the canvas's work, the "display" context (bound to that queue, for the canvas) and
/// the "export" context (low priority, bound to no queue: exports, thumbnails, quick previews,
/// analyses), and the count of batch renders using the export context.
///
/// Thread safety: `shared()` makes the one engine on first use, safely from any thread; it is
/// never destroyed. Its members never change afterwards and may be used from any thread. The
/// batch count is guarded by its own mutex.
class RenderEngine {
public:
    static RenderEngine& shared();

    const std::shared_ptr<CommandQueue>& commandQueue() const { return m_commandQueue; }
    const std::shared_ptr<Event>& displayEvent() const { return m_displayEvent; }
    /// The "display" context.
    const std::shared_ptr<RenderContext>& context() const { return m_context; }
    const std::shared_ptr<RenderContext>& exportContext() const { return m_exportContext; }

    /// Export runs, quick previews and thumbnail renders bracket each render with the export
    /// context in beginBatch … endBatch (on failure too). The export context's caches are cleared
    /// when the last overlapping batch ends, inside the lock, so a batch beginning at that moment
    /// waits for the clearing.
    void beginBatch();
    void endBatch();
    std::int64_t batchUsers() const;

    /// Encodes one render of `image` over (0, 0, texture width, texture height) into the whole
    /// texture on `buffer`, with `context` or, when null, the display context. Only encodes: the
    /// caller commits. Throws RenderTaskError when the render cannot be started.
    static void encodeRender(const Image& image, const std::shared_ptr<Texture>& texture, CommandBuffer& buffer,
                             const RenderContext* context = nullptr);

private:
    RenderEngine();

    std::shared_ptr<CommandQueue> m_commandQueue;
    std::shared_ptr<Event> m_displayEvent;
    std::shared_ptr<RenderContext> m_context;
    std::shared_ptr<RenderContext> m_exportContext;

    mutable std::mutex m_batchLock; // guards m_batchUsers
    std::int64_t m_batchUsers = 0;
};

/// A new "session" context bound to `queue`, for a photo session, a RAW linear cache, a RAW
/// preview or the histogram worker. Never fails.
std::shared_ptr<RenderContext> makeSessionContext(std::shared_ptr<CommandQueue> queue, bool cacheIntermediates,
                                                  bool lowPriority);

/// Rows per command buffer of a banded render: bounds the work (and, on a GPU, the memory) one
/// buffer holds for a very large image.
constexpr int kRenderBandRows = 512;

/// The row bands `renderIntoTexture` renders a texture of this size in: ceil(height / 512)
/// bands of full width when banded, one band when not, none when the height is 0.
std::vector<IntRect> renderBands(int width, int height, bool banded);

/// Renders `image` (origin at (0, 0)) into `texture`, row y of the image into row y of the
/// texture: each band on a new command buffer of `queue`, committed without waiting. Whoever
/// needs the pixels orders later work on `queue` or waits for a buffer committed after these.
/// Throws core::ExportException(renderFailed) when the queue gives no command buffer, and
/// RenderTaskError when a band cannot be started; bands already committed stay committed.
void renderIntoTexture(const Image& image, const std::shared_ptr<Texture>& texture, CommandQueue& queue,
                       const RenderContext& context, bool banded);

/// Textures made from a whole image are at most this many pixels a side.
constexpr int kMaxTextureSide = 16384;

/// A kept texture and an image over it.
struct WorkingTexture {
    std::shared_ptr<Texture> texture;
    Image image;
};

/// A working-format texture of max(1, ⌊width⌋) × max(1, ⌊height⌋) pixels and an image over it
/// cropped to `rect`; nothing when the rectangle is not finite, a side exceeds kMaxTextureSide
/// or the memory cannot be had. Its pixels start unset: it is a render target, and
/// `RenderEngine::encodeRender` writes every pixel of its target. (Zeroing a session's 30 MB
/// base first cost a drag its first frame.)
std::optional<WorkingTexture> makeWorkingTexture(const Rect& rect);

} // namespace pipeline
