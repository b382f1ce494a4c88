#pragma once

#include "canvas/CanvasLayout.h"
#include "editor/EditorModel.h"
#include "editor/ToolCursor.h"

#include <QPointF>
#include <QPointer>

#include <optional>

namespace canvas {

class Canvas;

/// One pointer event on the canvas, in the two spaces the tools need.
struct PointerEvent {
    QPointF view;   ///< view points, origin bottom-left, y up (what the tools take)
    QPointF window; ///< window points; drag distances are measured here
    int clickCount = 1;
};

/// Routes the canvas's pointer input to exactly one tool, chosen at the press in this order:
/// the crop tool while cropping, the white-point eyedropper, the mask tool while masking (when
/// it accepts the press), else panning and clicking. A press that moves less than 3 points is
/// a click: at fit over the photo it zooms to 1.25 around the pointer, zoomed in it returns to
/// fit. Wheel and pinch zoom (a trackpad's plain scroll pans); cropping ignores both.
///
/// The modifier keys take no part in choosing the tool: a Ctrl-click is a click (context menus
/// come from the right button or the Menu key, which the view leaves to its parents).
///
/// Main thread only. Owned by the canvas view, which also keeps the canvas alive. The editor is
/// held weakly; without one a press only keeps the drag bookkeeping.
class PointerInput {
public:
    static constexpr double kDragThreshold = 3;     ///< points before a press becomes a pan
    static constexpr double kClickZoom = 1.25;      ///< drawable pixels per image pixel
    static constexpr double kPreciseWheelRate = 0.01; ///< zoom exponent per trackpad point
    static constexpr double kWheelRate = 0.08;      ///< zoom exponent per wheel line

    explicit PointerInput(Canvas& canvas) : m_canvas(canvas) {}

    void setEditor(editor::EditorModel* editor) { m_editor = editor; }
    editor::EditorModel* editor() const { return m_editor; }

    void press(const PointerEvent& event);
    void drag(const PointerEvent& event);
    void release(const PointerEvent& event);
    /// `delta`: a trackpad's points (`precise`) or a wheel's lines, positive up and right.
    /// `zoomModifier`: Ctrl or Alt held, which turns a trackpad scroll into a zoom.
    void scroll(QPointF view, QPointF delta, bool precise, bool zoomModifier);
    /// A pinch by `magnification` (0.1: 10 % larger).
    void magnify(QPointF view, double magnification);
    /// The pointer moved without a button (or left the canvas: nothing).
    void hover(std::optional<QPointF> view);

    /// The cursor for the pointer at `view` (nothing: outside the canvas).
    editor::ToolCursor cursor(std::optional<QPointF> view) const;
    /// A pan-or-click press is under way.
    bool isPanPress() const { return m_dragStart.has_value(); }

private:
    Point pixelPoint(QPointF view) const;
    /// The zoom that wheel and pinch scale: the layout's, or its fit scale at fit.
    double zoomBase() const;
    void clicked(QPointF view);
    bool isCropping() const;
    bool isMasking() const;

    Canvas& m_canvas;
    QPointer<editor::EditorModel> m_editor;
    std::optional<QPointF> m_dragStart;
    std::optional<QPointF> m_lastDrag;
    bool m_didDrag = false;
    bool m_maskDragging = false;
};

} // namespace canvas
