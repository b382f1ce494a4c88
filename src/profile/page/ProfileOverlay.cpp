/*
 * Makes a card overlay follow the page model's open state. Escape and a click on the backdrop
 * never close the card directly: they call `close` on the model, whose `isOpenChanged` leads back
 * to `followPage`, and that opens or closes the card. The remaining overrides tell the base class
 * where the card's face lies within the larger widget that also holds its shadow.
 */
#include "profile/page/ProfileOverlay.h"

#include "controls/FocusRing.h"
#include "controls/Points.h"
#include "controls/StatusViews.h"
#include "profile/page/ProfileCard.h"
#include "profile/page/ProfilePage.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLayout>

namespace profile {

namespace {

constexpr controls::CardMotion kPageMotion{.backdropOpacity = 0.28, .entryScale = 0.96, .exitScale = 0.98, .entryDropPoints = 16};

} // namespace

ProfileOverlay::ProfileOverlay(ProfilePage& page, Profile& profile, QWidget* parent)
    : controls::CardOverlay(kPageMotion, parent), m_page(page), m_profile(profile), m_keys(new controls::PanelKeys(this))
{
    setObjectName(QStringLiteral("profile-page"));
    setFocusPolicy(Qt::StrongFocus);
    // It covers the window: that it is on top says where the keys go.
    setProperty(controls::kOwnFocusLookProperty, true);
    backdrop().action = [this] { m_page.close(); };
    m_keys->onEscape = [this] { m_page.close(); };
    connect(&page, &ProfilePage::isOpenChanged, this, &ProfileOverlay::followPage);
    // The page may already be open when the overlay is made, and no signal would then announce it.
    followPage();
}

ProfileOverlay::~ProfileOverlay() = default;

// The cast holds because `followPage` is where cards are made here, and it makes only this type. A
// null card stays null.
ProfileCard* ProfileOverlay::profileCard() const { return static_cast<ProfileCard*>(card()); }

// Compares the model's state with the overlay's own and acts only when they differ, so an extra
// call neither builds a second card nor starts a second exit.
void ProfileOverlay::followPage()
{
    if (m_page.isOpen() && !isOpen()) {
        openCard(
            [this] {
                auto* profileCard = new ProfileCard(m_page, m_profile, this);
                profileCard->setFaceSize(ProfileCard::faceSizeFor(QSizeF(size())).toSize());
                // Laid out before its picture is taken for the entrance: the scroll view decides
                // on its bar only when the layout requests come through.
                profileCard->layout()->activate();
                // The null receiver means that pending layout requests of every widget are
                // delivered, including those of widgets nested deep in the card.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                return profileCard;
            },
            controls::cardPresenceMotion());
    } else if (!m_page.isOpen() && isOpen()) {
        closeCard(controls::cardPresenceMotion());
    }
}

// Centres the face, not the widget. In a 1000 × 800 overlay the face is 944 × 744 and its corner
// belongs at (28, 28); the widget then moves further up and left by the face's offset inside it.
// An overlay 500 wide still gets a face of 560, which starts at −30 and overhangs both sides
// equally.
void ProfileOverlay::placeCard()
{
    auto* profileCard = this->profileCard();
    if (!profileCard)
        return;
    const QSize face = ProfileCard::faceSizeFor(QSizeF(size())).toSize();
    profileCard->setFaceSize(face);
    const QRect faceRect((width() - face.width()) / 2, (height() - face.height()) / 2, face.width(), face.height());
    profileCard->move(faceRect.topLeft() - profileCard->faceRect().topLeft());
}

// Takes the centre of the face, so uneven shadow margins do not shift the motion. A card must
// exist, as it is read without a test.
QPointF ProfileOverlay::motionAnchor() const
{
    return QRectF(card()->geometry()).marginsRemoved(ProfileCard::shadowMargins()).center();
}

void ProfileOverlay::escapePressed() { m_page.close(); }

QRect ProfileOverlay::cardFace() const
{
    auto* profileCard = this->profileCard();
    return profileCard ? profileCard->faceRect() : QRect();
}

void ProfileOverlay::keyPressEvent(QKeyEvent* event)
{
    // Keys the focused part of the card leaves unhandled come here.
    if (!isOpen()) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    // Return and Enter are accepted, so they do not travel on to the parent widget.
    case Qt::Key_Return:
    case Qt::Key_Enter: break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

} // namespace profile
