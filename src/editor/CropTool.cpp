/*
 * Turns presses and drags on the canvas into crop and straighten changes. mouseDown finds the
 * handle, records one undo step and stores the starting rectangle, point, angle and bearing;
 * mouseDragged computes each result from those stored values and writes it through
 * EditorModel::setCrop; mouseUp lets go of the handle. Measuring from the press keeps small errors
 * from adding up over a long drag. View points here have y up like image pixels, and the
 * renderer's fittedCropFrame maps between the two.
 */
#include "editor/CropTool.h"

#include "core/CropGeometry.h"
#include "editor/CanvasRenderer.h"
#include "editor/EditorModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace editor {

namespace {

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

bool isEdgeOrCorner(CropHandle handle)
{
    return handle != CropHandle::move && handle != CropHandle::rotate;
}

} // namespace

core::Rect fittedCropRect(const core::Adjustments& edit, double width, double height)
{
    const core::Rect rect = core::cropRect(edit, width, height);
    const double angle = core::cropRotationRadians(edit.straighten);
    // A rectangle that already fits is returned as stored; only one that the straightening angle
    // pushes outside the image goes to fitCropRect.
    if (core::cropRectFits(rect, width, height, angle))
        return rect;
    return core::fitCropRect(rect, width, height, angle);
}

core::Rect CropTool::cropRectInImage() const
{
    const auto& size = m_editor.status().imageSize();
    return fittedCropRect(m_editor.adjust().value(), size[0], size[1]);
}

std::optional<core::Rect> CropTool::cropRectInView() const
{
    const auto frame = m_editor.renderer().fittedCropFrame();
    if (!frame)
        return std::nullopt;
    const core::Rect r = cropRectInImage();
    return core::Rect{frame->originX + frame->scale * r.x, frame->originY + frame->scale * r.y,
                      frame->scale * r.width, frame->scale * r.height};
}

std::optional<CropHandle> CropTool::hitTest(QPointF p) const
{
    const auto r = cropRectInView();
    if (!r)
        return std::nullopt;
    // Corners are tested before edges because the edge bands run past the corners and would
    // otherwise claim those presses.
    const std::pair<CropHandle, QPointF> corners[] = {
        {Handle::topLeft, {r->x, r->maxY()}},
        {Handle::topRight, {r->maxX(), r->maxY()}},
        {Handle::bottomLeft, {r->x, r->y}},
        {Handle::bottomRight, {r->maxX(), r->y}},
    };
    for (const auto& [handle, corner] : corners) {
        if (distance(p, corner) <= kCornerReach)
            return handle;
    }
    // The bands extend kEdgeReach beyond both ends of a side. In a crop so narrow that both sides
    // are within reach, left wins over right, and further down top wins over bottom.
    if (r->y - kEdgeReach < p.y() && p.y() < r->maxY() + kEdgeReach) {
        if (std::abs(p.x() - r->x) <= kEdgeReach)
            return Handle::left;
        if (std::abs(p.x() - r->maxX()) <= kEdgeReach)
            return Handle::right;
    }
    if (r->x - kEdgeReach < p.x() && p.x() < r->maxX() + kEdgeReach) {
        if (std::abs(p.y() - r->maxY()) <= kEdgeReach)
            return Handle::top;
        if (std::abs(p.y() - r->y) <= kEdgeReach)
            return Handle::bottom;
    }
    const bool inside = p.x() >= r->x && p.x() < r->maxX() && p.y() >= r->y && p.y() < r->maxY();
    // Whatever is left outside the crop rotates, so nothing is returned only when there is no
    // frame.
    return inside ? Handle::move : Handle::rotate;
}

ToolCursor CropTool::cursor(QPointF point) const
{
    const auto hit = hitTest(point);
    if (!hit)
        return ToolCursor::arrow;
    switch (*hit) {
    case Handle::move:
        return m_active == Handle::move ? ToolCursor::closedHand : ToolCursor::openHand;
    case Handle::left:
    case Handle::right:
        return ToolCursor::resizeLeftRight;
    case Handle::top:
    case Handle::bottom:
        return ToolCursor::resizeUpDown;
    case Handle::topLeft:
    case Handle::bottomRight:
        return ToolCursor::resizeUpLeftDownRight;
    case Handle::topRight:
    case Handle::bottomLeft:
        return ToolCursor::resizeUpRightDownLeft;
    case Handle::rotate:
        return ToolCursor::rotate;
    }
    return ToolCursor::arrow;
}

CropTool::CropTool(EditorModel& editor) : m_editor(editor), m_gesture(editor) {}

void CropTool::mouseDown(QPointF point)
{
    const auto hit = hitTest(point);
    const auto r = cropRectInView();
    if (!hit || !r)
        return;
    m_gesture.begin();
    // The step is recorded once per press, before a drag changes the edit, so one undo returns to
    // the crop as it was at the press.
    m_editor.recordUndo();
    m_active = hit;
    m_startRect = cropRectInImage();
    m_startPoint = point;
    m_startStraighten = m_editor.adjust().value().straighten;
    // This is the angle of the press seen from the crop's centre, the zero point for the turn in
    // rotateTo.
    m_startBearing = std::atan2(point.y() - r->midY(), point.x() - r->midX());
    CropState& crop = m_editor.crop();
    crop.setDragging(true);
    crop.setRotating(*hit == Handle::rotate);
    // Resizing shapes the crop by hand, so later straightening fits this rectangle instead of
    // building a new one. Moving and rotating leave the flag as it was.
    if (isEdgeOrCorner(*hit))
        crop.setAutomatic(false);
}

void CropTool::mouseDragged(QPointF point)
{
    const auto frame = m_editor.renderer().fittedCropFrame();
    if (!m_active || !frame || !(frame->scale > 0) || !m_gesture.holds())
        return;
    if (*m_active == Handle::rotate) {
        rotateTo(point);
        return;
    }
    const auto& size = m_editor.status().imageSize();
    // View points divided by scale give image pixels: 50 points at scale 0.25 are 200 pixels. The
    // guard above rules out a scale of 0.
    const double dx = (point.x() - m_startPoint.x()) / frame->scale;
    const double dy = (point.y() - m_startPoint.y()) / frame->scale;
    const double straighten = m_editor.adjust().value().straighten;
    const core::Rect candidate =
        dragRect(*m_active, m_editor.crop().ratio(size[0], size[1]), m_startRect, dx, dy, size[0], size[1]);
    // The search starts from the crop as it is now, not from m_startRect, so a candidate that does
    // not fit stops as far along that path as the rotated image allows.
    const core::Rect result =
        constrainDrag(cropRectInImage(), candidate, size[0], size[1], core::cropRotationRadians(straighten));
    m_editor.setCrop(result, straighten);
}

void CropTool::rotateTo(QPointF point)
{
    const auto r = cropRectInView();
    if (!r)
        return;
    // Bearings jump at half a turn. A press at 170 degrees with the pointer now at -170 gives
    // -340, which the wrap below turns into 20.
    double turn = std::atan2(point.y() - r->midY(), point.x() - r->midX()) - m_startBearing;
    // Wrapped once, so passing the point opposite the press does not jump a whole turn.
    if (turn > std::numbers::pi)
        turn -= 2 * std::numbers::pi;
    else if (turn < -std::numbers::pi)
        turn += 2 * std::numbers::pi;
    // A counterclockwise turn is positive with y up and lowers the angle: from 5 degrees, a turn
    // of 0.1 radians (5.73 degrees) gives -0.73. Passing m_startRect each time lets a crop that
    // shrank during the drag grow back when the pointer returns.
    straighten(std::clamp(m_startStraighten - turn * 180 / std::numbers::pi, -45.0, 45.0), m_startRect);
}

void CropTool::mouseUp()
{
    // With no active handle, mouseDragged returns early until the next press.
    m_active.reset();
    m_editor.crop().setDragging(false);
    m_editor.crop().setRotating(false);
}

void CropTool::straighten(double angle, const core::Rect& rect)
{
    const auto& size = m_editor.status().imageSize();
    const double theta = core::cropRotationRadians(angle);
    const CropState& crop = m_editor.crop();
    core::Rect fitted;
    // An automatic crop is rebuilt as the largest of its ratio around the image centre, so rect
    // matters only for the free aspect, which has no ratio and borrows the rectangle's own. A crop
    // shaped by hand is fitted from rect instead.
    if (crop.automatic()) {
        const double ratio = crop.ratio(size[0], size[1]).value_or(rect.width / rect.height);
        fitted = aspectCropRect(ratio, size[0] / 2, size[1] / 2, size[0], size[1], theta);
    } else {
        fitted = core::fitCropRect(rect, size[0], size[1], theta);
    }
    // std::round takes halves away from zero: 0.05 stores 0.1 and -0.05 stores -0.1.
    m_editor.setCrop(fitted, std::round(angle * 10) / 10);
}

} // namespace editor
