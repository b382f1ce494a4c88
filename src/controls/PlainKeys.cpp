#include "controls/PlainKeys.h"

#include "controls/KeyHome.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace controls {

namespace {

bool hasMenuModifier(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
}

/// Keys that type a character (Qt names them by their character, below the special keys) and
/// the two that erase one.
bool typesOrErases(int key) { return key < Qt::Key_Escape || key == Qt::Key_Delete || key == Qt::Key_Backspace; }

/// Meets each key where it first arrives, the focus widget (or the window when nothing has the
/// focus), before the window's shortcuts are tried.
class PlainKeyRule final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
            return false;
        const auto* widget = static_cast<const QWidget*>(watched);
        const QWidget* focus = QApplication::focusWidget();
        if (focus ? widget != focus : !widget->isWindow())
            return false;
        auto& key = *static_cast<QKeyEvent*>(event);
        if (!keepsPlainKeyFromShortcuts(focus, *widget->window(), key))
            return false;
        // Accepted, the offer keeps the key a key press for the focus: no shortcut fires.
        key.accept();
        return true;
    }
};

} // namespace

bool keepsPlainKeyFromShortcuts(const QWidget* focus, const QWidget& window, const QKeyEvent& key)
{
    if (hasMenuModifier(key.modifiers()) || !typesOrErases(key.key()) || !hasKeyHome(window))
        return false;
    return focus == nullptr || focus != keyHome(window);
}

void installPlainKeyRule()
{
    static QPointer<PlainKeyRule> installed;
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application || installed)
        return;
    installed = new PlainKeyRule(application);
    application->installEventFilter(installed);
}

} // namespace controls
