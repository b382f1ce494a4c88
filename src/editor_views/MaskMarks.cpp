/*
 * Builds the outlines of mask shapes as paths in view points and paints them, along with pins,
 * handles and the brush circle. The outline builders only map geometry and attach a dash and a
 * strength; strokeOverlayPath later turns each outline into a dark and a light stroke. Pins and
 * handles are painted directly, each starting with softShadow, whose leftover pen setting the next
 * fill relies on. The public painting functions leave the painter's state as they found it.
 */
#include "editor_views/MaskMarks.h"

#include "controls/MaskGlyph.h"
#include "editor/MaskTool.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace editor_views::mask_marks {

namespace {

QPointF point(const core::MaskPoint& p) { return {p.x, p.y}; }

QPen overlayPen(QColor colour, double width, const QList<qreal>& dash)
{
    QPen pen(colour, width);
    // Flat caps keep a dash as long as it says; Qt measures dashes in pen widths.
    pen.setCapStyle(Qt::FlatCap);
    if (!dash.isEmpty()) {
        QList<qreal> pattern;
        // A 5 pt dash becomes 5 / 3 ≈ 1.67 pen widths for the 3 pt halo and 5 / 1.2 ≈ 4.17 for the
        // 1.2 pt line, so the dashes of both strokes coincide.
        for (const qreal length : dash)
            pattern.append(length / width);
        pen.setDashPattern(pattern);
    }
    return pen;
}

QColor black(double alpha) { return QColor::fromRgbF(0, 0, 0, std::clamp(alpha, 0.0, 1.0)); }
QColor white(double alpha) { return QColor::fromRgbF(1, 1, 1, std::clamp(alpha, 0.0, 1.0)); }

/// Qt painters have no shadow: a soft ring fading out over `blur` points around a disc stands
/// in for one with zero offset.
void softShadow(QPainter& painter, QPointF centre, double radius, double blur, double alpha)
{
    const double outer = radius + blur;
    QRadialGradient gradient(centre, outer);
    // Stops are fractions of the outer radius: for radius 7 and blur 2 the full alpha reaches 5 /
    // 9 ≈ 0.56 of the way out and fades to nothing at 9 pt. The max keeps the stop from going
    // negative when the blur exceeds the radius.
    gradient.setColorAt(std::max(radius - blur, 0.0) / outer, black(alpha));
    gradient.setColorAt(1, black(0));
    // This pen stays set on return, and callers fill their disc next without setting one, so the
    // disc gets no outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, outer, outer);
}

} // namespace

void strokeOverlayPath(QPainter& painter, const QPainterPath& path, const QList<qreal>& dash, double strength)
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    // The halo must come first: the narrower white line then covers its middle and leaves 0.9 pt
    // of black on either side.
    painter.setPen(overlayPen(black(0.45 * strength), 3, dash));
    painter.drawPath(path);
    painter.setPen(overlayPen(white(0.95 * strength), 1.2, dash));
    painter.drawPath(path);
    painter.restore();
}

std::vector<Outline> linearOutlines(const core::MaskComponent& shape, const QTransform& toView, double reach,
                                    double strength)
{
    // The points are mapped before the normal is taken, so the lines are at right angles to the
    // gradient as seen in the view.
    const QPointF p0 = toView.map(point(shape.start));
    const QPointF p1 = toView.map(point(shape.end));
    const QPointF d = p1 - p0;
    // Coinciding points give a zero normal: the lines shrink to points and nothing shows.
    const double length = std::max(std::hypot(d.x(), d.y()), 0.001);
    // The direction turned by a quarter and scaled to length 1: d = (30, 40) has length 50 and
    // gives (−0.8, 0.6).
    const QPointF normal(-d.y() / length, d.x() / length);
    const auto across = [&](QPointF q) {
        QPainterPath path;
        path.moveTo(q - reach * normal);
        path.lineTo(q + reach * normal);
        return path;
    };
    return {{across(p0), kSolid, strength},
            {across((p0 + p1) / 2), kMiddleDash, strength},
            {across(p1), kEndDash, strength}};
}

// Here shape.end holds the two radii, not a point. With radii 0.2 and 0.1 and a feather of 40, the
// inner ring has radii 0.12 and 0.06.
std::vector<Outline> radialOutlines(const core::MaskComponent& shape, const QTransform& toView, double strength)
{
    // The ellipse is built around the origin, so it must be rotated first, then moved to its
    // centre, then mapped to the view; Qt applies the last call of the chain first.
    const QTransform place = QTransform().translate(shape.start.x, shape.start.y).rotate(shape.angle) * toView;
    const auto ellipse = [&](double factor) {
        QPainterPath path;
        path.addEllipse(QPointF(0, 0), factor * shape.end.x, factor * shape.end.y);
        return place.map(path);
    };
    std::vector<Outline> outlines{{ellipse(1), kSolid, strength}};
    // Compared as a feather, not as 1 − feather / 100, which rounds 98 to just above 0.02.
    if (shape.feather > 2 && shape.feather < 98)
        outlines.push_back({ellipse(1 - shape.feather / 100), kRingDash, 0.7 * strength});
    return outlines;
}

void drawMaskPin(QPainter& painter, QPointF centre, bool dimmed)
{
    const double k = dimmed ? 0.5 : 1.0;
    const double r = editor::mask_geometry::kPinRadius;
    painter.save();
    softShadow(painter, centre, r, 3, 0.45 * k);
    painter.setBrush(black(0.42 * k));
    painter.drawEllipse(centre, r, r);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(white(0.9 * k), 1.2));
    // Inset by half the pen's width, so the ring's outer edge lies exactly on the disc's edge.
    painter.drawEllipse(centre, r - 0.6, r - 0.6);
    const double gw = 1.15 * r;
    const double gh = 0.56 * gw;
    // The glyph is drawn y-down; mirrored about the centre line it stands upright in the y-up view.
    const QTransform upright = QTransform().translate(0, 2 * centre.y()).scale(1, -1);
    // The mirroring maps y to 2 × centre.y − y: with the centre at 100, a point at 103 goes to 97,
    // so the glyph stays centred on the pin.
    QPainterPath glyph = upright.map(controls::maskIconPath(QRectF(centre.x() - gw / 2, centre.y() - gh / 2, gw, gh)));
    glyph.setFillRule(Qt::OddEvenFill);
    painter.setPen(Qt::NoPen);
    painter.setBrush(white(0.95 * k));
    painter.drawPath(glyph);
    painter.restore();
}

void drawMaskHandles(QPainter& painter, const editor::mask_geometry::HandleList& handles, bool selected,
                     double strength, const QColor& neutral)
{
    using Kind = editor::MaskHandle::Kind;
    painter.save();
    for (const auto& [handle, at] : handles) {
        const bool move = handle.kind == Kind::move;
        if (!selected && !move)
            continue;
        const double radius = move ? kMoveHandleRadius : kHandleRadius;
        // A shadow darkens in proportion to what casts it: a faint disc casts a faint one.
        softShadow(painter, at, radius, 2, 0.5 * (selected && move ? 1.0 : strength));
        QColor fill = selected && move ? neutral : white(strength);
        // The selected shape's move handle is opaque whatever alpha the neutral colour carries.
        if (selected && move)
            fill.setAlphaF(1);
        painter.setBrush(fill);
        painter.drawEllipse(at, radius, radius);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(white(strength), 1.5));
        painter.drawEllipse(at, radius, radius);
    }
    painter.restore();
}

std::pair<double, double> brushRadii(double size, double feather, double pointsPerUnit)
{
    const double outer = editor::MaskTool::brushRadius(size) * pointsPerUnit;
    // With an outer radius of 20 pt, a feather of 0 gives an inner radius of 20, 50 gives 10 and
    // 100 gives 0.
    return {outer, outer * (1 - feather / 100)};
}

void drawBrushCircle(QPainter& painter, QPointF at, double size, double feather, double pointsPerUnit)
{
    const auto [outer, inner] = brushRadii(size, feather, pointsPerUnit);
    QPainterPath circle;
    circle.addEllipse(at, outer, outer);
    strokeOverlayPath(painter, circle, kSolid, 1.0);
    // At an outer radius of 20 pt, a feather of 3 puts the inner ring at 19.4, too close to the
    // edge to be drawn; a feather of 50 puts it at 10, which is.
    if (inner > 1 && inner < outer - 1) {
        QPainterPath ring;
        ring.addEllipse(at, inner, inner);
        strokeOverlayPath(painter, ring, kRingDash, 0.7);
    }
}

} // namespace editor_views::mask_marks
