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

KeyFocus focusOf(const QWidget* focus)
{
    if (focus == nullptr)
        return KeyFocus::other;
    if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus)
        || qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus)
        || (qobject_cast<const QComboBox*>(focus) && static_cast<const QComboBox*>(focus)->isEditable()))
        return KeyFocus::text;
    if (qobject_cast<const QAbstractSlider*>(focus))
        return KeyFocus::slider;
    if (focus->property(kPhotoGridProperty).toBool())
        return KeyFocus::photoGrid;
    return KeyFocus::other;
}

bool isModalWindow(const QWidget* window)
{
    if (window == nullptr)
        return false;
    const Qt::WindowType type = window->windowType();
    return type == Qt::Sheet || type == Qt::Dialog || type == Qt::Popup || window->isModal();
}

KeyPress keyPressOf(const QKeyEvent& event, const QObject* watched)
{
    const QWidget* focus = QApplication::focusWidget();
    const QWidget* target = focus ? focus : qobject_cast<const QWidget*>(watched);
    KeyPress key;
    key.key = event.key();
    key.text = event.text();
    key.modifiers = event.modifiers();
    key.isAutoRepeat = event.isAutoRepeat();
    key.focus = focusOf(focus);
    key.inModalWindow = target != nullptr && isModalWindow(target->window());
    return key;
}

} // namespace

LibraryKeyMonitor::LibraryKeyMonitor(LibraryStore& store, QObject* parent) : QObject(parent), m_store(&store) {}

bool LibraryKeyMonitor::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    // The application sees a key once for every widget it travels through (and for the native
    // window first); only its first widget stop, the focus widget, is the key's arrival.
    if (!watched->isWidgetType() || !m_store)
        return false;
    const QWidget* focus = QApplication::focusWidget();
    const auto* widget = static_cast<const QWidget*>(watched);
    if (focus ? widget != focus : !widget->isWindow())
        return false;
    const KeyPress key = keyPressOf(*static_cast<QKeyEvent*>(event), watched);
    return type == QEvent::KeyPress ? m_store->handleKeyDown(key) : m_store->handleKeyUp(key);
}

} // namespace library
