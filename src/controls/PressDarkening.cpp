/*
 * Turns a button's down state into an animated opacity and paints it. The last state is
 * remembered, so repeated reports of the same state do not restart the fade.
 */
#include "controls/PressDarkening.h"

namespace controls {

PressDarkening::PressDarkening(double depth, std::function<void()> onChange)
    : m_depth(depth), m_opacity(0, std::move(onChange))
{
}

void PressDarkening::follow(bool down)
{
    if (down != m_down)
        m_opacity.animateTo(down ? m_depth : 0, Motion::curve(standardEaseOut, 0.08));
    m_down = down;
}

void PressDarkening::paint(QPainter& painter, const QRectF& shape) const
{
    if (opacity() <= 0)
        return;
    // Half the height makes the ends semicircles: a shape 28 high gets a radius of 14.
    const double radius = shape.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, opacity()));
    painter.drawRoundedRect(shape, radius, radius);
}

} // namespace controls
