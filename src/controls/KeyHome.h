#pragma once

#include <functional>

class QWidget;

namespace controls {

/// Where a window's keys belong while no overlay holds them: the widget its owner names (the
/// grid, or the editor's canvas while the editor is shown). Focus that would otherwise go back
/// to a widget that can no longer take the keys goes there instead. A part of a window (an
/// overlay's card) may name a home of its own: a click inside it on nothing that takes the keys
/// gives them there (see `installClickFocus`). Main thread only.
///
/// `home` is asked each time; it may answer null (no such widget now). Setting again replaces it.
/// The rule lives as long as `window`.
void setKeyHome(QWidget& window, std::function<QWidget*()> home);
/// The window's home for the keys now, if its owner named one and it can take them.
QWidget* keyHome(const QWidget& window);
/// Whether the window's owner named a home for its keys.
bool hasKeyHome(const QWidget& window);

/// Whether `widget` can hold the keys the user types: shown, enabled, and with part of it in view
/// (not scrolled or clipped out by a widget around it; one of no size by the point where it lies).
/// Null takes nothing.
bool takesKeys(const QWidget* widget);

/// Whether Tab stops at `widget` now, showing the ring it gets there: it takes the keys by Tab
/// itself (no focus proxy), can take them now (`takesKeys`), and is no scroll area's own frame.
bool isVisibleTabStop(const QWidget& widget);

/// The first visible Tab stop inside `part` (itself left out), in its window's tab order; null
/// when there is none.
QWidget* firstTabStopIn(const QWidget& part);

} // namespace controls
