/*
 * Draws one frame of the crop overlay from a CropOverlayScene and supplies the geometry it is
 * placed with. paintCropOverlay works from back to front: the dimming, then the grid, the thin
 * frame, and last the corner and side marks, which therefore cover the frame line. Everything is
 * computed from the scene passed in, and no state is kept between frames. overlayCropRect is the
 * step from image pixels with y up to the y-down points a scene uses.
 */
#include "editor/CropOverlayPainter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace editor {

namespace {

constexpr double kGridOpacityDragging = 0.55;
constexpr double kGridOpacity = 0.28;
constexpr double kFrameOpacity = 0.9;
constexpr double kMarkWidth = 3;
constexpr double kShadowOpacity = 0.35;
constexpr double kShadowRadius = 1.5;

QColor white(double opacity)
{
    QColor colour(Qt::white);
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

void paintDimming(QPainter& painter, const CropOverlayScene& scene)
{
    // Under the odd-even rule a point inside both rectangles counts twice and stays unpainted,
    // which cuts the crop out of the dimming. With an empty crop, the whole area below the inset
    // is dimmed.
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(QRectF(0, scene.topInset, scene.viewSize.width(),
                        std::max(scene.viewSize.height() - scene.topInset, 0.0)));
    path.addRect(scene.crop);
    QColor black(Qt::black);
    black.setAlphaF(static_cast<float>(scene.dimOpacity));
    painter.fillPath(path, black);
}

void paintGrid(QPainter& painter, const CropOverlayScene& scene)
{
    const QRectF& r = scene.crop;
    const int n = scene.rotating ? 8 : 3;
    painter.setPen(QPen(white(scene.dragging ? kGridOpacityDragging : kGridOpacity), 0.5));
    // The outer edges are left to the frame, so n = 3 draws two lines each way, at 1/3 and 2/3.
    for (int i = 1; i < n; ++i) {
        const double x = r.left() + r.width() * i / n;
        const double y = r.top() + r.height() * i / n;
        painter.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
        painter.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }
}

QPainterPath marks(const QRectF& r)
{
    const double a = cornerArmLength(r);
    const double b = sideBarHalfLength(r);
    QPainterPath path;
    // dx and dy point from the corner into the crop, with y down, so the top corners use dy = 1.
    // Both arms form one line through the corner, so the round join applies there.
    const auto arm = [&](QPointF corner, double dx, double dy) {
        path.moveTo(corner + QPointF(dx * a, 0));
        path.lineTo(corner);
        path.lineTo(corner + QPointF(0, dy * a));
    };
    arm(r.topLeft(), 1, 1);
    arm(r.topRight(), -1, 1);
    arm(r.bottomLeft(), 1, -1);
    arm(r.bottomRight(), -1, -1);
    const QPointF c = r.center();
    for (const auto& [from, to] : {std::pair{QPointF(c.x() - b, r.top()), QPointF(c.x() + b, r.top())},
                                   std::pair{QPointF(c.x() - b, r.bottom()), QPointF(c.x() + b, r.bottom())},
                                   std::pair{QPointF(r.left(), c.y() - b), QPointF(r.left(), c.y() + b)},
                                   std::pair{QPointF(r.right(), c.y() - b), QPointF(r.right(), c.y() + b)}}) {
        path.moveTo(from);
        path.lineTo(to);
    }
    return path;
}

void paintMarks(QPainter& painter, const QRectF& crop)
{
    const QPainterPath path = marks(crop);
    // The shadow: a soft black rim of 1.5 points, built from wider strokes fading outwards.
    for (double grow = kShadowRadius; grow > 0; grow -= 0.5) {
        // Three passes give widths of 6, 5 and 4 around the 3-point mark. The translucent strokes
        // overlap, so the rim is darkest beside the mark and fades outwards.
        QColor shade(Qt::black);
        shade.setAlphaF(static_cast<float>(kShadowOpacity / 3));
        painter.setPen(QPen(shade, kMarkWidth + 2 * grow, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    }
    painter.setPen(QPen(Qt::white, kMarkWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
}

} // namespace

QRectF overlayCropRect(const core::Rect& crop, double originX, double originY, double scale, double viewHeight)
{
    // The crop's top edge is maxY while y points up, and subtracting it from the view height gives
    // the top in y-down points. With viewHeight 600, originY 50, scale 0.5 and maxY 1000, the top
    // lands at 600 - (50 + 500) = 50.
    return {originX + scale * crop.x, viewHeight - (originY + scale * crop.maxY()), scale * crop.width,
            scale * crop.height};
}

double cornerArmLength(const QRectF& crop)
{
    // At a third of the side or less, two arms along one side cannot meet: a 30 by 30 crop gets
    // arms of 10, a 300 by 200 crop the full 20.
    return std::min({crop.width() / 3, 20.0, crop.height() / 3});
}

double sideBarHalfLength(const QRectF& crop)
{
    return std::min({crop.width() / 4, 16.0, crop.height() / 4});
}

void paintCropOverlay(QPainter& painter, const CropOverlayScene& scene)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintDimming(painter, scene);
    if (!scene.crop.isEmpty()) {
        paintGrid(painter, scene);
        painter.setPen(QPen(white(kFrameOpacity), 1));
        // drawRect and drawPath fill with the current brush, so a brush left set by the caller
        // would cover the photo.
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(scene.crop);
        paintMarks(painter, scene.crop);
    }
    painter.restore();
}

} // namespace editor
