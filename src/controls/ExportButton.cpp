/*
 * Paints the capsule from two animated values. `onStateChanged` sends them to new targets, their
 * callbacks request a repaint, and the paint methods read whatever the values are at that moment.
 */
#include "controls/ExportButton.h"

#include "controls/CardBackground.h"
#include "controls/Palette.h"
#include "controls/Points.h"

#include <QLinearGradient>
#include <QPainter>

namespace controls {

ExportButton::ExportButton(const QString& title, const QString& symbol, QWidget* parent)
    : TouchButton(title, symbol, parent), m_hover(0, [this] { update(); }), m_press(0.14, [this] { update(); })
{
}

QSize ExportButton::sizeHint() const
{
    // The glow needs its room on both sides, so 8 pt of glow makes the button 16 pt wider and
    // taller than the base class asks for.
    return TouchButton::sizeHint() + QSizeF(points(2 * kGlowPoints), points(2 * kGlowPoints)).toSize();
}

QFont ExportButton::labelFont() const
{
    QFont font = this->font();
    font.setPixelSize(int(points(12)));
    font.setWeight(QFont::DemiBold);
    return font;
}

QColor ExportButton::labelColor() const
{
    return onAccent().resolve(this);
}

QMarginsF ExportButton::labelPadding() const
{
    return {points(14), points(4), points(14), points(4)};
}

void ExportButton::onStateChanged()
{
    // A button disabled under the pointer also heads for 0, so its wash and glow fade out
    // together.
    m_hover.animateTo(isHovered() && isEnabled() ? 1 : 0, Motion::curve(standardEaseOut, 0.14));
    m_press.follow(isDown());
}

QColor ExportButton::shapeFill() const { return accent().resolve(this); }

void ExportButton::paintBackground(QPainter& painter, const QRectF& shape)
{
    const QColor tint = accent().resolve(this);
    const double radius = shape.height() / 2;
    // At full hover the shadow's opacity is 0.45 × 0.5 = 0.225.
    if (glowOpacity() > 0)
        paintSoftShadow(painter, shape, radius, points(kGlowPoints), glowOpacity() * 0.5);
    QLinearGradient gradient(shape.topLeft(), shape.bottomLeft());
    gradient.setColorAt(0, withOpacity(tint, 0.85));
    gradient.setColorAt(1, tint);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(shape, radius, radius);
    if (hoverWash() > 0) {
        painter.setBrush(QColor::fromRgbF(1, 1, 1, hoverWash()));
        painter.drawRoundedRect(shape, radius, radius);
    }
}

void ExportButton::paintOverlay(QPainter& painter, const QRectF& shape)
{
    m_press.paint(painter, shape);
    const double radius = shape.height() / 2;
    // Half the 0.5 pt pen width: the stroke is centred on its path, so this inset puts its outer
    // edge on the capsule's edge. The radius shrinks by the same amount to keep the corners
    // concentric.
    const double inset = points(0.25);
    QPen border(QColor::fromRgbF(0, 0, 0, 0.12), points(0.5));
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(shape.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
}

} // namespace controls
