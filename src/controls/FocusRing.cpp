#include "controls/FocusRing.h"

#include "controls/Points.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QWidget>

namespace controls {

QColor focusRingColor(const QPalette& palette)
{
    // The same outline the Fusion style draws around a focused text field.
    QColor ring = palette.color(QPalette::Highlight).darker(125);
    if (ring.value() > 160)
        ring.setHsl(ring.hue(), ring.saturation(), 160);
    return ring;
}

bool showsFocusRing(const QWidget& widget)
{
    return widget.hasFocus() && widget.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void paintFocusRing(QPainter& painter, const QPainterPath& outline, const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(focusRingColor(palette), points(2)));
    painter.drawPath(outline);
    painter.restore();
}

void paintFocusRingIfShown(QPainter& painter, const QWidget& widget, const QRectF& rect, double radius)
{
    if (!showsFocusRing(widget))
        return;
    QPainterPath outline;
    outline.addRoundedRect(rect, radius, radius);
    paintFocusRing(painter, outline, widget.palette());
}

} // namespace controls
