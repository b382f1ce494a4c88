/*
 * Paints a toggle whose glyph changes tint, pops and may turn as it opens. setOpen() sets the
 * targets of the animated values, each step of which asks for a repaint, and paintEvent() combines
 * their current values into the wash, the colour and the transform passed on to the glyph painter.
 */
#include "editor_views/ToolIconButton.h"

#include "controls/EaseCurve.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"

#include <QPainter>

namespace editor_views {

namespace {

constexpr double kGlyphPoints = 19;
constexpr double kWashMarginPoints = 4;
constexpr double kColourSeconds = 0.2;

// Blends each channel linearly, alpha included: from 0.4 to 0.8 at t = 0.25 gives 0.5.
QColor mix(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

} // namespace

// The tint is held by reference, so the caller's colour must outlive the button.
ToolIconButton::ToolIconButton(const controls::DynamicColor& tint, bool turns, GlyphPainter glyph, QWidget* parent)
    : controls::ToolbarQuietButton({}, {}, parent)
    , m_tint(tint)
    , m_turns(turns)
    , m_glyph(std::move(glyph))
    , m_tintMix(0, [this] { update(); })
    , m_turn(0, [this] { update(); })
    , m_pop([this] { update(); })
{
    setFocusPolicy(Qt::NoFocus);
}

QSize ToolIconButton::sizeHint() const
{
    return squareSize();
}

QSize ToolIconButton::squareSize()
{
    // 19 + 2 * 4 = 27 pt a side, rounded to whole pixels.
    const int side = qRound(controls::points(kGlyphPoints + 2 * kWashMarginPoints));
    return {side, side};
}

QRectF ToolIconButton::washRect(QSize size)
{
    const double side = controls::points(kGlyphPoints + 2 * kWashMarginPoints);
    const QRectF bounds(QPointF(0, 0), QSizeF(size));
    // Centred in the button and clipped to its bounds when the button is smaller than the square.
    return QRectF(bounds.center() - QPointF(side / 2, side / 2), QSizeF(side, side)) & bounds;
}

void ToolIconButton::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    const bool still = controls::reduceMotion();
    m_tintMix.animateTo(open ? 1 : 0, still ? controls::Motion::immediate()
                                            : controls::Motion::curve(controls::standardEaseOut, kColourSeconds));
    m_pop.changed(open ? 1.22 : 0.9);
    // Adds to the target rather than the current angle, so reopening in mid-spin still ends on a
    // multiple of 180: 0, 180, 360. Closing leaves the angle alone.
    if (m_turns && open && !still)
        m_turn.animateTo(m_turn.target() + 180, controls::Motion::spring(0.5, 0.66));
    update();
}

void ToolIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(disabledOpacity());
    const double side = controls::points(kGlyphPoints);
    const QRectF glyph(QPointF(width() / 2.0 - side / 2, height() / 2.0 - side / 2), QSizeF(side, side));
    const QRectF wash = washRect(size());
    // Drawn before the transform below, so the washes neither turn nor pop with the glyph.
    paintBackground(painter, wash);
    if (const double open = m_tintMix.value(); open > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(controls::withOpacity(controls::labelColor().resolve(this), 0.09 * open));
        painter.drawRoundedRect(wash, controls::points(5), controls::points(5));
    }
    const QColor colour = mix(controls::quietIcon().resolve(this), m_tint.resolve(this), m_tintMix.value());
    // Moving the origin to the glyph's centre and back makes it turn and scale in place instead of
    // about the widget's corner.
    painter.translate(glyph.center());
    painter.rotate(m_turn.value());
    painter.scale(m_pop.scale(), m_pop.scale());
    painter.translate(-glyph.center());
    m_glyph(painter, glyph, colour, m_tintMix.value());
}

} // namespace editor_views
