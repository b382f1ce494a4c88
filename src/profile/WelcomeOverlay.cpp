#include "profile/WelcomeOverlay.h"

#include "controls/CardBackground.h"
#include "controls/EaseCurve.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "controls/StatusViews.h"
#include "platform/MainQueue.h"
#include "profile/Profile.h"
#include "profile/WelcomeSteps.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace profile {

namespace {

constexpr double kBackdropOpacity = 0.18;
constexpr double kRadiusPoints = 16;
constexpr double kShadowBlurPoints = 30;
constexpr double kShadowDropPoints = 14;
constexpr double kShadowOpacity = 0.25;
constexpr double kEntryDropPoints = 14;
constexpr double kStepShiftPoints = 8;
constexpr double kFocusDelaySeconds = 0.25;

controls::Motion presenceMotion()
{
    return controls::reduceMotion() ? controls::Motion::curve(controls::easeOutTiming, 0.15)
                                    : controls::Motion::curve(controls::easeOut.curve, controls::easeOut.durationSeconds);
}

} // namespace

/// The card: the current step on the card background with its shadow; clicks, right clicks and
/// scrolls on its empty parts stop here and do nothing. A step change is drawn by the fader, a
/// layer over the steps that slides the old step's picture up and out and the new one up and in.
class WelcomeCard final : public controls::ClickShield {
public:
    WelcomeCard(Profile& profile, std::function<void()> share, QWidget* parent)
        : controls::ClickShield(parent)
        , m_ask(new WelcomeAskStep(profile, this))
        , m_note(new WelcomeNoteStep(profile, std::move(share), this))
        , m_fader(new Fader(this))
        , m_step(0, [this] { onStepMove(); })
    {
        auto* layout = new QVBoxLayout(this);
        const int margin = qRound(shadowMargin());
        layout->setContentsMargins(margin, margin, margin, margin + qRound(controls::points(kShadowDropPoints)));
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addWidget(m_ask);
        layout->addWidget(m_note);
        m_note->hide();
        m_fader->hide();
    }

    static double shadowMargin() { return controls::points(kShadowBlurPoints); }
    WelcomeAskStep& ask() const { return *m_ask; }
    bool showsNote() const { return m_note->isVisibleTo(this); }

    /// Turns to the note step (or back), sliding when `animated`.
    void showStep(bool note, bool animated)
    {
        if (note == showsNote())
            return;
        QWidget* from = note ? static_cast<QWidget*>(m_ask) : m_note;
        QWidget* to = note ? static_cast<QWidget*>(m_note) : m_ask;
        m_fader->from = animated ? from->grab() : QPixmap();
        from->hide();
        to->show();
        if (!animated)
            return;
        m_fader->to = to->grab();
        m_step.set(0);
        m_step.animateTo(1, controls::reduceMotion() ? controls::Motion::curve(controls::easeOutTiming, 0.15)
                                                    : controls::Motion::curve(controls::easeOut.curve,
                                                                              controls::easeOut.durationSeconds));
        onStepMove();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double radius = controls::points(kRadiusPoints);
        controls::paintSoftShadow(painter, shape().translated(0, controls::points(kShadowDropPoints)), radius,
                                  controls::points(kShadowBlurPoints), kShadowOpacity);
        controls::paintCardBackground(painter, controls::CardShape::roundedRect(shape(), radius), this);
    }

private:
    class Fader final : public QWidget {
    public:
        explicit Fader(WelcomeCard* card) : QWidget(card), m_card(card) {}
        QPixmap from;
        QPixmap to;
        double progress = 0;

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF card = m_card->shape().translated(-pos());
            controls::paintCardBackground(painter,
                                          controls::CardShape::roundedRect(card, controls::points(kRadiusPoints)), this);
            painter.setClipRect(card);
            const double shift = controls::points(kStepShiftPoints);
            painter.setOpacity(1 - progress);
            painter.drawPixmap(QPointF(card.left(), card.top() - shift * progress), from);
            painter.setOpacity(progress);
            painter.drawPixmap(QPointF(card.left(), card.top() + shift * (1 - progress)), to);
        }

    private:
        WelcomeCard* m_card;
    };

    QRectF shape() const
    {
        const QWidget* step = showsNote() ? static_cast<const QWidget*>(m_note) : m_ask;
        return QRectF(step->geometry());
    }

    void onStepMove()
    {
        const bool moving = m_step.value() < 1;
        m_fader->progress = std::clamp(m_step.value(), 0.0, 1.0);
        m_fader->setGeometry(rect());
        m_fader->setVisible(moving);
        if (moving)
            m_fader->raise();
        m_fader->update();
    }

    WelcomeAskStep* m_ask;
    WelcomeNoteStep* m_note;
    Fader* m_fader;
    controls::AnimatedValue m_step;
};

WelcomeOverlay::WelcomeOverlay(Profile& profile, QWidget* parent)
    : QWidget(parent), m_profile(profile), m_presence(0, [this] { onPresenceStep(); })
{
    setObjectName(QStringLiteral("welcome"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    auto* backdrop = new controls::ClickShield(this);
    backdrop->setObjectName(QStringLiteral("backdrop"));
    hide();
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    connect(&profile, &Profile::welcomeChanged, this, &WelcomeOverlay::followProfile);
    followProfile();
}

WelcomeOverlay::~WelcomeOverlay() = default;

QWidget* WelcomeOverlay::card() const { return m_card; }

QLineEdit* WelcomeOverlay::nameField() const { return m_card ? m_card->ask().nameField() : nullptr; }

void WelcomeOverlay::followProfile()
{
    if (m_profile.welcoming() && !m_shown) {
        delete m_card;
        m_shown = true;
        m_card = new WelcomeCard(m_profile, [this] { m_sendFeedback(); }, this);
        m_card->showStep(m_profile.welcomeNote(), false);
        m_card->hide();
        m_card->installEventFilter(this);
        m_card->adjustSize();
        m_snapshot = m_card->grab();
        m_presence.set(0);
        onPresenceStep();
        show();
        raise();
        setFocus(Qt::OtherFocusReason);
        m_presence.animateTo(1, presenceMotion());
        platform::mainQueue().after(kFocusDelaySeconds, [self = QPointer<WelcomeOverlay>(this)] {
            if (self && self->m_shown && self->nameField() && !self->m_profile.welcomeNote())
                self->nameField()->setFocus(Qt::OtherFocusReason);
        });
    } else if (!m_profile.welcoming() && m_shown) {
        m_shown = false;
        if (m_card) {
            m_snapshot = m_card->grab();
            m_card->hide();
        }
        m_presence.animateTo(0, presenceMotion());
        if (!m_presence.isMoving())
            onPresenceStep();
    } else if (m_shown && m_card) {
        m_card->showStep(m_profile.welcomeNote(), true);
        if (m_profile.welcomeNote())
            setFocus(Qt::OtherFocusReason);
    }
}

void WelcomeOverlay::onPresenceStep()
{
    if (!m_shown && m_presence.value() <= 0) {
        if (m_card)
            m_card->deleteLater();
        m_card = nullptr;
        hide();
        return;
    }
    placeCard();
    // The live card shows once it has settled; in motion it is drawn as a picture.
    const bool settled = m_shown && m_presence.value() >= 1;
    if (m_card && settled != m_card->isVisible()) {
        m_card->setVisible(settled);
        if (settled)
            m_snapshot = {};
    }
    update();
}

void WelcomeOverlay::placeCard()
{
    if (!m_card)
        return;
    const QSize size = m_card->sizeHint();
    m_card->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
}

void WelcomeOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double presence = std::clamp(m_presence.value(), 0.0, 1.0);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, kBackdropOpacity * presence));
    if (m_snapshot.isNull() || !m_card || m_card->isVisible())
        return;
    // In from 14 pt below growing from 96 %, out shrinking to 98 %; reduce-motion only fades.
    const bool moves = !controls::reduceMotion();
    const double scale = !moves ? 1.0 : m_shown ? 0.96 + 0.04 * presence : 0.98 + 0.02 * presence;
    const double drop = moves && m_shown ? controls::points(kEntryDropPoints) * (1 - presence) : 0;
    const QPointF centre = QRectF(m_card->geometry()).center();
    painter.setOpacity(presence);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(centre + QPointF(0, drop));
    painter.scale(scale, scale);
    painter.translate(-centre);
    painter.drawPixmap(m_card->pos(), m_snapshot);
}

void WelcomeOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (auto* backdrop = findChild<controls::ClickShield*>(QStringLiteral("backdrop"), Qt::FindDirectChildrenOnly))
        backdrop->setGeometry(rect());
    placeCard();
}

void WelcomeOverlay::keyPressEvent(QKeyEvent* event)
{
    if (!m_shown) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool note = m_profile.welcomeNote();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        note ? m_profile.endWelcome() : m_profile.finishWelcome(true);
        break;
    case Qt::Key_Escape:
        note ? m_profile.endWelcome() : m_profile.finishWelcome(false);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

bool WelcomeOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    if (watched == m_card && event->type() == QEvent::LayoutRequest)
        platform::mainQueue().async([self = QPointer<WelcomeOverlay>(this)] {
            if (self)
                self->placeCard();
        });
    return QWidget::eventFilter(watched, event);
}

} // namespace profile
