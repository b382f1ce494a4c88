/*
 * Notes which widget held the window's focus before an overlay took it, and hands the focus back
 * later. A noted widget serves for one return only, so each return needs a fresh remember() or
 * returnTo() before it.
 */
#include "controls/FocusReturn.h"

#include "controls/KeyHome.h"

#include <utility>

namespace controls {

namespace {

/// The window's focus widget: the one keys go to whenever the window is active.
QWidget* focusOfWindow(const QWidget& overlay) { return overlay.window()->focusWidget(); }

} // namespace

void FocusReturn::remember()
{
    // With no focus widget, isInside() is false, so null replaces the holder noted before.
    QWidget* focused = focusOfWindow(*m_overlay);
    if (!isInside(focused))
        m_before = focused;
}

void FocusReturn::giveBack(Qt::FocusReason reason)
{
    // Taken out ahead of the early return, so that no old holder lingers; null if the widget has
    // been destroyed.
    const QPointer<QWidget> before = std::exchange(m_before, nullptr);
    QWidget* focused = focusOfWindow(*m_overlay);
    if (focused && !isInside(focused) && takesKeys(focused))
        return;
    giveKeysTo(*m_overlay->window(), before, reason);
}

QWidget* FocusReturn::forget() { return std::exchange(m_before, nullptr); }

void giveKeysTo(QWidget& window, QWidget* preferred, Qt::FocusReason reason)
{
    QWidget* target = preferred && preferred->window() == &window && takesKeys(preferred) ? preferred
                                                                                          : keyHome(window);
    if (target)
        target->setFocus(reason);
}

bool FocusReturn::isInside(const QWidget* widget) const
{
    for (; widget; widget = widget->parentWidget()) {
        if (widget == m_overlay)
            return true;
    }
    return false;
}

} // namespace controls
