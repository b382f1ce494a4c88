#pragma once

#include "core/Perf.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace canvas {

/// One frame handed from the render queue to the view: 8-bit sRGB, top row first, exactly the
/// drawable's size.
struct PresentedFrame {
    QImage image;
    std::uint64_t generation = 0; ///< presentation generation the frame was drawn for
    std::uint64_t serial = 0;     ///< counts frames, for the view and tests
    double requestedAt = 0;       ///< the input the frame answers (0: no input)
    double startedAt = 0;         ///< when its pass began (the pacing counts from there)
    double renderedAt = 0;
    double presentedAt = 0;       ///< set on the main thread when the view takes it
    bool currentPhoto = false;    ///< shows the session of the current photo (not a stand-in)
    bool inTransition = false;    ///< a fade, slide or appear runs in it: later frames follow
    /// What the timing log records of a frame drawn from the canvas inputs (the leaving image
    /// has none).
    struct Timing {
        double encodeSeconds = 0; ///< from the frame's start until its pixels were ready
        double engineSeconds = 0; ///< the image engine rendering the pixels (the GPU's part elsewhere)
        std::optional<core::Perf::Input> inputToken;
    };
    std::optional<Timing> timing;
};

/// The latest presented frame, the canvas's stand-in for a display layer. Written on the main
/// thread when a frame is presented; read by the view when it paints. Any thread may read.
class PresentedFrames {
public:
    using Listener = std::function<void(const PresentedFrame&)>;

    void present(PresentedFrame frame)
    {
        auto shown = std::make_shared<const PresentedFrame>(std::move(frame));
        Listener listener;
        {
            std::lock_guard lock(m_mutex);
            m_latest = shown;
            listener = m_listener;
        }
        if (listener)
            listener(*shown);
    }
    std::shared_ptr<const PresentedFrame> latest() const
    {
        std::lock_guard lock(m_mutex);
        return m_latest;
    }
    /// Called on the main thread after each presented frame (the view repaints from it).
    void setListener(Listener listener)
    {
        std::lock_guard lock(m_mutex);
        m_listener = std::move(listener);
    }

private:
    mutable std::mutex m_mutex; // guards m_latest and m_listener
    std::shared_ptr<const PresentedFrame> m_latest;
    Listener m_listener;
};

} // namespace canvas
