#include "controls/CardOverlay.h"

#include "controls/KeyHome.h"
#include "controls/Points.h"
#include "controls/PopoverPresenter.h"
#include "controls/ReduceMotion.h"
#include "controls/StatusViews.h"

#include <QEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace controls {

Motion cardPresenceMotion()
{
    return reduceMotion() ? Motion::curve(easeOutTiming, 0.15) : Motion::curve(easeOut.curve, easeOut.durationSeconds);
}

CardOverlay::CardOverlay(CardMotion motion, QWidget* parent)
    : QWidget(parent), m_motion(motion), m_backdrop(new ClickShield(this)), m_presence(0, [this] { onPresenceStep(); })
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_backdrop->setObjectName(QStringLiteral("backdrop"));
    hide();
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
}

void CardOverlay::openCard(const std::function<QWidget*()>& makeCard, const Motion& motion)
{
    // A card still fading out gives way to the new one at once.
    delete m_card;
    m_open = true;
    m_card = makeCard();
    m_card->hide();
    m_card->installEventFilter(this);
    m_snapshot = m_card->grab();
    m_presence.set(0);
    onPresenceStep();
    show();
    m_modal.begin();
    m_presence.animateTo(1, motion);
}

void CardOverlay::closeCard(const Motion& motion)
{
    m_open = false;
    // Before the card hides: a hidden focus holder would pass the focus on to whatever follows
    // it in the window.
    m_modal.end();
    if (m_card) {
        // A popover opened from the card lies over the window, not in the card: it goes with
        // the card, however the card is closed.
        for (auto* presenter : m_card->findChildren<PopoverPresenter*>())
            presenter->setPresented(false);
        m_snapshot = m_card->grab();
        m_card->hide();
    }
    m_presence.animateTo(0, motion);
    if (!m_presence.isMoving())
        onPresenceStep();
}

QRect CardOverlay::cardFace() const { return m_card ? m_card->rect() : QRect(); }

bool CardOverlay::isOnShadow(QEvent* event) const
{
    QPointF at;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: at = static_cast<QMouseEvent*>(event)->position(); break;
    case QEvent::Wheel: at = static_cast<QWheelEvent*>(event)->position(); break;
    default: return false;
    }
    return !cardFace().contains(at.toPoint());
}

void CardOverlay::onPresenceStep()
{
    if (!m_open && m_presence.value() <= 0) {
        if (m_card)
            m_card->deleteLater();
        m_card = nullptr;
        hide();
        return;
    }
    placeCard();
    const bool settled = m_open && m_presence.value() >= 1;
    if (m_card && settled != m_card->isVisible()) {
        m_card->setVisible(settled);
        if (settled) {
            m_snapshot = {};
            showKeysOnFirstStop();
        }
    }
    update();
}

void CardOverlay::showKeysOnFirstStop()
{
    // Until now the card was a picture: the keys waited on the overlay (or its key catcher),
    // where no ring shows them. A stop of the card the user has reached already keeps them.
    QWidget* focus = window()->focusWidget();
    if (!m_modal.isActive() || (focus && m_card->isAncestorOf(focus)))
        return;
    if (QWidget* first = firstTabStopIn(*m_card))
        first->setFocus(Qt::OtherFocusReason);
}

// Its look does not change with the keys: QWidget's default would draw the overlay again, and
// through its translucent backdrop the whole window beneath, whenever the keys reach or leave it
// (as `ModalFocus` moves them in at every opening).
void CardOverlay::focusInEvent(QFocusEvent* event) { event->accept(); }

void CardOverlay::focusOutEvent(QFocusEvent* event) { event->accept(); }

void CardOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double presence = std::clamp(m_presence.value(), 0.0, 1.0);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, m_motion.backdropOpacity * presence));
    if (m_snapshot.isNull() || !m_card || m_card->isVisible())
        return;
    const bool moves = !reduceMotion();
    const double from = m_open ? m_motion.entryScale : m_motion.exitScale;
    const double scale = moves ? from + (1 - from) * presence : 1.0;
    const double drop = moves && m_open ? points(m_motion.entryDropPoints) * (1 - presence) : 0;
    const QPointF anchor = motionAnchor();
    painter.setOpacity(presence);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(anchor + QPointF(0, drop));
    painter.scale(scale, scale);
    painter.translate(-anchor);
    painter.drawPixmap(m_card->pos(), m_snapshot);
}

void CardOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_backdrop->setGeometry(rect());
    placeCard();
}

bool CardOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    if (watched == m_card && event->type() == QEvent::LayoutRequest)
        cardLayoutRequested();
    if (watched == m_card && isOnShadow(event)) {
        // As on the backdrop: every left press, the second of a double click too.
        const auto* mouse = event->type() == QEvent::Wheel ? nullptr : static_cast<QMouseEvent*>(event);
        if (mouse && mouse->button() == Qt::LeftButton)
            m_backdrop->action();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace controls
