/*
 * Runs a press-and-hold control that reports the start and end of a hold through onHold. The
 * pointer handlers and the button's key signals both lead to beginHold() and endHold(), whose
 * checks of m_holding keep the reports in pairs. Since a release may never arrive, hiding,
 * disabling, window deactivation and destruction end the hold too. refresh() derives visibility,
 * enabled state and opacity from availability and the hold.
 */
#include "panels/CompareControl.h"

#include "controls/EaseCurve.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/Symbols.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace panels {

CompareControl::CompareControl(QWidget* parent) : QAbstractButton(parent), m_opacity(0, [this] { update(); })
{
    setFixedSize(sizeHint());
    setMouseTracking(true); // a move without the button tells of a release sent elsewhere
    setAccessibleDescription(tr("Hold Space to compare"));
    // The button's own press and release come from the keys only: the pointer's are handled here.
    connect(this, &QAbstractButton::pressed, this, &CompareControl::beginHold);
    connect(this, &QAbstractButton::released, this, &CompareControl::endHold);
    refresh();
}

CompareControl::~CompareControl()
{
    // This can still call onHold(false), so whatever the callback uses must be alive when the
    // control is destroyed.
    endHold();
}

QSize CompareControl::sizeHint() const
{
    return {static_cast<int>(controls::points(18)), static_cast<int>(controls::points(16))};
}

void CompareControl::setAvailable(bool available)
{
    if (available == m_available)
        return;
    m_available = available;
    refresh();
}

void CompareControl::refresh()
{
    // A hold in progress keeps the control shown and enabled after it becomes unavailable, so the
    // release can still reach it.
    const bool shown = m_available || m_holding;
    // While hidden by opacity the widget still occupies its place, so pointer events are let
    // through to what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    // Hidden, it is no stop of the keys either.
    setEnabled(shown);
    m_opacity.animateTo(shown ? 1 : 0, controls::Motion::curve(controls::standardEaseOut, 0.15));
    update();
}

void CompareControl::endHold()
{
    if (!m_holding)
        return;
    // Cleared before the calls below because they can come back here: if availability was lost
    // during the hold, refresh() disables the button, changeEvent() calls endHold() again, and
    // that call returns at the check above. onHold(false) is thus reported once.
    m_holding = false;
    // A key's hold ended from elsewhere leaves the key nothing to end: its release clicks nothing.
    if (isDown())
        setDown(false);
    refresh();
    if (onHold)
        onHold(false);
}

void CompareControl::beginHold()
{
    if (m_holding || !m_available)
        return;
    // Set before refresh() and the callback, so both already see the hold as running.
    m_holding = true;
    refresh();
    if (onHold)
        onHold(true);
}

void CompareControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_holding || !m_available) {
        // An ignored press goes on to the parent widget.
        event->ignore();
        return;
    }
    beginHold();
}

void CompareControl::mouseMoveEvent(QMouseEvent* event)
{
    if (m_holding && !(event->buttons() & Qt::LeftButton))
        endHold();
}

void CompareControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        endHold();
}

void CompareControl::hideEvent(QHideEvent* event)
{
    endHold();
    QAbstractButton::hideEvent(event);
}

void CompareControl::showEvent(QShowEvent* event)
{
    // Done on show because the control may have been placed in another window since construction.
    // Qt keeps one entry per filter object, so repeated shows do not make the filter run twice.
    if (window())
        window()->installEventFilter(this);
    QAbstractButton::showEvent(event);
}

void CompareControl::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        endHold();
    QAbstractButton::changeEvent(event);
}

bool CompareControl::eventFilter(QObject* watched, QEvent* event)
{
    // Once the window is inactive, the key's release may go to another window. The event is only
    // observed and continues through the base class.
    if (watched == window() && event->type() == QEvent::WindowDeactivate)
        endHold();
    return QAbstractButton::eventFilter(watched, event);
}

void CompareControl::paintEvent(QPaintEvent*)
{
    // The animated opacity is tested, not availability, so the eye stays visible while it fades
    // out.
    if (m_opacity.value() <= 0)
        return;
    QPainter painter(this);
    painter.setOpacity(m_opacity.value());
    const QColor colour = m_holding ? controls::accent().resolve(this) : controls::secondaryLabelColor().resolve(this);
    const double side = controls::points(11);
    const QRectF glyph(QPointF((width() - side) / 2, (height() - side) / 2), QSizeF(side, side));
    controls::paintSymbol(painter, m_holding ? QStringLiteral("eye.slash.fill") : QStringLiteral("eye"), glyph, colour);
}

} // namespace panels
