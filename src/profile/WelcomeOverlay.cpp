/*
 * Shows the profile's welcome state as a card on an overlay. Changes arrive as welcomeChanged and
 * go through followProfile, which opens the card, turns it to the other step or closes it. Keys go
 * the other way: they call the profile, and the screen follows from its signal. The card holds
 * both steps and shows one, whose geometry is the card's visible shape. During an animated turn a
 * fader lies over the live steps and draws pictures of them.
 */
#include "profile/WelcomeOverlay.h"

#include "controls/CardBackground.h"
#include "controls/EaseCurve.h"
#include "controls/FocusRing.h"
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

constexpr double kRadiusPoints = 16;
constexpr double kShadowBlurPoints = 30;
constexpr double kShadowDropPoints = 14;
constexpr double kShadowOpacity = 0.25;
constexpr double kEntryDropPoints = 14;
constexpr double kStepShiftPoints = 8;
constexpr double kFocusDelaySeconds = 0.25;
constexpr controls::CardMotion kMotion{
    .backdropOpacity = 0.18, .entryScale = 0.96, .exitScale = 0.98, .entryDropPoints = kEntryDropPoints};

} // namespace

/// The card: the current step on the card background with its shadow; clicks, right clicks and
/// scrolls on its empty parts stop here and do nothing. A step change is drawn by the fader, a
/// layer over the steps that slides the old step's picture up and out and the new one up and in.
class WelcomeCard final : public controls::ClickShield {
public:
    // The steps and the fader are children of the card and go with it. The callback of m_step uses
    // m_fader, so m_fader must stay declared before it.
    WelcomeCard(Profile& profile, std::function<void()> share, QWidget* parent)
        : controls::ClickShield(parent)
        , m_ask(new WelcomeAskStep(profile, this))
        , m_note(new WelcomeNoteStep(profile, std::move(share), this))
        , m_fader(new Fader(this))
        , m_step(0, [this] { onStepMove(); })
    {
        auto* layout = new QVBoxLayout(this);
        const int margin = qRound(shadowMargin());
        // Room for the shadow: 30 pt on each side but 30 + 14 = 44 pt below, since the shadow is
        // painted 14 pt lower. Without it the widget's edge would cut the shadow off.
        layout->setContentsMargins(margin, margin, margin, margin + qRound(controls::points(kShadowDropPoints)));
        // Holds the card at its layout's size, so it resizes itself when one step is hidden and
        // the other shown.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addWidget(m_ask);
        layout->addWidget(m_note);
        m_note->hide();
        m_fader->hide();
    }

    static double shadowMargin() { return controls::points(kShadowBlurPoints); }
    /// The card without the margins of its shadow: the shown step.
    QRect face() const { return shape().toAlignedRect(); }
    WelcomeAskStep& ask() const { return *m_ask; }
    // Visibility is asked relative to the card, so the answer also holds while the card itself is
    // still hidden, as when its first step is chosen.
    bool showsNote() const { return m_note->isVisibleTo(this); }

    /// Turns to the note step (or back), sliding when `animated`.
    void showStep(bool note, bool animated)
    {
        if (note == showsNote())
            return;
        QWidget* from = note ? static_cast<QWidget*>(m_ask) : m_note;
        QWidget* to = note ? static_cast<QWidget*>(m_note) : m_ask;
        // The old step is pictured before it is hidden, the new one after it is shown: a hidden
        // step has no place in the layout.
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
        // Puts the fader over the new step at once, without waiting for the animation's next move.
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
        // Both pictures follow one progress. At 0.25, with a shift of 8 pt, the old one is 2 pt
        // above its place at opacity 0.75 and the new one 6 pt below its place at 0.25.
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF card = m_card->shape().translated(-pos());
            controls::paintCardBackground(painter,
                                          controls::CardShape::roundedRect(card, controls::points(kRadiusPoints)), this);
            // The shifted pictures would otherwise run past the card's top and bottom edges.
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

    // The clamp keeps the opacities within 0 to 1 even if the curve overshoots. From 1 on the
    // fader hides and the live step is seen and used again.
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
    : controls::CardOverlay(kMotion, parent), m_profile(profile)
{
    setObjectName(QStringLiteral("welcome"));
    setFocusPolicy(Qt::StrongFocus);
    // It covers the window: that it is on top says where the keys go.
    setProperty(controls::kOwnFocusLookProperty, true);
    connect(&profile, &Profile::welcomeChanged, this, &WelcomeOverlay::followProfile);
    // The profile may be welcoming already, and then no signal would come to open the card.
    followProfile();
}

WelcomeOverlay::~WelcomeOverlay() = default;

// Null while there is no card. The cast holds because followProfile makes the card, and makes it a
// WelcomeCard.
QLineEdit* WelcomeOverlay::nameField() const
{
    auto* welcomeCard = static_cast<WelcomeCard*>(card());
    return welcomeCard ? welcomeCard->ask().nameField() : nullptr;
}

void WelcomeOverlay::followProfile()
{
    if (m_profile.welcoming() && !isOpen()) {
        openCard(
            [this] {
                // The share action reads m_sendFeedback when clicked, so one installed after the
                // card opened still counts.
                auto* welcomeCard = new WelcomeCard(m_profile, [this] { m_sendFeedback(); }, this);
                welcomeCard->showStep(m_profile.welcomeNote(), false);
                welcomeCard->adjustSize();
                return welcomeCard;
            },
            controls::cardPresenceMotion());
        // The overlay takes the keys first, so Return already works before the name field gets the
        // focus.
        setFocus(Qt::OtherFocusReason);
        // When this runs the overlay may be gone, closed or on its note step, so each is checked
        // before the field takes the keys.
        platform::mainQueue().after(kFocusDelaySeconds, [self = QPointer<WelcomeOverlay>(this)] {
            if (self && self->isOpen() && self->nameField() && !self->m_profile.welcomeNote())
                self->nameField()->setFocus(Qt::OtherFocusReason);
        });
    } else if (!m_profile.welcoming() && isOpen()) {
        closeCard(controls::cardPresenceMotion());
    } else if (isOpen() && card()) {
        static_cast<WelcomeCard*>(card())->showStep(m_profile.welcomeNote(), true);
        // The name field went away with the ask step; with the focus here, Return starts.
        if (m_profile.welcomeNote())
            setFocus(Qt::OtherFocusReason);
    }
}

// Centres the whole widget, shadow room included. As the room below is 14 pt larger, the visible
// face sits 7 pt above the middle.
void WelcomeOverlay::placeCard()
{
    QWidget* welcomeCard = card();
    if (!welcomeCard)
        return;
    const QSize size = welcomeCard->sizeHint();
    welcomeCard->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                             size.height());
}

QPointF WelcomeOverlay::motionAnchor() const { return QRectF(card()->geometry()).center(); }

// On the ask step this is the same as Skip, so a name typed so far is emptied.
void WelcomeOverlay::escapePressed()
{
    m_profile.welcomeNote() ? m_profile.endWelcome() : m_profile.finishWelcome(false);
}

QRect WelcomeOverlay::cardFace() const
{
    auto* welcomeCard = static_cast<WelcomeCard*>(card());
    return welcomeCard ? welcomeCard->face() : QRect();
}

// While closed the overlay claims no key. Open, it accepts Return and Enter so that they do not
// travel on to the parent; other keys take the default path.
void WelcomeOverlay::keyPressEvent(QKeyEvent* event)
{
    if (!isOpen()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool note = m_profile.welcomeNote();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        note ? m_profile.endWelcome() : m_profile.finishWelcome(true);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

// Placing waits for the main queue instead of happening inside the request; the guarded pointer
// covers an overlay destroyed in between.
void WelcomeOverlay::cardLayoutRequested()
{
    platform::mainQueue().async([self = QPointer<WelcomeOverlay>(this)] {
        if (self)
            self->placeCard();
    });
}

} // namespace profile
