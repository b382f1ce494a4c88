#pragma once

#include "core/Locked.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pipeline {

class CommandBuffer;
class CommandQueue;

/// A presented frame's pixels as the canvas draws them: 8-bit BGRA, premultiplied, Display P3
/// values, rows top first, 4 × width bytes a row. The canvas's drawables and the screen copy
/// are these.
struct FrameTexture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra;

    /// All zero (transparent black); a negative side counts as 0.
    FrameTexture(int w, int h)
        : width(std::max(w, 0)), height(std::max(h, 0)), bgra(static_cast<std::size_t>(width) * height * 4, 0)
    {
    }
    std::uint8_t* row(int y) { return bgra.data() + static_cast<std::size_t>(y) * width * 4; }
    const std::uint8_t* row(int y) const { return bgra.data() + static_cast<std::size_t>(y) * width * 4; }
};

/// A square read back from the copy: N × N pixels, 4·N bytes a row without padding, BGRA in
/// memory with premultiplied alpha (Qt's ARGB32_Premultiplied on little-endian machines),
/// Display P3, top row first. Pixels outside the copied region are transparent black.
struct ScreenSample {
    int side = 0;
    std::vector<std::uint8_t> bgra;
};

/// Keeps a copy of the last frame the canvas presented while the white-balance loupe needs it,
/// and reads small squares of it back for the loupe, without rendering anything again.
///
/// Thread contract: the state (enabled flag and copy) sits under its own lock: the render queue
/// stores copies, the main thread switches the copy on and off, anyone may sample. A sample's
/// completion always runs once, on the main queue. One per canvas renderer, owned by it.
class ScreenCopy {
public:
    using SampleCompletion = std::function<void(std::optional<ScreenSample>)>;

    /// Copies and samples run on `commandQueue` (the engine's when null).
    explicit ScreenCopy(std::shared_ptr<CommandQueue> commandQueue = nullptr);

    /// Switching off drops the copy; switching on keeps copies from the next captured frame.
    void setEnabled(bool enabled);
    bool isEnabled() const;
    /// The current copy, if any (for tests and diagnostics).
    std::shared_ptr<const FrameTexture> texture() const;

    /// Encodes on the frame's buffer, after the frame's render, a copy of the top right-hand
    /// `width` × `height` region of `drawable` (each side held to 1 … the drawable's side, the
    /// whole drawable when no size is given) and stores it as the copy when the copy is on.
    /// `frameCompletion` is added to the buffer's completion handlers.
    void capture(std::shared_ptr<const FrameTexture> drawable, std::optional<std::array<int, 2>> size,
                 CommandBuffer& frameBuffer, std::function<void(CommandBuffer&)> frameCompletion);

    /// Reads the `side` × `side` square around `point` (view coordinates, y from the bottom, in
    /// a view of `viewWidth` × `viewHeight`) and hands it to `completion` on the main queue.
    /// Nothing without a copy, with an empty view or square, or when no buffer is available.
    void sample(int side, double pointX, double pointY, double viewWidth, double viewHeight,
                SampleCompletion completion) const;

private:
    struct State {
        bool enabled = false;
        std::shared_ptr<FrameTexture> texture;
    };

    std::shared_ptr<CommandQueue> m_commandQueue;
    // Shared with encoded copies, which store their result after this object may be gone.
    std::shared_ptr<core::Locked<State>> m_state;
};

} // namespace pipeline
