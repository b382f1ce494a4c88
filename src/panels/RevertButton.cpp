/*
 * Draws a button with a symbol ahead of its title and turns the symbol on request. configure sets
 * what is shown, turn moves the animation's target, and painting converts the current number of
 * turns into an angle. labelPadding reserves the symbol's room and paintOverlay works back from
 * that padding to place it, so the two must change together.
 */
#include "panels/RevertButton.h"

#include "controls/Palette.h"
#include "controls/PlainText.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "controls/Symbols.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace panels {
namespace {

constexpr double kPaddingPoints = 12;
constexpr double kSymbolGapPoints = 6;

QFont symbolFont(QFont font)
{
    font.setPixelSize(static_cast<int>(controls::points(11)));
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

RevertButton::RevertButton(QWidget* parent)
    : FlatButton({}, false, kPaddingPoints, parent), m_turns(0, [this] { update(); })
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RevertButton::configure(const QString& title, const QString& symbol, const QString& help)
{
    // A new symbol starts upright; with the same symbol, a turn in progress carries on.
    if (symbol != m_shownSymbol)
        m_turns.set(0);
    m_shownSymbol = symbol;
    setText(title);
    controls::setPlainToolTip(*this, help);
    setAccessibleName(title);
    updateGeometry();
    update();
}

void RevertButton::turn()
{
    if (controls::reduceMotion())
        return;
    // Adds to the target, not the current value, so calls add up: at 0.4 on the way to 1, another
    // call aims for 2.
    m_turns.animateTo(m_turns.target() + 1, controls::Motion::spring(0.5, 0.7));
}

double RevertButton::symbolAngle(const QString& symbol, double turns)
{
    // The trash tips and comes back: 0.5 turns gives sin(π/2) × -22 = -22 degrees, and any whole
    // number gives 0. Other symbols go full circle, anticlockwise because the angle is negative.
    if (symbol == QStringLiteral("trash")) {
        const double fraction = turns - std::floor(turns);
        return std::sin(fraction * std::numbers::pi) * -22.0;
    }
    return -360.0 * turns;
}

QMarginsF RevertButton::labelPadding() const
{
    // The symbol is drawn in room kept at the label's leading side; the capsule spans the width.
    const QFontMetricsF metrics(symbolFont(font()));
    const double symbolRoom = metrics.height() + controls::points(kSymbolGapPoints);
    const double pad = controls::points(kPaddingPoints);
    const double content = QFontMetricsF(labelFont()).horizontalAdvance(text()) + symbolRoom;
    // Centres symbol and title as one block: a width of 300 with content of 100 gives 99 a side,
    // leaving the text 2 pixels to spare. On a narrow button the normal padding is the lower
    // limit.
    const double side = std::max(pad, (width() - content) / 2 - 1);
    return {side + symbolRoom, controls::points(4), side, controls::points(4)};
}

void RevertButton::paintOverlay(QPainter& painter, const QRectF& shape)
{
    FlatButton::paintOverlay(painter, shape);
    const QMarginsF padding = labelPadding();
    const double side = QFontMetricsF(symbolFont(font())).height();
    // Steps back from the title's left edge by the gap and the glyph's own width, into the room
    // labelPadding kept.
    const QRectF glyph(shape.left() + padding.left() - side - controls::points(kSymbolGapPoints),
                       shape.center().y() - side / 2, side, side);
    const bool trash = m_shownSymbol == QStringLiteral("trash");
    // The trash tips about its bottom right corner; other symbols spin about their centre.
    const QPointF pivot = trash ? glyph.bottomRight() : glyph.center();
    painter.save();
    painter.translate(pivot);
    painter.rotate(symbolAngle(m_shownSymbol, m_turns.value()));
    painter.translate(-pivot);
    controls::paintSymbol(painter, m_shownSymbol, glyph.adjusted(1, 1, -1, -1), labelColor());
    painter.restore();
}

} // namespace panels
