#pragma once

#include "controls/FocusReturn.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace controls {

/// Makes an overlay of a window modal to the keyboard while it is open, as its click shield makes
/// it modal to the pointer. Between `begin` and `end`:
/// - the keyboard focus stays inside the overlay: `begin` moves it in (onto the overlay itself
///   unless a part of it already has it), and a widget beneath that takes it meanwhile (a
///   program's `setFocus`) gives it back on the next turn of the main queue; the window's home
///   for the keys (`keyHome`) taking it, or any widget in a window that names no home, becomes
///   the place the focus returns to when the overlay closes;
/// - Tab and Shift+Tab walk the overlay's parts that take the focus by Tab, in the window's tab
///   order, round from the last to the first; with none, they do nothing;
/// - Escape that no part of the overlay takes for itself (a field may end its editing with it)
///   runs `onEscape`, whichever part has the focus;
/// - no key reaches a widget beneath; a plain key (no Ctrl, Alt or Meta) that the overlay's
///   parts pass on goes no further, nor starts a shortcut of the window, while keys with those
///   modifiers still reach the window and its menus. A key sent to a widget beneath goes to the
///   overlay's focus instead.
/// Overlays opened over one another nest: only the last one opened in a window holds its keys,
/// and is drawn on top of the others (`begin` brings it to the front, `bringToFront`). Closing
/// it hands the keys to the one below: to the part of it that had them, if that can still take
/// them (`takesKeys`), else to that overlay's last focused part or to the overlay itself. With
/// none below, `end` gives the focus back as `FocusReturn` does (to the widget that had it, or
/// to the window's home for the keys). Tab never stops on a scroll area's own frame (it shows
/// no focus; its arrows still scroll it from the part inside that has the focus), and a part
/// Tab reaches inside a scroll area is scrolled into view.
///
/// Main thread only. Owned by its overlay (the widget given), which it must not outlive.
class ModalFocus {
public:
    ModalFocus(QWidget& overlay, std::function<void()> onEscape);
    ~ModalFocus();
    ModalFocus(const ModalFocus&) = delete;
    ModalFocus& operator=(const ModalFocus&) = delete;

    /// Opens the overlay to the keyboard; call it once the overlay is shown. Again while open, it
    /// only moves the focus back in.
    void begin();
    /// Closes it: the keys go back to the window (or the overlay below) and the focus returns.
    void end(Qt::FocusReason reason = Qt::OtherFocusReason);
    bool isActive() const { return m_active; }
    void setOnEscape(std::function<void()> onEscape) { m_onEscape = std::move(onEscape); }

    /// Whether `widget` is the overlay or lies inside it.
    bool isInside(const QWidget* widget) const { return m_return.isInside(widget); }
    QWidget& overlay() const { return m_overlay; }
    /// Whether the overlay was destroyed while this stayed open (its owner outlived it).
    bool isGone() const { return !m_overlayAlive; }
    /// Gives the focus to the part of the overlay that had it last, else to the overlay itself.
    void focusInside();
    /// Moves the focus to the next (or previous) part that Tab reaches; nothing without one.
    void walk(bool forward);
    /// Moves the focus as `walk` does, but never round: at the last (first) part it stays. From
    /// a place Tab does not stop at (the overlay itself), forward goes to the first part and
    /// backward to the last.
    void step(bool forward);
    void escape();
    /// Notes `widget`, a widget beneath, as where the focus returns on `end`.
    void returnTo(QWidget* widget) { m_return.returnTo(widget); }
    /// Notes that `widget`, a part of the overlay, has the focus now.
    void noteFocus(QWidget* widget) { m_lastInside = widget; }

    /// Whether an overlay holds the keys of `window`, or of any window when it is null.
    static bool holdsKeys(const QWidget* window = nullptr);
    /// The overlay that holds the keys of `window` now (the last opened there), else null.
    static ModalFocus* holderOf(const QWidget& window);
    /// Gives the keys of `window` back after something that held them went (an alert, a panel):
    /// to the overlay that holds them now, preferring its part `preferred`; with none, to
    /// `preferred` or the window's home for the keys (`giveKeysTo`).
    static void giveKeysBack(QWidget& window, QWidget* preferred, Qt::FocusReason reason = Qt::OtherFocusReason);

private:
    bool isTabStop(const QWidget* widget) const;
    /// The keys come back to this overlay, which holds them now: `preferred` gets them if it is
    /// a part that can take them, else the focus goes inside as `focusInside` puts it. A part
    /// that has them already and can take them keeps them.
    void takeKeysBack(QWidget* preferred, Qt::FocusReason reason);

    QWidget& m_overlay;
    QPointer<QWidget> m_overlayAlive{&m_overlay};
    std::function<void()> m_onEscape;
    FocusReturn m_return;
    QPointer<QWidget> m_lastInside;
    bool m_active = false;
};

} // namespace controls
