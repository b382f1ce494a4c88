/*
 * Draws two text buttons on the shared touch button, a capsule and a quiet one with a rounded
 * wash. In both, `onStateChanged` starts the animations, whose callbacks request repaints, and
 * painting reads the current values.
 */
#include "controls/FlatButton.h"

#include "controls/Palette.h"
#include "controls/Points.h"

#include <QPainter>

namespace controls {

// The fill starts at its resting 0.08, so a new button shows its plain look without an animation.
FlatButton::FlatButton(const QString& title, bool prominent, double paddingPoints, QWidget* parent)
    : TouchButton(title, {}, parent), m_prominent(prominent), m_padding(paddingPoints),
      m_fill(0.08, [this] { update(); }), m_press(0.12, [this] { update(); })
{
}

QColor FlatButton::shapeFill() const
{
    // The plain capsule is a faint wash: its ring lies on the background seen through it.
    return m_prominent ? neutralTint().resolve(this) : QColor();
}

QFont FlatButton::labelFont() const
{
    QFont font = this->font();
    font.setPixelSize(int(points(12)));
    font.setWeight(m_prominent ? QFont::DemiBold : QFont::Medium);
    return font;
}

QColor FlatButton::labelColor() const
{
    // The `controls::` qualifier is needed: inside the class the plain name finds this member
    // function, not the palette's colour.
    return m_prominent ? onNeutralTint().resolve(this) : controls::labelColor().resolve(this);
}

QMarginsF FlatButton::labelPadding() const
{
    return {points(m_padding), points(4), points(m_padding), points(4)};
}

void FlatButton::onStateChanged()
{
    const bool hoverFill = isHovered() && isEnabled();
    // Only the plain variant paints this value; the prominent one keeps its solid tint and shows
    // presses through the overlay alone.
    m_fill.animateTo(hoverFill ? 0.13 : 0.08, Motion::curve(standardEaseOut, 0.12));
    m_press.follow(isDown());
}

void FlatButton::paintBackground(QPainter& painter, const QRectF& shape)
{
    const double radius = shape.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_prominent ? neutralTint().resolve(this)
                                 : withOpacity(controls::labelColor().resolve(this), m_fill.value()));
    painter.drawRoundedRect(shape, radius, radius);
}

void FlatButton::paintOverlay(QPainter& painter, const QRectF& shape)
{
    m_press.paint(painter, shape);
}

ToolbarQuietButton::ToolbarQuietButton(const QString& title, const QString& symbol, QWidget* parent)
    : TouchButton(title, symbol, parent), m_hoverWash(0, [this] { update(); })
{
}

QColor ToolbarQuietButton::labelColor() const
{
    return quietIcon().resolve(this);
}

QMarginsF ToolbarQuietButton::labelPadding() const
{
    return {points(4), points(4), points(4), points(4)};
}

// The order decides: disabled wins over pressed, and pressed over hover. A press under the pointer
// jumps from 0.08 to 0.14 without easing, and on release the wash falls straight back to the hover
// value, which has kept animating underneath.
double ToolbarQuietButton::washOpacity() const
{
    if (!isEnabled())
        return 0;
    if (isDown())
        return 0.14;
    return m_hoverWash.value();
}

void ToolbarQuietButton::onStateChanged()
{
    m_hoverWash.animateTo(isHovered() && isEnabled() ? 0.08 : 0, Motion::curve(standardEaseOut, 0.15));
}

void ToolbarQuietButton::paintBackground(QPainter& painter, const QRectF& shape)
{
    const double wash = washOpacity();
    // At rest there is nothing to draw, and the header's background shows unchanged.
    if (wash <= 0)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(controls::labelColor().resolve(this), wash));
    painter.drawRoundedRect(shape, points(5), points(5));
}

} // namespace controls
