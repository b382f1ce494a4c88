#pragma once

#include "controls/AnimatedValue.h"
#include "controls/ModalFocus.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace controls {

class ClickShield;

/// How a card comes and goes: the picture grows from `entryScale` and starts `entryDropPoints`
/// below its place (negative: above) as it fades in, and shrinks to `exitScale` as it fades out,
/// scaled about the subclass's `motionAnchor`. With reduce-motion it only fades.
struct CardMotion {
    double backdropOpacity;
    double entryScale;
    double exitScale;
    double entryDropPoints = 0;
};

/// How most cards come and go: the standard curve (0.32 s), or with reduce-motion a 0.15 s
/// ease-out.
Motion cardPresenceMotion();

/// A card over the whole of its parent, above a backdrop dimmed to `backdropOpacity` × presence.
/// The backdrop (a ClickShield named "backdrop") swallows clicks and scrolls; what a left click
/// there does is the subclass's. The card's shadow is backdrop too: clicks there outside the
/// card's face (`cardFace`) count as clicks on the backdrop. `openCard` takes a new card and fades it in, `closeCard` fades it
/// out and deletes it once gone. While presence moves the card is hidden and drawn as a picture
/// taken when it opened or closed (so it takes no input, and opacity effects inside it need not
/// nest); once settled open the live card shows. Hidden, the overlay takes no input at all.
/// While open the overlay is modal to the keyboard (`ModalFocus`): Tab stays inside it, Escape
/// runs `escapePressed` and no key reaches the window beneath. Once the card has settled open,
/// its first Tab stop takes the keys, ringed, unless they are on a part of the card already. The keyboard focus goes back where
/// it was before the card opened as soon as the card starts to close, if it is anywhere in the
/// overlay then.
///
/// Subclasses place the card (`placeCard`, called on every step, resize and card layout
/// change) and name the point it scales about. Main thread only; covers its parent, whose size it
/// follows.
class CardOverlay : public QWidget {
    Q_OBJECT
public:
    /// The card while one is shown (also while it fades out), else null.
    QWidget* card() const { return m_card; }
    double presence() const { return m_presence.value(); }

protected:
    CardOverlay(CardMotion motion, QWidget* parent);

    /// Replaces any card still leaving with `makeCard()`'s (built and sized by it, owned by this
    /// overlay) and fades it in with `motion`.
    void openCard(const std::function<QWidget*()>& makeCard, const Motion& motion);
    /// Fades the card out with `motion`, then deletes it and hides the overlay.
    void closeCard(const Motion& motion);
    /// Whether a card was opened and not closed since.
    bool isOpen() const { return m_open; }
    ClickShield& backdrop() const { return *m_backdrop; }

    virtual void placeCard() = 0;
    /// What Escape does, from whichever part of the overlay has the focus (unless that part
    /// takes the key for itself). Nothing by default.
    virtual void escapePressed() {}
    /// The card's face in the card's coordinates: the card less the margins its shadow is drawn
    /// in. The whole card by default.
    virtual QRect cardFace() const;
    /// The point the picture of the moving card scales about, in overlay coordinates.
    virtual QPointF motionAnchor() const = 0;
    /// The card asked for a new layout; by default it is placed again at once.
    virtual void cardLayoutRequested() { placeCard(); }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onPresenceStep();
    /// Gives the keys to the settled card's first stop (see the class comment).
    void showKeysOnFirstStop();
    /// A press, double click or scroll on the card's shadow goes to the backdrop.
    bool isOnShadow(QEvent* event) const;

    CardMotion m_motion;
    ClickShield* m_backdrop;
    QPointer<QWidget> m_card;
    QPixmap m_snapshot; ///< the card as drawn while it fades in or out
    bool m_open = false;
    AnimatedValue m_presence;
    ModalFocus m_modal{*this, [this] { escapePressed(); }};
};

} // namespace controls
