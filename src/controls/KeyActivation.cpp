#include "controls/KeyActivation.h"

#include "controls/AccessibleControl.h"
#include "controls/DefaultButton.h"
#include "controls/KeyHome.h"
#include "controls/TextFocus.h"

#include <QAbstractButton>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace controls {

namespace {

/// How many key clicks are running (one inside another when a click opens what clicks again).
int runningKeyClicks = 0;

class KeyClickScope {
public:
    KeyClickScope() { ++runningKeyClicks; }
    ~KeyClickScope() { --runningKeyClicks; }
    KeyClickScope(const KeyClickScope&) = delete;
    KeyClickScope& operator=(const KeyClickScope&) = delete;
};

bool isClickKey(int key) { return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter; }

/// Ctrl (the other platform's Command), Alt and Meta make a key the menus'; Shift does not.
bool isMenuChord(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
}

/// The self-painted control behind `widget` when it offers the press action now, else null.
AccessibleControl* pressableControl(const QWidget& widget)
{
    auto* control = dynamic_cast<AccessibleControl*>(const_cast<QWidget*>(&widget));
    if (!control || !control->accessibleActionNames().contains(QAccessibleActionInterface::pressAction()))
        return nullptr;
    return control;
}

/// A push button that its dialog makes the default while it has the focus clicks itself on
/// Return, as Qt's dialogs have it.
bool takesReturnItself(const QWidget& focus, int key)
{
    const auto* push = qobject_cast<const QPushButton*>(&focus);
    return push && key != Qt::Key_Space && (push->autoDefault() || push->isDefault());
}

/// Sees every key before the widgets do and turns those that click into the focused control's
/// click. Its keys are the first stop of each key's journey, the focus widget; a key that has
/// passed the control on to its parents is no longer the control's.
class KeyClicks final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        QWidget* focus = QApplication::focusWidget();
        if (!focus || watched != focus)
            return false;
        auto& key = *static_cast<QKeyEvent*>(event);
        if (QAbstractButton* confirm = defaultPressedByKey(*focus, key.key(), key.modifiers())) {
            if (type == QEvent::KeyPress && !key.isAutoRepeat())
                clickByKey(*confirm);
            key.accept();
            return true;
        }
        if (!clicksByKey(*focus, key.key(), key.modifiers()))
            return false;
        bool taken = true;
        if (type == QEvent::KeyPress)
            taken = press(*focus, key);
        else if (type == QEvent::KeyRelease)
            taken = release(*focus, key);
        // A shortcut override accepted keeps the key a key press: no shortcut of the window takes
        // a key that clicks the focused control.
        if (taken)
            key.accept();
        return taken;
    }

private:
    static bool press(QWidget& focus, const QKeyEvent& key)
    {
        // A held key clicks once; its repeats stop here, so that they reach no panel around.
        if (key.isAutoRepeat())
            return true;
        // Qt holds a button down while Space is (its pressed look), and the release clicks.
        if (key.key() == Qt::Key_Space && qobject_cast<QAbstractButton*>(&focus))
            return false;
        clickByKey(focus);
        return true;
    }

    static bool release(QWidget& focus, const QKeyEvent& key)
    {
        auto* button = qobject_cast<QAbstractButton*>(&focus);
        if (!button || key.key() != Qt::Key_Space || key.isAutoRepeat() || !button->isDown())
            return false;
        // The key's press ends here and the click makes its own, run as a key's click.
        button->setDown(false);
        clickByKey(*button);
        return true;
    }
};

void installKeyActivationAtStart() { installKeyActivation(); }

} // namespace

void installKeyActivation()
{
    static QPointer<KeyClicks> installed;
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application || installed)
        return;
    installed = new KeyClicks(application);
    application->installEventFilter(installed);
}

bool isClickedByKeys(const QWidget& widget)
{
    if (!widget.isEnabled())
        return false;
    return qobject_cast<const QAbstractButton*>(&widget) || pressableControl(widget);
}

bool clicksByKey(const QWidget& focus, int key, Qt::KeyboardModifiers modifiers)
{
    if (!isClickKey(key) || isMenuChord(modifiers) || !isClickedByKeys(focus))
        return false;
    if (&focus == keyHome(*focus.window()))
        return false;
    return !takesReturnItself(focus, key);
}

QAbstractButton* defaultPressedByKey(const QWidget& focus, int key, Qt::KeyboardModifiers modifiers)
{
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || isMenuChord(modifiers) || isTextField(&focus))
        return nullptr;
    return defaultButtonAround(focus);
}

bool clickByKey(QWidget& control)
{
    if (!isClickedByKeys(control))
        return false;
    const KeyClickScope scope;
    if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
        button->click();
        return true;
    }
    pressableControl(control)->doAccessibleAction(QAccessibleActionInterface::pressAction());
    return true;
}

bool isClickingByKey() { return runningKeyClicks > 0; }

// Every program and test with a QApplication gets the rule, as it gets the focus rings.
Q_COREAPP_STARTUP_FUNCTION(installKeyActivationAtStart)

} // namespace controls
