/*
 * Builds left-button mouse events and hands them straight to a widget, so a test can step through
 * a press, moves and a release and look at the widget's state in between.
 */
#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace panels_testing {

/// Sends one mouse event to `widget` at `at` (widget coordinates), with modifiers — which
/// QTest's move does not take.
inline void sendMouse(QWidget& widget, QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers = {},
                      Qt::MouseButtons held = Qt::LeftButton)
{
    // Qt's convention: a move names no causing button while `held` still lists the left one; a
    // release names the left button as its cause but no longer lists it as held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    if (type == QEvent::MouseButtonRelease)
        held = Qt::NoButton;
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, held, modifiers);
    QCoreApplication::sendEvent(&widget, &event);
}

inline void press(QWidget& widget, QPointF at, Qt::KeyboardModifiers modifiers = {})
{
    sendMouse(widget, QEvent::MouseButtonPress, at, modifiers);
}

inline void moveTo(QWidget& widget, QPointF at, Qt::KeyboardModifiers modifiers = {})
{
    sendMouse(widget, QEvent::MouseMove, at, modifiers);
}

inline void release(QWidget& widget, QPointF at)
{
    sendMouse(widget, QEvent::MouseButtonRelease, at);
}

} // namespace panels_testing
