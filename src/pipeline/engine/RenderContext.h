#pragma once

#include "pipeline/engine/ColorSpaces.h"
#include "pipeline/engine/Image.h"
#include "pipeline/engine/Rect.h"

#include <tbb/task_arena.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace pipeline {

class CommandBuffer;
class CommandQueue;
class Texture;

/// A render that could not be started: a null image, or a destination that the rectangle does
/// not fit. The engine's stand-in for the platform's render error; `what()` says which.
class RenderTaskError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// How a context is set up. Every context works in extended linear sRGB with half-float storage
/// in kept textures and float arithmetic (see `workingColorSpace`).
struct RenderContextOptions {
    std::string name;
    /// Callers may ask for it; the engine keeps no intermediates between renders yet.
    bool cacheIntermediates = false;
    /// Renders run in a low-priority task arena, so they yield the cores to the canvas.
    bool lowPriority = false;
};

/// Renders images: splits the requested rectangle into tiles and runs them with oneTBB in the
/// context's own task arena (low priority for the "export" context and for session contexts that
/// ask for it). Renders either run now on the calling thread (`render`) or are encoded into a
/// command buffer and run when the buffer runs (`startTaskToRender`).
///
/// Thread safety: immutable after construction apart from the cache-clear counter; any number
/// of threads may render through one context at once. Owned by `shared_ptr`: the engine's two
/// contexts live for the process, session contexts as long as their owner keeps them. A context
/// bound to a command queue keeps the queue; renders never wait on it.
class RenderContext : public std::enable_shared_from_this<RenderContext> {
public:
    static std::shared_ptr<RenderContext> make(RenderContextOptions options,
                                               std::shared_ptr<CommandQueue> commandQueue = nullptr);
    RenderContext(RenderContextOptions options, std::shared_ptr<CommandQueue> commandQueue);

    const RenderContextOptions& options() const { return m_options; }
    ColorSpace workingColorSpace() const { return ColorSpace::extendedLinearSRGB; }
    /// The queue the context was bound to, or null for a context bound only to the engine.
    const std::shared_ptr<CommandQueue>& commandQueue() const { return m_commandQueue; }

    /// Renders `fromRect` of `image` into `texture` with its lower-left corner at (atX, atY),
    /// now. Throws RenderTaskError when the image is null or the rectangle, placed there, does
    /// not fit in the texture. An empty rectangle renders nothing.
    void render(const Image& image, const IntRect& fromRect, Texture& texture, int atX, int atY) const;
    /// Renders `fromRect` as 32-bit float RGBA, as computed (no colour conversion), into `rgba`:
    /// row 0 = the rectangle's bottom row, `rowStride` floats from one row to the next.
    void render(const Image& image, const IntRect& fromRect, float* rgba, std::size_t rowStride) const;
    /// Takes finished runs of `count` float pixels (premultiplied, as computed) starting at
    /// (x, y) of the rectangle, relative to its lower-left corner; called from several threads
    /// at once, each pixel exactly once.
    using RowConsumer = std::function<void(int x, int y, int count, const Rgba* pixels)>;
    /// Renders `fromRect` into `rows` as tiles finish, so that a caller converting the pixels
    /// does it while they are still in cache instead of after a whole-frame buffer. Pixels
    /// outside the image's extent come as transparent runs. Throws where `render` would.
    void render(const Image& image, const IntRect& fromRect, const RowConsumer& rows) const;
    /// `fromRect` as float pixels, row 0 at the bottom.
    std::vector<Rgba> renderPixels(const Image& image, const IntRect& fromRect) const;

    /// Encodes a render of `fromRect` into `texture` at (atX, atY) into `buffer`; it runs when
    /// the buffer runs. Throws RenderTaskError, at once, where `render` would.
    void startTaskToRender(const Image& image, const IntRect& fromRect, const std::shared_ptr<Texture>& texture,
                           int atX, int atY, CommandBuffer& buffer) const;

    /// Releases the context's caches. The engine caches nothing between renders, so this only
    /// counts the calls (which batch bookkeeping relies on and tests observe).
    void clearCaches();
    std::uint64_t cacheClearCount() const { return m_cacheClears.load(); }
    /// Fault injection for tests: while on, every render encoded through this context throws
    /// when its buffer runs, as a render that runs out of memory would. Nothing else sets it.
    void setTasksFailForTesting(bool fail) { m_tasksFail = fail; }

private:
    void checkTarget(const Image& image, const IntRect& fromRect, const Texture& texture, int atX, int atY) const;

    RenderContextOptions m_options;
    std::shared_ptr<CommandQueue> m_commandQueue;
    mutable tbb::task_arena m_arena;
    std::atomic<std::uint64_t> m_cacheClears{0};
    std::atomic<bool> m_tasksFail{false};
};

} // namespace pipeline
