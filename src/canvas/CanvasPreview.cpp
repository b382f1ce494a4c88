// The quick preview of a newly shown photo: decoded on the canvas's preview queue and shown
// until the photo's session (or its edited thumbnail) arrives.

#include "canvas/Canvas.h"

#include "canvas/QuickPreview.h"
#include "platform/DispatchQueue.h"
#include "platform/MainQueue.h"

namespace canvas {

void Canvas::schedulePreview(const core::Photo& photo, const core::Adjustments& edit, std::uint64_t generation)
{
    auto load = [inputs = m_inputs, frames = std::weak_ptr(m_frames), weak = weak_from_this(), photo, generation] {
        loadPreview(inputs, frames, weak, photo, generation);
    };
    // An edited photo's preview would show the unedited pixels: give its edited thumbnail or
    // session the grace time to come first.
    if (edit.isDefaultEdit())
        m_previewQueue->async(std::move(load));
    else
        m_previewQueue->after(kPreviewGrace, std::move(load));
}

void Canvas::loadPreview(const std::shared_ptr<core::Locked<CanvasInputs>>& inputs,
                         const std::weak_ptr<CanvasFrames>& frames, const std::weak_ptr<Canvas>& owner,
                         const core::Photo& photo, std::uint64_t generation)
{
    // The drawable as it is now: the session opens at the same size, and a resize meanwhile
    // only rescales the preview.
    const auto wanted = [&]() -> std::optional<canvas::Size> {
        return inputs->withLock([&](CanvasInputs& state) -> std::optional<canvas::Size> {
            if (!state.previewWanted(photo.url, generation))
                return std::nullopt;
            return state.layout.drawable;
        });
    };
    const std::optional<canvas::Size> drawable = owner.expired() ? std::nullopt : wanted();
    if (!drawable)
        return;
    auto decoded = quickPreview(photo, *drawable);
    if (!decoded)
        return;
    const bool installed = inputs->withLock([&](CanvasInputs& state) {
        if (!state.previewWanted(photo.url, generation))
            return false;
        state.preview = std::move(decoded->preview);
        state.layout.imageSize = canvas::Size{decoded->pixelSize.width, decoded->pixelSize.height};
        state.layout.clampCenter();
        return true;
    });
    if (!installed)
        return;
    if (const auto driver = frames.lock())
        driver->requestFrame();
    platform::mainQueue().async([owner] {
        if (const auto self = owner.lock())
            self->publishViewport();
    });
}

} // namespace canvas
