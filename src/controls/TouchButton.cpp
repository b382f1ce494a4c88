#include "controls/TouchButton.h"

#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/Symbols.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace controls {
namespace {

constexpr double kSymbolGapPoints = 5;
/// Room between a title and the inner edge of its ring, above and below it.
constexpr double kRingClearancePoints = 1;
/// Room between a title and a ring that hugs it, at its sides: the ring's corners bend round it.
constexpr double kRingSidePoints = 4;
/// The ring's width: 2 pt, half of it each side of its outline.
constexpr double kRingWidthPoints = 2;

} // namespace

TouchButton::TouchButton(const QString& title, const QString& symbol, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_touch([this] { update(); })
{
    setText(title);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::pressed, this, &TouchButton::refresh);
    connect(this, &QAbstractButton::released, this, &TouchButton::refresh);
}

void TouchButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    updateGeometry();
    update();
}

void TouchButton::setLabelColor(const DynamicColor* color)
{
    if (color == m_labelColor)
        return;
    m_labelColor = color;
    update();
}

void TouchButton::setFillsWidth(bool fills)
{
    m_fillsWidth = fills;
    update();
}

QFont TouchButton::labelFont() const
{
    QFont font = this->font();
    font.setPixelSize(int(points(13)));
    return font;
}

QColor TouchButton::labelColor() const
{
    return m_labelColor ? m_labelColor->resolve(this) : palette().color(QPalette::WindowText);
}

QSizeF TouchButton::labelContentSize() const
{
    const QFontMetricsF metrics(labelFont());
    const double symbol = m_symbol.isEmpty() ? 0 : metrics.height();
    const double gap = (!m_symbol.isEmpty() && !text().isEmpty()) ? points(kSymbolGapPoints) : 0;
    return {symbol + gap + metrics.horizontalAdvance(text()), metrics.height()};
}

QSize TouchButton::sizeHint() const
{
    const QSizeF content = labelContentSize();
    const QMarginsF padding = labelPadding();
    // Two points of room for the hover growth; a title also needs room for a ring clear of it.
    const bool titled = !text().isEmpty();
    const double sideRoom = titled ? 2 * points(kRingSidePoints + kRingWidthPoints) : 0;
    const double lineRoom = titled ? 2 * points(kRingClearancePoints + kRingWidthPoints) : 0;
    return QSizeF(std::max(content.width() + padding.left() + padding.right() + 2, content.width() + sideRoom),
                  std::max(content.height() + padding.top() + padding.bottom() + 2, content.height() + lineRoom))
        .toSize();
}

void TouchButton::paintLabel(QPainter& painter, const QRectF& rect) const
{
    const QSizeF content = labelContentSize();
    QPointF origin(rect.center().x() - content.width() / 2, rect.center().y() - content.height() / 2);
    const QColor color = labelColor();
    if (!m_symbol.isEmpty()) {
        const double side = content.height();
        paintSymbol(painter, m_symbol, QRectF(origin, QSizeF(side, side)).adjusted(1, 1, -1, -1), color);
        origin.rx() += side + (text().isEmpty() ? 0 : points(kSymbolGapPoints));
    }
    if (text().isEmpty())
        return;
    painter.setFont(labelFont());
    painter.setPen(color);
    painter.drawText(QRectF(origin, QSizeF(rect.right() - origin.x(), content.height())),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void TouchButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(disabledOpacity());
    const QRectF shape = shapeRect();
    if (usesTouch())
        m_touch.apply(painter, shape.center());
    paintBackground(painter, shape);
    paintLabel(painter, shape.marginsRemoved(labelPadding()));
    paintOverlay(painter, shape);
}

QRectF TouchButton::shapeRect() const
{
    const QSizeF content = labelContentSize();
    const QMarginsF padding = labelPadding();
    // Two points of room for the hover growth, as the size hint keeps.
    const double hugging = content.width() + padding.left() + padding.right();
    const QSizeF shapeSize(m_fillsWidth ? std::max(hugging, width() - 2.0) : hugging,
                           content.height() + padding.top() + padding.bottom());
    return {QPointF((width() - shapeSize.width()) / 2, (height() - shapeSize.height()) / 2), shapeSize};
}

QPainterPath TouchButton::focusRingOutline() const { return ringAround(shapeRect()); }

QColor TouchButton::focusRingFill() const
{
    const QColor fill = shapeFill();
    if (!fill.isValid())
        return {};
    // Round the shape the ring's line keeps its whole width off the fill; a button with no room
    // round its shape has the line pressed in, onto the fill.
    const QRectF ring = focusRingOutline().boundingRect();
    return ring.top() > shapeRect().top() - points(kRingWidthPoints / 4) ? fill : QColor();
}

QRectF TouchButton::labelRect() const
{
    const QSizeF content = labelContentSize();
    const QPointF centre = shapeRect().marginsRemoved(labelPadding()).center();
    return {centre - QPointF(content.width() / 2, content.height() / 2), content};
}

QPainterPath TouchButton::ringAround(const QRectF& shape) const
{
    const double inset = points(kRingWidthPoints / 2);
    const QRectF inside = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    if (text().isEmpty()) {
        const QRectF ring = shape.adjusted(-inset, -inset, inset, inset).intersected(inside);
        return roundedOutline(ring, std::min(ring.height() / 2, points(7)));
    }
    // Rings keep clear of text: where the shape hugs the title, the ring goes round the title,
    // and its corners bend no nearer the title than its sides.
    const QRectF title = labelRect();
    const double side = points(kRingSidePoints);
    const double line = points(kRingClearancePoints);
    const QRectF around = shape.united(title.adjusted(-side, -line, side, line));
    const QRectF ring = around.adjusted(-inset, -inset, inset, inset).intersected(inside);
    const double room = std::min(title.left() - ring.left(), ring.right() - title.right());
    return roundedOutline(ring, std::max(0.0, std::min({ring.height() / 2, points(7), room})));
}

bool TouchButton::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

void TouchButton::refresh()
{
    if (usesTouch())
        m_touch.update(m_hovered, isDown(), isEnabled());
    onStateChanged();
    update();
}

void TouchButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    refresh();
    QAbstractButton::enterEvent(event);
}

void TouchButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    refresh();
    QAbstractButton::leaveEvent(event);
}

void TouchButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        refresh();
    QAbstractButton::changeEvent(event);
}

} // namespace controls
