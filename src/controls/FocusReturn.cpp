#include "controls/FocusReturn.h"

#include <QApplication>

#include <utility>

namespace controls {

void FocusReturn::remember()
{
    QWidget* focused = QApplication::focusWidget();
    if (!isInside(focused))
        m_before = focused;
}

void FocusReturn::giveBack(Qt::FocusReason reason)
{
    const QPointer<QWidget> before = std::exchange(m_before, nullptr);
    QWidget* focused = QApplication::focusWidget();
    if (focused && !isInside(focused))
        return;
    if (before && before->isVisible() && before->isEnabled())
        before->setFocus(reason);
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
