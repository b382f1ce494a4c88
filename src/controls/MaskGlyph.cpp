/*
 * Builds the mask's path in fractions of a rectangle, then paints it as a fill and a stroke whose
 * opacity shares add up to one.
 */
#include "controls/MaskGlyph.h"

#include <QPainter>

#include <algorithm>

namespace controls {

QPainterPath maskIconPath(const QRectF& rect)
{
    const QRectF r = rect.normalized();
    // Maps (0, 0) to the top left and (1, 1) to the bottom right. Control points beyond that
    // range, such as 1.04, let the cheeks bulge slightly past the rect.
    const auto at = [&r](double fx, double fy) { return QPointF(r.x() + fx * r.width(), r.y() + fy * r.height()); };

    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    // Outline: brow in two arcs meeting in a dip, right side, nose notch, left side.
    path.moveTo(at(0, 0.30));
    path.cubicTo(at(0.12, 0), at(0.38, 0.02), at(0.50, 0.18));
    path.cubicTo(at(0.62, 0.02), at(0.88, 0), at(1, 0.30));
    path.cubicTo(at(1.04, 0.72), at(0.86, 1.02), at(0.66, 1));
    path.cubicTo(at(0.56, 0.98), at(0.54, 0.74), at(0.50, 0.74));
    path.cubicTo(at(0.46, 0.74), at(0.44, 0.98), at(0.34, 1));
    path.cubicTo(at(0.14, 1.02), at(-0.04, 0.72), at(0, 0.30));
    path.closeSubpath();
    // Eyes: almonds 0.27 wide on y = 0.48, slanting down towards the nose.
    path.moveTo(at(0.155, 0.36));
    path.quadTo(at(0.29, 0.18), at(0.425, 0.60));
    path.quadTo(at(0.29, 0.735), at(0.155, 0.36));
    path.closeSubpath();
    path.moveTo(at(0.575, 0.60));
    path.quadTo(at(0.71, 0.18), at(0.845, 0.36));
    path.quadTo(at(0.71, 0.735), at(0.575, 0.60));
    path.closeSubpath();
    return path;
}

void paintMaskGlyph(QPainter& painter, const QRectF& square, const QColor& colour, double filled)
{
    const double size = std::min(square.width(), square.height());
    if (size <= 0)
        return;
    const double solid = std::clamp(filled, 0.0, 1.0);
    // 0.28 is half the height of 0.56, which centres the shape: a 100 by 100 square at the origin
    // gives y = 50 - 28 = 22 and height 56.
    const QRectF shape(square.center().x() - size / 2, square.center().y() - 0.28 * size, size, 0.56 * size);
    const QPainterPath path = maskIconPath(shape);
    painter.save();
    // Both layers scale the caller's opacity: at 0.8 with `filled` 0.25, the fill gets 0.2 and the
    // outline 0.6.
    const double opacity = painter.opacity();
    if (solid > 0) {
        painter.setOpacity(opacity * solid);
        painter.fillPath(path, colour);
    }
    if (solid < 1) {
        QPen pen(colour, 0.075 * size, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
        pen.setMiterLimit(10);
        painter.setOpacity(opacity * (1 - solid));
        painter.strokePath(path, pen);
    }
    painter.restore();
}

} // namespace controls
