/*
 * Draws a selectable tile button and animates its fill and outline. Presses, hovering, selection
 * and enabling all lead to one method, follow, which derives both opacity targets from the current
 * flags; each flag must therefore be changed before follow is called. The animated values request
 * repaints as they move, and painting reads their present values instead of the targets. Sizing
 * and painting share one table of label measures, chosen by layout.
 */
#include "panels/TileStyle.h"

#include "controls/EaseCurve.h"
#include "controls/Points.h"
#include "controls/Symbols.h"
#include "panels/PanelFont.h"

#include <QAccessibleActionInterface>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace panels {
namespace {

using controls::points;

constexpr double kSelectSeconds = 0.14;
constexpr double kHoverSeconds = 0.1;
constexpr double kDotPoints = 7;

// Measures in unscaled points; painting passes them through points() before using them as lengths.
struct LabelMetrics {
    double symbolSlot;   ///< the slot's width (compact) or height (large)
    double symbolPoints; ///< the glyph's size in it
    double gap;
    double height;
};

LabelMetrics metricsFor(TileLabel::Layout layout)
{
    if (layout == TileLabel::Layout::large)
        return {20, 16, 6, 60};
    return {14, 11, 5, 28};
}

} // namespace

double TileStyle::fillOpacity(bool pressed, bool selected, bool hover)
{
    if (pressed)
        return 0.16;
    // Selection hides hovering: a selected tile has the same fill whether or not the pointer is
    // over it.
    if (selected)
        return 0.15;
    return hover ? 0.11 : 0.065;
}

double TileStyle::strokeOpacity(bool selected, bool hover)
{
    if (selected)
        return 0.22;
    return hover ? 0.16 : 0.06;
}

// Both opacities start at their resting values for the given style, so a tile created selected
// appears that way without fading in.
Tile::Tile(TileLabel label, TileStyle style, QWidget* parent)
    : QAbstractButton(parent), m_label(std::move(label)), m_style(style),
      m_fill(TileStyle::fillOpacity(false, style.selected, false), [this] { update(); }),
      m_stroke(TileStyle::strokeOpacity(style.selected, false), [this] { update(); }), m_touch([this] { update(); })
{
    setAttribute(Qt::WA_Hover);
    // The tile takes focus by the Tab key but not by a click, so clicking it leaves the keyboard
    // focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_label.title);
    // Qt updates the down state before it emits either signal, so follow reads the new state here.
    connect(this, &QAbstractButton::pressed, this, [this] { follow(controls::Motion::immediate()); });
    connect(this, &QAbstractButton::released, this, [this] { follow(controls::Motion::immediate()); });
}

void Tile::setLabel(TileLabel label)
{
    // Compared before the move below overwrites the old layout. A new layout changes the tile's
    // height, 28 against 60 points, so the parent layout has to be told.
    const bool resized = label.layout != m_label.layout;
    m_label = std::move(label);
    setAccessibleName(m_label.title);
    if (resized)
        updateGeometry();
    update();
}

void Tile::setSelected(bool selected)
{
    // Setting the same state again must not start another animation.
    if (selected == m_style.selected)
        return;
    m_style.selected = selected;
    follow(controls::Motion::curve(controls::standardEaseOut, kSelectSeconds));
}

void Tile::addAccessibleState(QAccessible::State& state) const
{
    state.selectable = true;
    state.selected = m_style.selected;
}

QStringList Tile::accessibleActionNames() const
{
    if (!isEnabled())
        return {};
    return {QAccessibleActionInterface::pressAction()};
}

// The name is ignored because press is the one action offered. A disabled tile offers none, and
// click() does nothing on a disabled button.
void Tile::doAccessibleAction(const QString&)
{
    click();
}

// The motion applies to the two opacities; the touch feedback gets the raw flags. The explicit
// update is needed when neither target changes, as when a tile is merely disabled.
void Tile::follow(const controls::Motion& motion)
{
    m_fill.animateTo(TileStyle::fillOpacity(isDown(), m_style.selected, m_hover), motion);
    m_stroke.animateTo(TileStyle::strokeOpacity(m_style.selected, m_hover), motion);
    m_touch.update(m_hover, isDown(), isEnabled());
    update();
}

double Tile::heightPoints() const
{
    return metricsFor(m_label.layout).height;
}

QSize Tile::sizeHint() const
{
    const QFontMetricsF title(panelFont(*this, 10.5, QFont::Medium));
    const LabelMetrics metrics = metricsFor(m_label.layout);
    const double text = title.horizontalAdvance(m_label.title);
    const double width = m_label.layout == TileLabel::Layout::large
        ? std::max(text, metrics.symbolPoints)
        : metrics.symbolSlot + metrics.gap + text;
    return QSizeF(width + points(16), points(heightPoints())).toSize();
}

// The title does not count towards the minimum width, because painting shortens it with an
// ellipsis when room is short.
QSize Tile::minimumSizeHint() const
{
    return QSizeF(points(28), points(heightPoints())).toSize();
}

// The whole frame takes clicks, including the half-point margin and the corners outside the drawn
// shape.
bool Tile::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

void Tile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QRectF shape = shapeRect();
    // Applied before anything is drawn so that fill, outline and label take on the same pose.
    m_touch.apply(painter, shape.center());
    const QColor primary = controls::labelColor().resolve(this);
    const double corner = points(m_style.cornerPoints);
    painter.setPen(Qt::NoPen);
    painter.setBrush(controls::withOpacity(primary, m_fill.value()));
    painter.drawRoundedRect(shape, corner, corner);
    // A pen is centred on its path, so a 0.5-point line needs a 0.25-point inset to keep its outer
    // edge on the shape's edge. The radius shrinks by the same amount, 8 to 7.75, to keep the
    // corners concentric.
    const double inset = points(0.25);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(controls::withOpacity(primary, m_stroke.value()), points(0.5)));
    painter.drawRoundedRect(shape.adjusted(inset, inset, -inset, -inset), corner - inset, corner - inset);
    paintLabel(painter, shape);
}

QRectF Tile::shapeRect() const
{
    // Half a point of room on every side for the hover growth.
    return QRectF(rect()).adjusted(points(0.5), points(0.5), -points(0.5), -points(0.5));
}

QPainterPath Tile::focusRingOutline() const
{
    // The ring's path lies one point inside the shape, with its radius reduced to match: 8 becomes
    // 7.
    const double inset = points(1);
    return controls::roundedOutline(shapeRect().adjusted(inset, inset, -inset, -inset),
                                    points(m_style.cornerPoints) - inset);
}

void Tile::paintLabel(QPainter& painter, const QRectF& shape) const
{
    const QColor primary = controls::labelColor().resolve(this);
    const QFont font = panelFont(*this, 10.5, QFont::Medium);
    const QFontMetricsF title(font);
    const LabelMetrics metrics = metricsFor(m_label.layout);
    // Without a dot or symbol no slot is reserved, and the title is centred alone.
    const bool hasSymbol = m_label.dot || !m_label.symbol.isEmpty();
    const double textWidth = std::min(title.horizontalAdvance(m_label.title), shape.width() - points(8));
    const QString text = title.elidedText(m_label.title, Qt::ElideRight, textWidth);
    painter.setFont(font);

    QRectF symbolRect;
    QRectF textRect;
    if (m_label.layout == TileLabel::Layout::large) {
        // Symbol and title are centred as one block. At one pixel per point with a title 14 high,
        // the block is 20 + 6 + 14 = 40: it starts 20 above the centre, and the title starts 26
        // below that top.
        const double height = (hasSymbol ? points(metrics.symbolSlot + metrics.gap) : 0) + title.height();
        const double top = shape.center().y() - height / 2;
        symbolRect = QRectF(shape.center().x() - points(metrics.symbolSlot) / 2, top, points(metrics.symbolSlot),
                            points(metrics.symbolSlot));
        textRect = QRectF(shape.left(), top + height - title.height(), shape.width(), title.height());
    } else {
        // In a row the slot and gap take 14 + 5 = 19 points, and the title starts that far from
        // the group's left edge. The width uses the shortened text, so the group stays centred
        // after eliding.
        const double slot = hasSymbol ? points(metrics.symbolSlot + metrics.gap) : 0;
        const double width = slot + title.horizontalAdvance(text);
        const double left = shape.center().x() - width / 2;
        symbolRect = QRectF(left, shape.center().y() - points(metrics.symbolSlot) / 2, points(metrics.symbolSlot),
                            points(metrics.symbolSlot));
        // The extra pixel is slack, so rounding of the text width does not clip the last letter.
        textRect = QRectF(left + slot, shape.top(), width - slot + 1, shape.height());
    }
    if (m_label.dot) {
        const double dot = points(kDotPoints);
        const QPointF centre = symbolRect.center();
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_label.dot->resolve(this));
        painter.drawEllipse(QRectF(centre.x() - dot / 2, centre.y() - dot / 2, dot, dot));
    } else if (!m_label.symbol.isEmpty()) {
        const double glyph = points(metrics.symbolPoints);
        const QPointF centre = symbolRect.center();
        controls::paintSymbol(painter, m_label.symbol, QRectF(centre.x() - glyph / 2, centre.y() - glyph / 2, glyph, glyph),
                              primary);
    }
    // Set again because drawing the dot switches the pen off, which would leave the title
    // invisible.
    painter.setPen(primary);
    const Qt::Alignment align = m_label.layout == TileLabel::Layout::large ? Qt::AlignHCenter : Qt::AlignLeft;
    painter.drawText(textRect, align | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void Tile::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    follow(controls::Motion::curve(controls::standardEaseOut, kHoverSeconds));
    QAbstractButton::enterEvent(event);
}

void Tile::leaveEvent(QEvent* event)
{
    m_hover = false;
    follow(controls::Motion::curve(controls::standardEaseOut, kHoverSeconds));
    QAbstractButton::leaveEvent(event);
}

void Tile::changeEvent(QEvent* event)
{
    // The new state reaches the touch feedback and the 0.45 dimming is repainted at once, with no
    // fade.
    if (event->type() == QEvent::EnabledChange)
        follow(controls::Motion::immediate());
    QAbstractButton::changeEvent(event);
}

} // namespace panels
