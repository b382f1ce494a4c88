#pragma once

#include "controls/CardOverlay.h"

#include <QPointer>

namespace controls {
class PanelKeys;
}

namespace profile {

class Profile;
class ProfileCard;
class ProfilePage;

/// The profile page over the whole of its parent: while the page model says it is open, a card
/// of max(560, min(W − 56, 1240)) × max(420, min(H − 56, 1040)) points, centred on a backdrop
/// dimmed to 28 %. A left click on the backdrop (also where the card's shadow lies), Escape (wherever the focus is inside the page)
/// and the card's close button close the page; Return does nothing; clicks on the card's empty
/// parts do nothing. Each opening builds a new card, so its name editing and icon chooser start
/// closed.
///
/// The card comes in from 16 pt below, growing from 96 % as it fades in, and leaves shrinking
/// to 98 % as it fades out (standard curve, 0.32 s); with reduce-motion both only fade, over
/// 0.15 s. While the card moves it is drawn as a picture and takes no input. Closed, the overlay
/// is hidden and takes no input at all.
///
/// Main thread only; covers its parent, whose size it follows.
class ProfileOverlay final : public controls::CardOverlay {
    Q_OBJECT
public:
    ProfileOverlay(ProfilePage& page, Profile& profile, QWidget* parent);
    ~ProfileOverlay() override;

    /// The card while one is shown (also while it fades out), else null.
    ProfileCard* profileCard() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void placeCard() override;
    QPointF motionAnchor() const override;
    void escapePressed() override;
    QRect cardFace() const override;

private:
    void followPage();

    ProfilePage& m_page;
    Profile& m_profile;
    controls::PanelKeys* m_keys;
};

} // namespace profile
