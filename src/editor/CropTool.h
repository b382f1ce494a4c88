#pragma once

#include "core/Rect.h"
#include "editor/CropShapes.h"
#include "editor/EditGesture.h"
#include "editor/ToolCursor.h"

#include <QPointF>

#include <optional>

namespace core {
struct Adjustments;
}

namespace editor {

class EditorModel;

/// Turns pointer input in crop mode into crop and straighten values: an edge or corner drag
/// resizes the crop (locked to the aspect when there is one), a drag inside moves it, a drag
/// outside rotates the photo. Every press records one undo step; each drag event stores the
/// crop only when it changed, and none after the history moved under the press (`EditGesture`).
///
/// Points are the canvas view's points with the origin at its bottom-left. Main thread only;
/// the editor model creates and owns it and outlives it.
class CropTool {
public:
    using Handle = CropHandle;

    static constexpr double kCornerReach = 18;
    static constexpr double kEdgeReach = 10;

    explicit CropTool(EditorModel& editor);

    /// The recipe's crop in image pixels, fitted to the straightened image.
    core::Rect cropRectInImage() const;
    /// The crop in view points; nothing before the canvas places the photo.
    std::optional<core::Rect> cropRectInView() const;
    /// Corners (within 18 points) before edges (within 10), then inside (move) or outside
    /// (rotate); nothing without a layout.
    std::optional<Handle> hitTest(QPointF point) const;
    ToolCursor cursor(QPointF point) const;

    void mouseDown(QPointF point);
    void mouseDragged(QPointF point);
    /// The canvas's release: the drag ends.
    void mouseUp();
    /// Rotates to `angle` degrees from `rect`: re-centring the largest crop of the aspect while
    /// the crop is automatic, else keeping `rect` fitted. Stores the angle rounded to 0.1.
    void straighten(double angle, const core::Rect& rect);

    std::optional<Handle> active() const { return m_active; }

private:
    void rotateTo(QPointF point);

    EditorModel& m_editor;
    EditGesture m_gesture;
    std::optional<Handle> m_active;
    core::Rect m_startRect;
    QPointF m_startPoint;
    double m_startStraighten = 0;
    double m_startBearing = 0;
};

/// The recipe's crop rectangle for a W × H photo, fitted to the straightened image: what the
/// crop tool, the overlay and the layout agree the crop is.
core::Rect fittedCropRect(const core::Adjustments& edit, double width, double height);

} // namespace editor
