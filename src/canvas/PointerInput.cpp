/*
 * Routes pointer events on the canvas to the active tool, or else pans and zooms the photo. Crop
 * mode comes first, then the eyedropper, then the mask tool; a press none of them takes starts a
 * possible pan. That press is remembered until release, which treats it as a click if the pointer
 * never passed the drag threshold. Tools receive view points, while the canvas receives drawable
 * pixels.
 */
#include "canvas/PointerInput.h"

#include "canvas/Canvas.h"
#include "editor/CropTool.h"
#include "editor/EditorModel.h"
#include "editor/MaskTool.h"

#include <cmath>

namespace canvas {

bool PointerInput::isCropping() const { return m_editor && m_editor->status().cropping(); }

bool PointerInput::isMasking() const { return m_editor && m_editor->status().masking(); }

Point PointerInput::pixelPoint(QPointF view) const
{
    const double scale = m_canvas.layout().pointScale;
    return {view.x() * scale, view.y() * scale};
}

void PointerInput::press(const PointerEvent& event)
{
    if (isCropping()) {
        editor::CropTool& crop = m_editor->cropTool();
        // A double click inside the crop keeps it, as the Done button does.
        if (event.clickCount == 2 && crop.hitTest(event.view) == editor::CropTool::Handle::move) {
            m_editor->endCropping(true);
            return;
        }
        crop.mouseDown(event.view);
        return;
    }
    // The press ends here even off the photo. No drag start is recorded, so the release does not
    // go on to act as a click.
    if (m_editor && m_editor->status().eyedropper()) {
        if (const auto pixel = m_canvas.layout().imagePoint(pixelPoint(event.view)))
            m_editor->pickWhitePoint(pixel->x, pixel->y);
        return;
    }
    // A press the mask tool declines falls through, so the photo can still be panned in mask mode.
    if (isMasking() && m_editor->maskTool().mouseDown(event.view)) {
        m_maskDragging = true;
        return;
    }
    m_dragStart = event.window;
    m_lastDrag = event.window;
    m_didDrag = false;
}

void PointerInput::drag(const PointerEvent& event)
{
    if (isCropping()) {
        m_editor->cropTool().mouseDragged(event.view);
        return;
    }
    if (m_maskDragging) {
        if (m_editor) {
            m_editor->maskTool().mouseDragged(event.view);
            m_editor->maskTool().setPointer(event.view);
        }
        return;
    }
    if (!m_dragStart || !m_lastDrag)
        return;
    const QPointF fromStart = event.window - *m_dragStart;
    // The threshold applies only until it is first passed; after that even the smallest step pans.
    if (!m_didDrag && std::hypot(fromStart.x(), fromStart.y()) < kDragThreshold)
        return;
    m_didDrag = true;
    // The first step carries the whole way from the press. Window y grows downward.
    const double scale = m_canvas.layout().pointScale;
    const QPointF step = event.window - *m_lastDrag;
    m_canvas.pan(step.x() * scale, -step.y() * scale);
    m_lastDrag = event.window;
}

void PointerInput::release(const PointerEvent& event)
{
    if (isCropping()) {
        // The drag start is cleared here too, so a press made before cropping began cannot pan
        // after it ends.
        m_editor->cropTool().mouseUp();
        m_dragStart.reset();
        m_lastDrag.reset();
        return;
    }
    if (m_maskDragging) {
        m_maskDragging = false;
        if (m_editor)
            m_editor->maskTool().mouseUp();
        return;
    }
    // Must be worked out before the resets below wipe the state it reads.
    const bool click = m_dragStart && !m_didDrag;
    m_dragStart.reset();
    m_lastDrag.reset();
    m_didDrag = false;
    if (click && m_editor)
        clicked(event.view);
}

void PointerInput::clicked(QPointF view)
{
    if (isMasking()) {
        m_editor->maskTool().clickAway();
        return;
    }
    const Point pixel = pixelPoint(view);
    const CanvasLayout layout = m_canvas.layout();
    // An empty zoom means the photo is fitted. From a set zoom a click anywhere returns to the
    // fit; from the fit only a click on the photo zooms in, about that point.
    if (layout.zoom) {
        m_canvas.animateZoom(std::nullopt, pixel);
        return;
    }
    if (layout.imagePoint(pixel))
        m_canvas.animateZoom(kClickZoom, pixel);
}

double PointerInput::zoomBase() const
{
    const CanvasLayout layout = m_canvas.layout();
    // While fitted there is no zoom value to multiply, so relative zooming starts from the fit
    // scale.
    return layout.zoom.value_or(layout.fitScale());
}

void PointerInput::scroll(QPointF view, QPointF delta, bool precise, bool zoomModifier)
{
    if (isCropping())
        return;
    const double scale = m_canvas.layout().pointScale;
    // Precise scrolling pans unless the modifier is held; a plain wheel zooms either way.
    if (precise && !zoomModifier) {
        m_canvas.pan(delta.x() * scale, -delta.y() * scale);
        return;
    }
    // The exponential keeps the factor positive and makes steps multiply, so equal steps up and
    // down cancel out, limits aside.
    const double factor = std::exp(delta.y() * (precise ? kPreciseWheelRate : kWheelRate));
    m_canvas.setZoom(zoomBase() * factor, pixelPoint(view));
}

void PointerInput::magnify(QPointF view, double magnification)
{
    if (isCropping())
        return;
    // A magnification of 0.1 at zoom 2 asks for 2.2.
    m_canvas.setZoom(zoomBase() * (1 + magnification), pixelPoint(view));
}

void PointerInput::hover(std::optional<QPointF> view)
{
    if (isMasking())
        m_editor->maskTool().setPointer(view);
}

editor::ToolCursor PointerInput::cursor(std::optional<QPointF> view) const
{
    using editor::ToolCursor;
    if (isCropping())
        return view ? m_editor->cropTool().cursor(*view) : ToolCursor::arrow;
    // While a press the mask tool declined is held, this is skipped, so a zoomed photo shows the
    // closed hand.
    if (isMasking() && (m_maskDragging || !m_dragStart))
        return view ? m_editor->maskTool().cursor(*view) : ToolCursor::arrow;
    if (m_editor && m_editor->status().eyedropper()) {
        const bool onPhoto = view && m_canvas.layout().imagePoint(pixelPoint(*view));
        return onPhoto ? ToolCursor::eyedropper : ToolCursor::arrow;
    }
    if (!m_canvas.layout().zoom)
        return ToolCursor::arrow;
    return m_dragStart ? ToolCursor::closedHand : ToolCursor::openHand;
}

} // namespace canvas
