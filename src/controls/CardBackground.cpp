/*
 * Paints the fill, edge line and shadow of cards with plain painter calls. `CardShape::path`
 * supplies the outline for both fill and line, and each paint function restores the painter state
 * it changes.
 */
#include "controls/CardBackground.h"

#include "controls/Palette.h"
#include "controls/Points.h"

#include <QPainter>

#include <algorithm>

namespace controls {

QPainterPath CardShape::path(double inset) const
{
    QPainterPath outline;
    const QRectF r = rect.adjusted(inset, inset, -inset, -inset);
    if (r.width() <= 0 || r.height() <= 0)
        return outline;
    // Shrinking the radius with the inset keeps both outlines concentric: radius 12 inset by 2
    // gives 10, and an inset beyond the radius gives square corners.
    const double corner = isCapsule ? std::min(r.width(), r.height()) / 2 : std::max(radius - inset, 0.0);
    outline.addRoundedRect(r, corner, corner);
    return outline;
}

void paintCardBackground(QPainter& painter, const CardShape& shape, const QWidget* widget,
                         std::optional<double> borderWidth)
{
    if (shape.rect.width() <= 0 || shape.rect.height() <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape.path(), cardFill().resolve(widget));
    const double lineWidth = borderWidth.value_or(points(0.5));
    QPen border(separator().resolve(widget), lineWidth);
    border.setCapStyle(Qt::FlatCap);
    border.setJoinStyle(Qt::MiterJoin);
    painter.strokePath(shape.path(lineWidth / 2), border);
    painter.restore();
}

void paintSoftShadow(QPainter& painter, const QRectF& rect, double radius, double blur, double opacity)
{
    // Stacked translucent outlines approximate a Gaussian blur well enough at these sizes.
    constexpr int kLayers = 8;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = kLayers; i >= 1; --i) {
        const double grow = blur * i / kLayers;
        // The eight weights fall from 2/9 for the innermost layer to 1/36 for the outermost and
        // add up to `opacity`. The outermost reaches `blur / 2` past the rectangle.
        painter.setBrush(QColor::fromRgbF(0, 0, 0, opacity * 2.0 / (kLayers + 1) * (1.0 - double(i - 1) / kLayers)));
        painter.drawRoundedRect(rect.adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2), radius + grow / 2,
                                radius + grow / 2);
    }
    painter.restore();
}

} // namespace controls
