#pragma once

#include <QPainterPath>
#include <QRectF>

#include <optional>

class QPainter;
class QWidget;

namespace controls {

/// The outline of a card: a rounded rectangle of a given radius, or a capsule (radius half the
/// shorter side).
struct CardShape {
    static CardShape roundedRect(QRectF rect, double radius) { return {rect, radius, false}; }
    static CardShape capsule(QRectF rect) { return {rect, 0, true}; }

    QRectF rect;
    double radius;
    bool isCapsule;

    /// The outline inset by `inset` on every side.
    QPainterPath path(double inset = 0) const;
};

/// The look of every floating card and chip: `cardFill` inside the shape, then a `separator`
/// line (0.5 pt unless `borderWidth` says otherwise) wholly inside its edge. Adds no padding and
/// never draws outside the shape; an empty shape draws nothing. Colours resolve in `widget`'s
/// appearance.
void paintCardBackground(QPainter& painter, const CardShape& shape, const QWidget* widget,
                         std::optional<double> borderWidth = std::nullopt);

/// A soft black shadow of `blur` around a rounded rectangle, at peak `opacity`.
void paintSoftShadow(QPainter& painter, const QRectF& rect, double radius, double blur, double opacity);

} // namespace controls
