/*
 * Paints the mask tool's marks over the canvas while the editor is masking. Each paint reads the
 * editor's current state and takes positions from the shared mask geometry, keeping nothing
 * between paints. Positions come in view points with y up and are flipped to the widget's downward
 * y, by toWidget for single points and by a matrix for the outline. Pins are painted last and so
 * lie above the handles.
 */
#include "canvas/MaskOverlayView.h"

#include "editor/EditorModel.h"
#include "editor/MaskTool.h"
#include "editor/MaskToolGeometry.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace canvas {

namespace {

constexpr double kHandleDotRadius = 5;

void paintHandle(QPainter& painter, QPointF at)
{
    // The wide dark ring goes first, so the narrower white one leaves a dark edge showing on
    // either side of it.
    painter.setPen(QPen(QColor(0, 0, 0, 110), 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(at, kHandleDotRadius, kHandleDotRadius);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(QColor(255, 255, 255, 60));
    painter.drawEllipse(at, kHandleDotRadius, kHandleDotRadius);
}

/// A pin: a white disc with a dark rim and a dark centre, legible on light and dark photos.
void paintPin(QPainter& painter, QPointF at)
{
    const double r = editor::mask_geometry::kPinRadius;
    painter.setPen(QPen(QColor(0, 0, 0, 140), 1));
    painter.setBrush(QColor(255, 255, 255, 235));
    painter.drawEllipse(at, r, r);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 40, 40, 220));
    painter.drawEllipse(at, r * 0.4, r * 0.4);
}

/// The outline of a gradient in view points: a radial shape's ellipse, a linear one's axis.
QPainterPath gradientOutline(const core::MaskComponent& shape, const QTransform& toView)
{
    QPainterPath path;
    const QPointF start(shape.start.x, shape.start.y);
    if (shape.kind == core::MaskComponent::Kind::radial) {
        path.addEllipse(QPointF(0, 0), shape.end.x, shape.end.y);
        // Qt applies the last call first: the ellipse is turned about the origin, then moved to
        // its centre. For a radial shape, end holds the two radii rather than a point.
        const QTransform place = QTransform().translate(start.x(), start.y()).rotate(shape.angle);
        // Mapping the path instead of the painter keeps the pen widths the same at every zoom.
        return (place * toView).map(path);
    }
    if (shape.kind == core::MaskComponent::Kind::linear) {
        path.moveTo(start);
        path.lineTo(QPointF(shape.end.x, shape.end.y));
        return toView.map(path);
    }
    // Other kinds, such as a brush, have no outline; drawing the empty path leaves no mark.
    return path;
}

} // namespace

MaskOverlayView::MaskOverlayView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void MaskOverlayView::setEditor(editor::EditorModel* editor)
{
    m_editor = editor;
    update();
}

QPointF MaskOverlayView::toWidget(QPointF view) const { return {view.x(), height() - view.y()}; }

void MaskOverlayView::paintEvent(QPaintEvent*)
{
    if (!m_editor || !m_editor->status().masking())
        return;
    namespace geometry = editor::mask_geometry;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto toView = geometry::imageToView(*m_editor);
    if (const auto shape = m_editor->selectedComponent()) {
        if (toView) {
            // Must agree with toWidget, or the outline parts from its handles: at height 600, y =
            // 100 becomes 500 in both.
            const QTransform flip(1, 0, 0, -1, 0, height()); // view points are y-up
            const QPainterPath outline = gradientOutline(*shape, *toView * flip);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(QColor(0, 0, 0, 90), 2.5));
            painter.drawPath(outline);
            painter.setPen(QPen(QColor(255, 255, 255, 220), 1));
            painter.drawPath(outline);
        }
        for (const auto& [handle, at] : geometry::handles(*shape, toView))
            paintHandle(painter, toWidget(at));
        const auto pointer = m_editor->maskTool().pointer();
        if (shape->kind == core::MaskComponent::Kind::brush && pointer && toView) {
            // The brush radius is scaled by the length of the transform's first row, which stays
            // right when the photo is turned: m11 = 0.4 and m12 = 0.3 give a scale of 0.5.
            const double radius = editor::MaskTool::brushRadius(m_editor->masks().brushSize()) *
                                  std::hypot(toView->m11(), toView->m12());
            painter.setPen(QPen(Qt::white, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(toWidget(*pointer), radius, radius);
        }
    }
    for (const auto& [mask, at] : geometry::pins(*m_editor))
        paintPin(painter, toWidget(at));
}

} // namespace canvas
