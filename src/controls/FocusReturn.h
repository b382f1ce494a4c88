#pragma once

#include <QPointer>
#include <QWidget>

namespace controls {

/// Hands the keyboard focus back when an overlay or panel that took it goes away: back to the
/// widget that held it before, as long as the focus is still anywhere inside the overlay (the
/// overlay itself or whichever of its parts the user moved it to) or nowhere. A focus the user
/// has moved out of the overlay meanwhile is left where it is, while it can take the keys. A
/// widget that can take them no longer (hidden, disabled, scrolled out of view: `takesKeys`)
/// gets nothing: the window's home for the keys (`keyHome`) gets them instead. The focus holder
/// is the window's focus widget, which it keeps while the window is inactive. Main thread only.
class FocusReturn {
public:
    /// `overlay`: the widget whose own focus and its descendants' count as inside.
    explicit FocusReturn(const QWidget& overlay) : m_overlay(&overlay) {}

    /// Notes the current focus holder as the one to go back to. A holder inside the overlay is
    /// no place to go back to: the one noted before stays.
    void remember();
    /// Notes `widget` as the one to go back to, in place of the one noted before (null forgets).
    void returnTo(QWidget* widget) { m_before = widget; }
    /// Gives the focus back as described above and forgets the holder.
    void giveBack(Qt::FocusReason reason = Qt::OtherFocusReason);
    /// Forgets the holder noted and returns it.
    QWidget* forget();
    /// Whether `widget` is the overlay or lies inside it.
    bool isInside(const QWidget* widget) const;

private:
    const QWidget* m_overlay;
    QPointer<QWidget> m_before;
};

/// Gives the keys of `window` to `preferred` when it lies in that window and can take them
/// (`takesKeys`), else to the window's home for them (`keyHome`), else leaves them.
void giveKeysTo(QWidget& window, QWidget* preferred, Qt::FocusReason reason = Qt::OtherFocusReason);

} // namespace controls
