#include "controls/KeyHome.h"

#include <QObject>
#include <QScrollArea>
#include <QWidget>

namespace controls {

namespace {

/// Carries a window's home rule as a child of the window, so that both go together.
class KeyHomeRule final : public QObject {
public:
    KeyHomeRule(QWidget& window, std::function<QWidget*()> home) : QObject(&window), home(std::move(home)) {}
    std::function<QWidget*()> home;
};

KeyHomeRule* ruleOf(const QWidget& window)
{
    // Not `findChild`: without a meta-object of its own the rule would match any child.
    for (QObject* child : window.children()) {
        if (auto* rule = dynamic_cast<KeyHomeRule*>(child))
            return rule;
    }
    return nullptr;
}

/// Whether some of `widget` lies inside every widget around it up to its window. A widget of no
/// size (a key catcher that draws nothing) counts by the point where it lies.
bool isInView(const QWidget& widget)
{
    QRect area(QPoint(), widget.size().expandedTo(QSize(1, 1)));
    for (const QWidget* part = &widget; !part->isWindow(); part = part->parentWidget()) {
        const QWidget* around = part->parentWidget();
        if (!around)
            return false;
        area = area.translated(part->pos()) & around->rect();
        if (area.isEmpty())
            return false;
    }
    return !area.isEmpty();
}

} // namespace

void setKeyHome(QWidget& window, std::function<QWidget*()> home)
{
    if (KeyHomeRule* rule = ruleOf(window)) {
        rule->home = std::move(home);
        return;
    }
    new KeyHomeRule(window, std::move(home));
}

QWidget* keyHome(const QWidget& window)
{
    const KeyHomeRule* rule = ruleOf(window);
    QWidget* home = rule && rule->home ? rule->home() : nullptr;
    return takesKeys(home) ? home : nullptr;
}

bool hasKeyHome(const QWidget& window) { return ruleOf(window) != nullptr; }

bool takesKeys(const QWidget* widget)
{
    return widget && widget->isVisible() && widget->isEnabled() && isInView(*widget);
}

bool isVisibleTabStop(const QWidget& widget)
{
    return (widget.focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget.focusProxy() && takesKeys(&widget)
           && !qobject_cast<const QScrollArea*>(&widget);
}

QWidget* firstTabStopIn(const QWidget& part)
{
    QWidget* window = part.window();
    for (QWidget* widget = window->nextInFocusChain(); widget && widget != window; widget = widget->nextInFocusChain()) {
        if (part.isAncestorOf(widget) && isVisibleTabStop(*widget))
            return widget;
    }
    return nullptr;
}

} // namespace controls
