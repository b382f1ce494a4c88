/*
 * Turns presses, drags and releases on the canvas into changes to the selected mask shape.
 * mouseDown finds what lies under the point, selects it and remembers the shape and the press
 * position; mouseDragged then works out the shape anew from that start, or adds points to a brush
 * stroke, until mouseUp forgets the press. Points arrive in view coordinates and are converted to
 * image units before use. Changes are stored through the editor's modifySelectedComponent, which
 * also takes the press's undo step.
 */
#include "editor/MaskTool.h"

#include "editor/EditorModel.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace editor {

namespace {

using Kind = MaskHandle::Kind;
using Shape = core::MaskComponent::Kind;

double degrees(double radians)
{
    return radians * 180 / std::numbers::pi;
}

// The angle in degrees, from -180 to 180, measured from the x axis towards the y axis: from (0, 0)
// to (0, 1) it is 90.
double bearing(QPointF from, QPointF to)
{
    return degrees(std::atan2(to.y() - from.y(), to.x() - from.x()));
}

double storedCoordinate(double value)
{
    // Five decimals is far below a pixel and keeps sidecar files short; std::round takes halves
    // away from zero.
    return std::round(value * 100000) / 100000;
}

core::MaskPoint shifted(const core::MaskPoint& p, QPointF d)
{
    return {p.x + d.x(), p.y + d.y()};
}

} // namespace

MaskTool::MaskTool(EditorModel& editor, Modifiers modifiers)
    : m_editor(editor), m_gesture(editor), m_modifiers(modifiers ? std::move(modifiers) : [] {
          return QGuiApplication::queryKeyboardModifiers();
      })
{
}

double MaskTool::brushRadius(double size)
{
    // Squaring gives small sizes finer steps: size 0 gives 0.004, 35 gives 0.1225 * 0.196 + 0.004
    // = 0.02801, and 100 gives 0.2.
    const double fraction = size / 100;
    return fraction * fraction * 0.196 + 0.004;
}

// Empty when there is no view transform or it cannot be inverted, so callers drop the event
// instead of storing a meaningless point.
std::optional<QPointF> MaskTool::toUnits(QPointF point)
{
    const auto toView = mask_geometry::imageToView(m_editor);
    if (!toView)
        return std::nullopt;
    bool invertible = false;
    const QTransform back = toView->inverted(&invertible);
    if (!invertible)
        return std::nullopt;
    return back.map(point);
}

// The length of one image unit along x after the transform, which a rotation does not change: m11
// = 3 and m12 = 4 give 5.
double MaskTool::pointsPerUnit()
{
    const auto toView = mask_geometry::imageToView(m_editor);
    return toView ? std::hypot(toView->m11(), toView->m12()) : 0;
}

// The order of the tests is the order of precedence. A selected brush claims every point for
// painting; otherwise the selected shape's handles come first, then the pins, then that shape's
// body, and last the bodies of its sibling shapes. Small targets thus win over the large areas
// beneath them.
std::optional<MaskHandle> MaskTool::hitTest(QPointF p)
{
    const auto selected = m_editor.selectedComponent();
    if (selected && selected->kind == Shape::brush)
        return MaskHandle::of(Kind::paint);
    if (selected) {
        std::optional<std::pair<MaskHandle, double>> nearest;
        for (const auto& [handle, at] : mask_geometry::handles(*selected, mask_geometry::imageToView(m_editor))) {
            const double d = std::hypot(at.x() - p.x(), at.y() - p.y());
            // Strictly nearer wins, so at equal distance the earlier handle stays.
            if (d <= mask_geometry::kHandleRadius && (!nearest || d < nearest->second))
                nearest = std::pair{handle, d};
        }
        if (nearest)
            return nearest->first;
    }
    const auto pins = mask_geometry::pins(m_editor);
    // Walked backwards, so where pins overlap the later one in the list wins.
    for (auto pin = pins.rbegin(); pin != pins.rend(); ++pin) {
        if (std::hypot(pin->second.x() - p.x(), pin->second.y() - p.y()) <= mask_geometry::kPinRadius + 2)
            return MaskHandle::pin(pin->first);
    }
    if (!selected)
        return std::nullopt;
    const auto q = toUnits(p);
    if (!q)
        return std::nullopt;
    const double k = pointsPerUnit();
    if (const auto body = mask_geometry::bodyHit(*q, *selected, k))
        return body;
    const auto& masks = m_editor.adjust().value().masks;
    // selectedComponent gave a shape, so a mask is selected and the optional holds a value.
    const auto mask = std::ranges::find(masks, *m_editor.masks().selected(), &core::LocalMask::id);
    if (mask == masks.end())
        return std::nullopt;
    for (auto shape = mask->components.rbegin(); shape != mask->components.rend(); ++shape) {
        if (shape->id == selected->id || shape->kind == Shape::brush)
            continue;
        // Only the move area of another shape picks it up; a hit on any other part of it is
        // ignored.
        const auto body = mask_geometry::bodyHit(*q, *shape, k);
        if (body && body->kind == Kind::move)
            return MaskHandle::shape(shape->id);
    }
    return std::nullopt;
}

ToolCursor MaskTool::cursor(QPointF point)
{
    const auto hit = hitTest(point);
    if (!hit)
        return ToolCursor::arrow;
    switch (hit->kind) {
    case Kind::move:
        return m_active && m_active->kind == Kind::move ? ToolCursor::closedHand : ToolCursor::openHand;
    case Kind::rotate:
        return ToolCursor::rotate;
    case Kind::paint:
        return ToolCursor::crosshair;
    default:
        return ToolCursor::pointingHand;
    }
}

// Returns whether the tool takes the press. The drag state is set only after all checks have
// passed.
bool MaskTool::mouseDown(QPointF point)
{
    const auto hit = hitTest(point);
    if (!hit)
        return false;
    const auto q = toUnits(point);
    if (!q)
        return false;
    MaskHandle active = *hit;
    if (hit->kind == Kind::pin) {
        const auto& masks = m_editor.adjust().value().masks;
        const auto mask = std::ranges::find(masks, hit->id, &core::LocalMask::id);
        if (mask == masks.end())
            return false;
        const auto anchor = mask_geometry::anchor(*mask);
        if (!anchor)
            return false;
        m_editor.selectMask(hit->id, anchor->first);
        const auto chosen = m_editor.selectedComponent();
        if (!chosen)
            return false;
        // A gradient picked through its pin is dragged at once; a brush waits for a press.
        if (chosen->kind != Shape::brush)
            active = MaskHandle::of(Kind::move);
    } else if (hit->kind == Kind::shape) {
        m_editor.selectMask(m_editor.masks().selected(), hit->id);
        if (!m_editor.selectedComponent())
            return false;
        active = MaskHandle::of(Kind::move);
    } else {
        if (!m_editor.selectedComponent())
            return false;
        m_editor.setOverlayPaused(false);
    }
    // The gesture begins after the selection has settled and before the first change to the edit,
    // because paint below may store a stroke at once. The start shape is read after selecting, so
    // a drag works on the newly picked one.
    m_gesture.begin();
    m_active = active;
    m_pressUnits = *q;
    m_startComponent = m_editor.selectedComponent();
    m_changed = false;
    if (active.kind == Kind::paint)
        paint(*q, true);
    return true;
}

// Computes from the shape as it was at the press, not as last stored, so small errors do not add
// up over many drag events.
core::MaskComponent MaskTool::dragged(const core::MaskComponent& start, QPointF q, bool shift) const
{
    core::MaskComponent c = start;
    const QPointF d = q - m_pressUnits;
    const QPointF centre(start.start.x, start.start.y);
    switch (m_active->kind) {
    case Kind::linearStart:
        c.start = shifted(start.start, d);
        break;
    case Kind::linearEnd:
        c.end = shifted(start.end, d);
        break;
    case Kind::move:
        c.start = shifted(start.start, d);
        // A linear shape's `end` is a position and moves along; a radial shape keeps its two radii
        // there, which a move must not touch.
        if (start.kind == Shape::linear)
            c.end = shifted(start.end, d);
        break;
    case Kind::radialX:
    case Kind::radialY: {
        // The radius follows the pointer's distance from the centre, but stays at 0.002 or more so
        // that the shape cannot collapse.
        const double r = std::max(std::hypot(q.x() - centre.x(), q.y() - centre.y()), 0.002);
        const double theta = bearing(centre, q);
        // A handle on the negative side lies opposite the axis direction, so half a turn is added:
        // a bearing of 30 gives 210.
        const double alpha = m_active->sign > 0 ? theta : theta + 180;
        if (m_active->kind == Kind::radialX) {
            c.end.x = r;
            c.angle = alpha;
            if (shift)
                c.end.y = r;
        } else {
            c.end.y = r;
            // The y axis stands 90 degrees from the x axis, so a bearing of 120 on the positive y
            // handle means an angle of 30.
            c.angle = alpha - 90;
            if (shift)
                c.end.x = r;
        }
        break;
    }
    case Kind::rotate: {
        // Adds only the turn since the press, so the shape does not jump to the pointer: start
        // angle 20, pressed at bearing 10, now at 52, gives 62. With Shift, 62 / 15 rounds to 4,
        // which gives 60.
        double angle = start.angle + bearing(centre, q) - bearing(centre, m_pressUnits);
        if (shift)
            angle = std::round(angle / 15) * 15;
        c.angle = std::fmod(angle, 360.0);
        break;
    }
    default:
        break;
    }
    return c;
}

void MaskTool::mouseDragged(QPointF point)
{
    if (!m_active || !m_startComponent || !m_gesture.holds())
        return;
    const auto q = toUnits(point);
    if (!q)
        return;
    if (m_active->kind == Kind::paint) {
        paint(*q, false);
        return;
    }
    // A brush picked through its pin keeps the pin as active handle, so dragging on does nothing.
    if (m_active->kind == Kind::pin || m_active->kind == Kind::shape)
        return;
    const bool shift = m_modifiers().testFlag(Qt::ShiftModifier);
    const core::MaskComponent shape = dragged(*m_startComponent, *q, shift);
    // The press's undo step goes with its first real change: an event that changes nothing
    // (a Shift-rotation still rounding to the start angle) must not use it up.
    if (m_editor.modifySelectedComponent(!m_changed, [&](core::MaskComponent& stored) { stored = shape; }))
        m_changed = true;
}

void MaskTool::mouseUp()
{
    // Changes were stored during the drag, so the release only clears the press state.
    m_stroke.reset();
    m_active.reset();
    m_startComponent.reset();
    m_changed = false;
}

void MaskTool::paint(QPointF units, bool begin)
{
    const auto shape = m_editor.selectedComponent();
    if (!shape || shape->kind != Shape::brush)
        return;
    const double x = storedCoordinate(units.x()), y = storedCoordinate(units.y());
    if (begin) {
        beginStroke(*shape, x, y);
        return;
    }
    // Anything that takes this press's stroke away ends it; the rest of the drag must not land
    // on the stroke before it, which no undo step would then cover.
    if (!m_stroke || !isOwnStroke(*shape)) {
        m_stroke.reset();
        return;
    }
    const core::BrushStroke& stroke = shape->strokes[m_stroke->index];
    // Points lie in one flat list of x, y pairs, so the last two numbers are the last point.
    // isOwnStroke has made sure there are at least two.
    const QPointF lastPoint(stroke.points[m_stroke->pointCount - 2], stroke.points[m_stroke->pointCount - 1]);
    // Points closer than a tenth of the radius to the last one are dropped; a radius of 0.02 needs
    // a step of 0.002.
    if (std::hypot(units.x() - lastPoint.x(), units.y() - lastPoint.y()) < 0.1 * stroke.radius)
        return;
    const StrokeInProgress own = *m_stroke;
    const bool stored = m_editor.modifySelectedComponent(false, [&](core::MaskComponent& c) {
        if (c.id == own.shape && c.strokes.size() == own.index + 1) {
            c.strokes.back().points.push_back(x);
            c.strokes.back().points.push_back(y);
        }
    });
    // isOwnStroke compares this count with the stored stroke, so it may only advance when the
    // point was really stored.
    if (stored)
        m_stroke->pointCount += 2;
}

void MaskTool::beginStroke(const core::MaskComponent& shape, double x, double y)
{
    const MaskState& state = m_editor.masks();
    core::BrushStroke stroke;
    stroke.points = {x, y};
    stroke.radius = brushRadius(state.brushSize());
    stroke.feather = state.brushFeather();
    stroke.flow = state.brushFlow();
    // A held Alt or Control key reverses the eraser setting for this stroke: with erasing on, it
    // adds coverage.
    stroke.erase = state.erasing() != isEraseInverted(m_modifiers());
    // The new stroke takes the undo step, and the points that follow join it without recording
    // another.
    m_editor.modifySelectedComponent(true, [&](core::MaskComponent& c) { c.strokes.push_back(stroke); });
    m_changed = true;
    m_stroke.reset();
    const auto stored = m_editor.selectedComponent();
    // Tracked only if exactly one stroke was added to the same shape; otherwise paint ignores the
    // rest of the drag. The point count comes from the stored stroke, since storing also
    // sanitizes.
    if (stored && stored->id == shape.id && stored->strokes.size() == shape.strokes.size() + 1)
        m_stroke = StrokeInProgress{shape.id, shape.strokes.size(), stored->strokes.back().points.size()};
}

// Call only while m_stroke is set. The stroke must still be the last of its shape with the
// expected number of values, so an undo or another edit during the drag is noticed.
bool MaskTool::isOwnStroke(const core::MaskComponent& shape) const
{
    return shape.id == m_stroke->shape && shape.strokes.size() == m_stroke->index + 1
           && shape.strokes.back().points.size() == m_stroke->pointCount && m_stroke->pointCount >= 2;
}

bool MaskTool::isEraseInverted(Qt::KeyboardModifiers held)
{
    return held & (Qt::AltModifier | Qt::ControlModifier);
}

// Clears the selection only for shapes other than brushes; a selected brush stays selected.
void MaskTool::clickAway()
{
    const auto shape = m_editor.selectedComponent();
    if (shape && shape->kind != Shape::brush)
        m_editor.selectMask(std::nullopt, std::nullopt);
}

void MaskTool::setPointer(std::optional<QPointF> point)
{
    if (point == m_pointer)
        return;
    m_pointer = point;
    // Views are told of pointer moves only while a brush is selected, which spares redraws for the
    // other shapes.
    const auto shape = m_editor.selectedComponent();
    if (shape && shape->kind == Shape::brush)
        m_editor.notifyMaskDisplayChange();
}

} // namespace editor
