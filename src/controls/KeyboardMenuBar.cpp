#include "controls/KeyboardMenuBar.h"

#include <QActionEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QStyleOptionMenuItem>

namespace controls {

namespace {

QAction* firstEnabled(const QList<QAction*>& actions)
{
    for (QAction* action : actions) {
        if (action->isVisible() && action->isEnabled() && !action->isSeparator())
            return action;
    }
    return nullptr;
}

} // namespace

KeyboardMenuBar::KeyboardMenuBar(QWidget* parent)
    : QMenuBar(parent)
{
    // Plain F10 only: Shift+F10 is the context menu's key.
    auto* open = new QShortcut(QKeySequence(Qt::Key_F10), this, this, &KeyboardMenuBar::openFirstMenu);
    open->setContext(Qt::WindowShortcut);
}

void KeyboardMenuBar::openFirstMenu()
{
    QAction* title = firstEnabled(actions());
    if (title == nullptr || title->menu() == nullptr)
        return;
    setActiveAction(title);
    if (QAction* item = firstEnabled(title->menu()->actions()))
        title->menu()->setActiveAction(item);
}

void KeyboardMenuBar::paintEvent(QPaintEvent* event)
{
    QMenuBar::paintEvent(event);
    QAction* current = activeAction();
    // Fusion highlights a title only while its menu is open; the bar holding the keys with its menu
    // closed would otherwise show nothing at all.
    if (!hasFocus() || current == nullptr || (current->menu() != nullptr && current->menu()->isVisible()))
        return;
    QPainter painter(this);
    QStyleOptionMenuItem option;
    initStyleOption(&option, current);
    option.rect = actionGeometry(current);
    option.state |= QStyle::State_Selected | QStyle::State_Sunken;
    style()->drawControl(QStyle::CE_MenuBarItem, &option, &painter, this);
}

void KeyboardMenuBar::actionEvent(QActionEvent* event)
{
    QMenuBar::actionEvent(event);
    if (event->type() == QEvent::ActionAdded && event->action()->menu() != nullptr)
        event->action()->menu()->installEventFilter(this);
}

bool KeyboardMenuBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && qobject_cast<QMenu*>(watched) != nullptr) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // The menu closes as it would, handing the keys to the bar; the bar's own Escape then
            // gives them back to the widget that had them.
            watched->event(event);
            if (hasFocus()) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QMenuBar::keyPressEvent(&escape);
            }
            return true;
        }
    }
    return QMenuBar::eventFilter(watched, event);
}

} // namespace controls
