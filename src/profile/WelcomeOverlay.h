#pragma once

#include "controls/CardOverlay.h"

#include <functional>

class QLineEdit;

namespace profile {

class Profile;

/// The first-run welcome: a card over the whole of its parent on a backdrop dimmed to 18 %,
/// shown while the profile is welcoming. The ask step takes a first name and an icon ("Skip",
/// "Continue"); with a feedback address configured, the maker's note follows ("Share an idea",
/// "Start"). It edits only the profile; the profile decides what follows. Clicks on the backdrop
/// and the card's empty parts do nothing; Return continues (or starts), Escape skips (or
/// starts) unless a popover has it first.
///
/// The card fades in rising 14 pt and growing from 96 %, and leaves shrinking to 98 % as it
/// fades (standard curve, 0.32 s); with reduce-motion both only fade, over 0.15 s. The step
/// change slides the steps 8 pt up as one fades into the other. While it moves the card is drawn
/// as a picture and takes no input. Hidden, the overlay takes no input at all.
///
/// Main thread only; covers its parent, whose size it follows.
class WelcomeOverlay final : public controls::CardOverlay {
    Q_OBJECT
public:
    WelcomeOverlay(Profile& profile, QWidget* parent);
    ~WelcomeOverlay() override;

    /// What "Share an idea" does (the shell's feedback mail).
    void setSendFeedback(std::function<void()> send) { m_sendFeedback = std::move(send); }

    QLineEdit* nameField() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void placeCard() override;
    QPointF motionAnchor() const override;
    void escapePressed() override;
    QRect cardFace() const override;
    void cardLayoutRequested() override;

private:
    void followProfile();

    Profile& m_profile;
    std::function<void()> m_sendFeedback = [] {};
};

} // namespace profile
