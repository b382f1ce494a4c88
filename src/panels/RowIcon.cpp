#include "panels/RowIcon.h"

#include "controls/AppearanceColors.h"
#include "controls/EaseCurve.h"
#include "controls/Points.h"
#include "controls/Symbols.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>

namespace panels {
namespace {

using controls::points;

constexpr double kFadeSeconds = 0.14;
constexpr double kGlyphWidgetPoints = 16; ///< a glyph widget draws its icon at 0.7 of its side

controls::Motion fadeMotion()
{
    return controls::Motion::curve(controls::standardEaseOut, kFadeSeconds);
}

} // namespace

RowIcon::RowIcon(const QString& help, const QString& symbol, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_touch([this] { update(); }), m_pop([this] { update(); }),
      m_opacity(1, [this] { fadeStep(); }), m_x(0, [this] { slideStep(); }), m_y(0, [this] { slideStep(); }),
      m_fade(new QGraphicsOpacityEffect(this))
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
    m_fade->setOpacity(1);
    m_fade->setEnabled(false);
    setGraphicsEffect(m_fade);
    setHelp(help);
    connect(this, &QAbstractButton::pressed, this, &RowIcon::refresh);
    // The glyph widget holds a colour of this appearance: give it the new one.
    controls::followAppearance(*this, [this] { refresh(); });
    connect(this, &QAbstractButton::released, this, &RowIcon::refresh);
}

RowIcon::RowIcon(const QString& help, QWidget* glyph, QWidget* parent) : RowIcon(help, QString(), parent)
{
    m_glyph = glyph;
    m_glyph->setParent(this);
    m_glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_glyph->setFixedSize(QSizeF(points(kGlyphWidgetPoints), points(kGlyphWidgetPoints)).toSize());
    m_glyph->move((width() - m_glyph->width()) / 2, (height() - m_glyph->height()) / 2);
    refresh();
}

QSize RowIcon::sizeHint() const
{
    return QSizeF(points(kWidthPoints), points(kHeightPoints)).toSize();
}

void RowIcon::setHelp(const QString& help)
{
    m_help = help;
    setToolTip(help);
    setAccessibleName(help);
}

void RowIcon::setSymbol(const QString& symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void RowIcon::setTint(const controls::DynamicColor* tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    refresh();
}

void RowIcon::popGlyph(double scale)
{
    m_pop.changed(scale);
}

QColor RowIcon::glyphColor() const
{
    if (m_tint)
        return m_tint->resolve(this);
    return (m_hover ? controls::labelColor() : controls::secondaryLabelColor()).resolve(this);
}

void RowIcon::refresh()
{
    m_touch.update(m_hover, isDown(), isEnabled());
    if (m_glyph) {
        QPalette palette = m_glyph->palette();
        palette.setColor(QPalette::WindowText, glyphColor());
        m_glyph->setPalette(palette);
    }
    update();
}

void RowIcon::setPresent(bool present, bool animated)
{
    if (present == m_present && animated)
        return;
    m_present = present;
    refreshClicks();
    if (present && isHidden()) {
        show();
        Q_EMIT presenceSettled();
    }
    if (animated)
        m_opacity.animateTo(present ? 1 : 0, fadeMotion());
    else
        m_opacity.set(present ? 1 : 0);
    fadeStep();
}

void RowIcon::fadeStep()
{
    const double opacity = m_opacity.value();
    m_fade->setOpacity(opacity);
    refreshClicks();
    // The effect renders off-screen; a fully shown icon draws directly.
    m_fade->setEnabled(opacity < 1);
    if (m_present || opacity > 0)
        return;
    // Hidden explicitly, so that showing the row later does not show an absent icon.
    const bool wasShown = !isHidden();
    if (wasShown || !testAttribute(Qt::WA_WState_ExplicitShowHide))
        hide();
    if (wasShown)
        Q_EMIT presenceSettled();
}

void RowIcon::moveTo(QPointF topLeft, bool animated)
{
    // Only an icon already drawn slides; one just coming in fades in where it belongs, instead
    // of crossing the row from wherever it last was.
    if (animated && isVisible() && m_opacity.value() > 0) {
        m_x.animateTo(topLeft.x(), fadeMotion());
        m_y.animateTo(topLeft.y(), fadeMotion());
        refreshClicks();
        return;
    }
    m_x.set(topLeft.x());
    m_y.set(topLeft.y());
    move(topLeft.toPoint());
    refreshClicks();
}

bool RowIcon::takesClicks() const
{
    return m_present && !m_opacity.isMoving() && m_opacity.value() >= 1 && !isSliding();
}

bool RowIcon::isSliding() const
{
    return m_x.isMoving() || m_y.isMoving();
}

void RowIcon::slideStep()
{
    move(QPointF(m_x.value(), m_y.value()).toPoint());
    refreshClicks();
}

void RowIcon::refreshClicks()
{
    // A click meant for the row beneath (its name) must not land on an icon coming in or passing
    // over it.
    setAttribute(Qt::WA_TransparentForMouseEvents, !takesClicks());
}

void RowIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    if (washOpacity() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(controls::withOpacity(controls::labelColor().resolve(this), washOpacity()));
        painter.drawRoundedRect(frame, points(4), points(4));
    }
    if (m_symbol.isEmpty())
        return;
    m_touch.apply(painter, frame.center());
    const double scale = m_pop.scale();
    const double glyph = points(kGlyphPoints) * scale;
    const QRectF glyphRect(frame.center().x() - glyph / 2, frame.center().y() - glyph / 2, glyph, glyph);
    controls::paintSymbol(painter, m_symbol, glyphRect, glyphColor());
}

void RowIcon::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    refresh();
    QAbstractButton::enterEvent(event);
}

void RowIcon::leaveEvent(QEvent* event)
{
    m_hover = false;
    refresh();
    QAbstractButton::leaveEvent(event);
}

void RowIcon::resizeEvent(QResizeEvent* event)
{
    if (m_glyph)
        m_glyph->move((width() - m_glyph->width()) / 2, (height() - m_glyph->height()) / 2);
    QAbstractButton::resizeEvent(event);
}

void RowIcon::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        refresh();
    QAbstractButton::changeEvent(event);
}

double placeRowIcons(const std::vector<RowIcon*>& icons, double trailingX, double centreY, double spacingPoints,
                     bool animated)
{
    double x = trailingX;     // the line of the present icons
    double fullX = trailingX; // the line they would make all present
    bool first = true;
    for (auto icon = icons.rbegin(); icon != icons.rend(); ++icon) {
        if (icon != icons.rbegin())
            fullX -= points(spacingPoints);
        fullX -= (*icon)->width();
        const double top = centreY - (*icon)->height() / 2.0;
        if (!(*icon)->isPresent()) {
            // A hidden icon waits where a hover will show it (a hover shows them all), so that it
            // never appears over the row's text, under the pointer.
            if ((*icon)->isHidden())
                (*icon)->moveTo(QPointF(fullX, top), false);
            continue;
        }
        if (!first)
            x -= points(spacingPoints);
        first = false;
        x -= (*icon)->width();
        (*icon)->moveTo(QPointF(x, top), animated);
    }
    return x;
}

} // namespace panels
