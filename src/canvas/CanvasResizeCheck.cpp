// The canvas remembers its size: a check 0.3 s after the last change of size, inset or session
// writes the drawable size to the settings (so the next run opens sessions at the right scale
// before the canvas exists) and asks for a larger session when the shown one is too coarse.

#include "canvas/Canvas.h"

#include "core/settings/CanvasSizeSetting.h"
#include "platform/MainQueue.h"
#include "platform/WorkItem.h"

#include <algorithm>

namespace canvas {

namespace {

/// A session this much below the fit scale is not worth reopening (rounding of scales).
constexpr double kLargerSessionSlack = 0.999;

} // namespace

void Canvas::setSettings(std::shared_ptr<core::SettingsStore> settings)
{
    m_settings = std::move(settings);
    m_savedCanvasSize.reset();
}

std::optional<canvas::Size> Canvas::savedCanvasSize()
{
    if (!m_savedCanvasSize) {
        const auto stored = m_settings ? core::storedCanvasSize(*m_settings) : std::nullopt;
        m_savedCanvasSize = stored ? std::optional(canvas::Size{(*stored)[0], (*stored)[1]}) : std::nullopt;
    }
    return *m_savedCanvasSize;
}

void Canvas::scheduleResizeCheck()
{
    if (m_resizeCheck)
        m_resizeCheck->cancel();
    std::weak_ptr<Canvas> weak = weak_from_this();
    // Postpone mode: every call restarts the delay, so a live resize checks once, at its end.
    m_resizeCheck = platform::mainQueue().after(kResizeCheckDelay, [weak] {
        if (const auto self = weak.lock())
            self->resizeCheck();
    });
}

void Canvas::setSidebarResizing(bool resizing)
{
    const bool changed = m_inputs->withLock([&](CanvasInputs& inputs) {
        if (inputs.sidebarResizing == resizing)
            return false;
        inputs.sidebarResizing = resizing;
        return true;
    });
    if (changed) {
        if (m_resizeCheck) {
            m_resizeCheck->cancel();
            m_resizeCheck.reset();
        }
        if (!resizing) {
            publishViewport();
            scheduleResizeCheck();
        }
    }
    m_frames->requestFrame();
}

void Canvas::resizeCheck()
{
    m_resizeCheck.reset();
    struct Reading {
        bool active = false;
        bool resizing = false;
        std::shared_ptr<pipeline::PhotoSession> session;
        double fit = 1;
        canvas::Size drawable;
    };
    const Reading reading = m_inputs->withLock([](CanvasInputs& inputs) {
        Reading r;
        r.active = inputs.active;
        r.resizing = inputs.sidebarResizing;
        if (r.active)
            r.session = inputs.session;
        r.fit = inputs.layout.fitScale();
        r.drawable = inputs.layout.drawable;
        return r;
    });
    if (!reading.active || reading.resizing || !(reading.drawable.width > 1) || !(reading.drawable.height > 1))
        return;
    if (m_settings)
        core::storeCanvasSize(*m_settings, reading.drawable.width, reading.drawable.height);
    if (reading.session && reading.session->displayScale < std::min(reading.fit, 1.0) * kLargerSessionSlack &&
        m_callbacks.onNeedsLargerSession)
        m_callbacks.onNeedsLargerSession(reading.session);
}

} // namespace canvas
