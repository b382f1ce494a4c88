#include "controls/StatusViews.h"

#include "controls/FocusRing.h"
#include "controls/FrameScheduler.h"
#include "controls/KeyHome.h"
#include "controls/Palette.h"
#include "controls/Points.h"

#include "platform/Clock.h"
#include "platform/MainQueue.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace controls {

FlatSpinner::FlatSpinner(double sizePoints, QWidget* parent)
    : QWidget(parent), m_size(points(sizePoints)), m_startTime(platform::processClock().now()),
      m_frameId(FrameScheduler::makeId())
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
}

FlatSpinner::~FlatSpinner()
{
    FrameScheduler::shared().remove(m_frameId);
}

QSize FlatSpinner::sizeHint() const
{
    return QSizeF(m_size, m_size).toSize();
}

QRectF FlatSpinner::ringRect() const
{
    const double inset = points(1);
    return QRectF(inset, inset, m_size - 2 * inset, m_size - 2 * inset);
}

double FlatSpinner::angleDegrees() const
{
    const double turns = (platform::processClock().now() - m_startTime) / kTurnSeconds;
    return -360.0 * (turns - std::floor(turns));
}

void FlatSpinner::showEvent(QShowEvent*)
{
    FrameScheduler::shared().request(m_frameId, [this] {
        update();
        return true;
    });
}

void FlatSpinner::hideEvent(QHideEvent*)
{
    FrameScheduler::shared().remove(m_frameId);
}

void FlatSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(secondaryLabelColor().resolve(this), points(kLineWidthPoints));
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QRectF ring = ringRect();
    // Qt angles run anticlockwise in 1/16 degree; the ring covers three quarters from the start.
    const int start = int(std::lround(-angleDegrees() * 16));
    painter.drawArc(ring, start, 270 * 16);
}

ClickShield::ClickShield(QWidget* parent) : QWidget(parent) {}

void ClickShield::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        action();
}

void ClickShield::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

PanelKeys::PanelKeys(QWidget* parent) : QWidget(parent), m_focusReturn(parent ? *parent : *this)
{
    // Not a Tab stop: it has no size to show a ring on; the card it serves shows where its
    // Return and Escape go.
    setFocusPolicy(Qt::ClickFocus);
    setProperty(kOwnFocusLookProperty, true);
    setFixedSize(0, 0);
    // A window names its own home (the main window's grid); a card or panel takes this one.
    if (parent && !hasKeyHome(*parent))
        setKeyHome(*parent, [self = QPointer<PanelKeys>(this)] { return self.data(); });
}

void PanelKeys::showEvent(QShowEvent*)
{
    m_focusReturn.remember();
    platform::mainQueue().async([self = QPointer<PanelKeys>(this)] {
        if (!self || !self->isVisible())
            return;
        // The card opens with its first stop ringed, where the user sees the keys; the catcher
        // takes them only from a card with no stop.
        QWidget* first = self->parentWidget() ? firstTabStopIn(*self->parentWidget()) : nullptr;
        (first ? first : self.data())->setFocus(Qt::OtherFocusReason);
    });
}

void PanelKeys::hideEvent(QHideEvent*)
{
    m_focusReturn.giveBack();
}

void PanelKeys::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: onReturn(); return;
    case Qt::Key_Escape: onEscape(); return;
    default: event->ignore();
    }
}

} // namespace controls
