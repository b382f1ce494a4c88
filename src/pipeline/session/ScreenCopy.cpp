/*
 * Keeps a CPU copy of a recent frame's pixels and answers requests for a small square around a
 * point in it. capture encodes the copying on the frame's own command buffer and stores the
 * texture in the locked state; sample takes that texture, cuts out the square on a buffer of
 * m_commandQueue and answers on the main queue. Disabling drops the kept texture, after which
 * samples answer nothing.
 */
#include "pipeline/session/ScreenCopy.h"

#include "pipeline/engine/CommandBuffer.h"
#include "pipeline/engine/CommandQueue.h"
#include "pipeline/engine/RenderEngine.h"
#include "platform/MainQueue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pipeline {
namespace {

/// A region of whole pixels, rows counted from the top.
struct PixelRegion {
    int x = 0, y = 0, width = 0, height = 0;
};

// Copies row by row at 4 bytes a pixel and checks no bounds, so callers must clip the region to
// both textures first.
void copyRegion(const FrameTexture& from, const PixelRegion& region, FrameTexture& to, int toX, int toY)
{
    const std::size_t bytes = static_cast<std::size_t>(region.width) * 4;
    for (int row = 0; row < region.height; ++row) {
        std::memcpy(to.row(toY + row) + static_cast<std::size_t>(toX) * 4,
                    from.row(region.y + row) + static_cast<std::size_t>(region.x) * 4, bytes);
    }
}

} // namespace

ScreenCopy::ScreenCopy(std::shared_ptr<CommandQueue> commandQueue)
    : m_commandQueue(commandQueue ? std::move(commandQueue) : RenderEngine::shared().commandQueue()),
      m_state(std::make_shared<core::Locked<State>>(State{}))
{
}

void ScreenCopy::setEnabled(bool enabled)
{
    // Declared outside the lock, so this reference is released after the lock is.
    std::shared_ptr<FrameTexture> dropped;
    m_state->withLock([&](State& state) {
        state.enabled = enabled;
        if (!enabled)
            dropped = std::move(state.texture);
    });
}

bool ScreenCopy::isEnabled() const
{
    return m_state->withLock([](const State& state) { return state.enabled; });
}

std::shared_ptr<const FrameTexture> ScreenCopy::texture() const
{
    return m_state->withLock([](const State& state) { return state.texture; });
}

void ScreenCopy::capture(std::shared_ptr<const FrameTexture> drawable, std::optional<std::array<int, 2>> size,
                         CommandBuffer& frameBuffer, std::function<void(CommandBuffer&)> frameCompletion)
{
    if (drawable && drawable->width > 0 && drawable->height > 0) {
        const int width = std::clamp(size ? (*size)[0] : drawable->width, 1, drawable->width);
        const int height = std::clamp(size ? (*size)[1] : drawable->height, 1, drawable->height);
        // The state and this local each hold one reference, so a count above 2 means another
        // holder, such as a running sample.
        auto copy = m_state->withLock([](const State& state) { return state.texture; });
        // A copy a sample still reads from is never written again: CPU memory, unlike a GPU
        // blit's ordering, gives no such guarantee.
        if (!copy || copy->width != width || copy->height != height || copy.use_count() > 2)
            copy = std::make_shared<FrameTexture>(width, height);
        // A size smaller than the drawable takes its top right corner: 1500 of 2000 columns start
        // at column 500.
        frameBuffer.encode([drawable, copy, width, height] {
            copyRegion(*drawable, {drawable->width - width, 0, width, height}, *copy, 0, 0);
        });
        // enabled is read under the lock, so a capture racing with setEnabled(false) cannot bring
        // the texture back.
        m_state->withLock([&](State& state) {
            if (state.enabled)
                state.texture = copy;
        });
    }
    if (frameCompletion)
        frameBuffer.addCompletedHandler(std::move(frameCompletion));
}

void ScreenCopy::sample(int side, double pointX, double pointY, double viewWidth, double viewHeight,
                        SampleCompletion completion) const
{
    auto answerNothing = [&completion] { platform::mainQueue().async([completion] { completion(std::nullopt); }); };
    const auto copy = texture();
    if (!copy || side < 1 || !(viewWidth > 0) || !(viewHeight > 0) || !std::isfinite(pointX)
        || !std::isfinite(pointY)) {
        return answerNothing();
    }
    const int cx = static_cast<int>(std::floor(copy->width * pointX / viewWidth));
    // Points count from the bottom and rows from the top: in a 1000-row copy of a 500-high view,
    // pointY 100 gives row 1000 - 1 - 200 = 799.
    const int cy = copy->height - 1 - static_cast<int>(std::floor(copy->height * pointY / viewHeight));
    const int x0 = cx - side / 2;
    const int y0 = cy - side / 2;
    const int sx = std::max(x0, 0);
    const int sy = std::max(y0, 0);
    // Near an edge the square is clipped: side 5 around column 1 starts at -1, so 4 columns are
    // copied, into the square from column 1 on. A point too far outside leaves less than one
    // column or row and answers nothing.
    const PixelRegion region{sx, sy, std::min(copy->width, x0 + side) - sx, std::min(copy->height, y0 + side) - sy};
    const auto buffer = m_commandQueue->commandBuffer();
    if (region.width < 1 || region.height < 1 || !buffer)
        return answerNothing();
    auto square = std::make_shared<FrameTexture>(side, side);
    buffer->encode([copy, square, region, x0, y0] { copyRegion(*copy, region, *square, region.x - x0, region.y - y0); });
    buffer->addCompletedHandler([square, completion](CommandBuffer& done) {
        std::optional<ScreenSample> sample;
        // A failed buffer still answers, with an empty sample, so the caller is not left waiting.
        if (done.status() == CommandBuffer::Status::completed && done.error().empty())
            sample = ScreenSample{square->width, std::move(square->bgra)};
        platform::mainQueue().async([completion, sample = std::move(sample)] { completion(sample); });
    });
    buffer->commit();
}

} // namespace pipeline
