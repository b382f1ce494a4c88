#include "library/keys/LibraryKeyMonitor.h"

#include "library/LibraryStore.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace library {

namespace {

/// The rules the key handling cannot see from this layer: which focus is clicked by the keys,
/// which is the window's home for them.
struct FocusRules {
    const std::function<bool(const QWidget&)>& isControl;
    const std::function<bool(const QWidget&)>& isHome;
};

KeyFocus focusOf(const QWidget* focus, const FocusRules& rules)
{
    if (focus == nullptr)
        return KeyFocus::other;
    if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus)
        || qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus)
        || (qobject_cast<const QComboBox*>(focus) && static_cast<const QComboBox*>(focus)->isEditable()))
        return KeyFocus::text;
    if (qobject_cast<const QAbstractSlider*>(focus) || focus->property(kKeepsArrowKeysProperty).toBool())
        return KeyFocus::slider;
    if (focus->property(kPhotoGridProperty).toBool())
        return KeyFocus::photoGrid;
    if (rules.isHome && rules.isHome(*focus))
        return KeyFocus::home;
    if (rules.isControl && rules.isControl(*focus))
        return KeyFocus::control;
    return KeyFocus::other;
}

/// The key of the US layout at an xkb keycode (the scan code Linux platforms report: the evdev
/// code plus 8), for the letter keys of the library's table; 0 for any other place.
int usKeyAt(quint32 keycode)
{
    switch (keycode) {
    case 26: return Qt::Key_E;
    case 32: return Qt::Key_O;
    case 34: return Qt::Key_BracketLeft;
    case 35: return Qt::Key_BracketRight;
    case 51: return Qt::Key_Backslash;
    case 54: return Qt::Key_C;
    case 58: return Qt::Key_M;
    default: return 0;
    }
}

/// Keys are named by what the layout types (M is the key labelled M, on AZERTY and QWERTZ
/// alike). A layout without Latin letters (Cyrillic, Greek…) types other letters at those
/// keys; there the key's place names it, as Qt's own shortcuts fall back to a Latin layout.
int keyOf(const QKeyEvent& event)
{
    const int key = event.key();
    const bool nonLatinLetter = key > 0xff && key < Qt::Key_Escape;
    if (nonLatinLetter) {
        if (const int us = usKeyAt(event.nativeScanCode()))
            return us;
    }
    return key;
}

KeyPress keyPressOf(const QKeyEvent& event, const FocusRules& rules)
{
    const QWidget* focus = QApplication::focusWidget();
    KeyPress key;
    key.key = keyOf(event);
    key.text = event.text();
    key.modifiers = event.modifiers();
    key.isAutoRepeat = event.isAutoRepeat();
    key.focus = focusOf(focus, rules);
    return key;
}

} // namespace

LibraryKeyMonitor::LibraryKeyMonitor(LibraryStore& store, QWidget& window, QObject* parent)
    : QObject(parent), m_store(&store), m_window(&window)
{
}

bool LibraryKeyMonitor::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    // A key held while the focus leaves is released elsewhere, unseen here.
    if (m_store
        && ((type == QEvent::ApplicationStateChange
             && static_cast<QApplicationStateChangeEvent*>(event)->applicationState() != Qt::ApplicationActive)
            || (type == QEvent::WindowDeactivate && watched->isWidgetType()
                && static_cast<QWidget*>(watched)->isWindow()))) {
        m_store->endKeyHolds();
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    // The application sees a key once for every widget it travels through (and for the native
    // window first); only its first widget stop, the focus widget, is the key's arrival.
    if (!watched->isWidgetType() || !m_store || !m_window)
        return false;
    const QWidget* focus = QApplication::focusWidget();
    const auto* widget = static_cast<const QWidget*>(watched);
    if (focus ? widget != focus : !widget->isWindow())
        return false;
    // Another window's keys are its own, also when nothing there has the focus and the key
    // arrives at that window itself: the grid and the editor never see them.
    if (widget->window() != m_window)
        return false;
    const KeyPress key = keyPressOf(*static_cast<QKeyEvent*>(event), FocusRules{m_isControl, m_isHome});
    if (type == QEvent::ShortcutOverride) {
        // Qt offers a key to the focus widget before any shortcut bound to it (Delete is also
        // the menu's "Move to Trash…"); accepting the offer keeps the key a key press, which
        // then arrives here. Nothing is done yet: the press does it.
        if (!m_store->claimsKeyDown(key))
            return false;
        event->accept();
        return true;
    }
    return type == QEvent::KeyPress ? m_store->handleKeyDown(key) : m_store->handleKeyUp(key);
}

} // namespace library
