#pragma once

#include <Qt>

class QAbstractButton;
class QWidget;

namespace controls {

/// The application's one rule for the keys that click: a control that takes the keys works by
/// keys. Whatever control holds the keyboard focus in the active window, Space does what a click
/// on it does, and so do Return and Enter (as a focused button takes them on this desktop). The
/// click is the control's own: `QAbstractButton::click` for a button (push buttons, toggles,
/// segments, tiles, row icons, badges, toolbar and popover buttons), and for a self-painted
/// control the press action it offers assistive technologies (`AccessibleControl`: choice rows),
/// so that a key, a click and a screen reader do one thing. A button shows itself pressed while
/// Space is held and clicks on its release; Return, Enter and Space on a row act on the press. A
/// held key clicks once. Keys with Ctrl, Alt or Meta are left to the menus.
///
/// In a sheet or dialog with a default button (`defaultButtonAround`: the export sheet's Export,
/// an alert's confirming button), Return and Enter press that button wherever the keys are in
/// it, as on the desktop the design was made for, and Space stays the focused control's click;
/// a disabled default takes Return and does nothing. A text field keeps its own Return there too.
///
/// Left alone, as having no click for the key or taking it themselves: text fields (a field keeps
/// its Return), value controls such as sliders (their keys are the arrows), the window's home for
/// the keys (`keyHome`: the grid's Space opens the quick preview, the editor canvas's Return
/// closes the editor), a push button that takes Return itself as its dialog's default, and every
/// widget that is no control. Where the library's single-key shortcuts would take Space or Return
/// too, the focused control wins: it is what the ring shows.
///
/// Runs by itself from the construction of the `QApplication` on; calling it again does nothing.
/// Main thread only.
void installKeyActivation();

/// Whether `widget` is a control whose click the keys make: an enabled button, or an enabled
/// self-painted control that offers the press action.
bool isClickedByKeys(const QWidget& widget);

/// Whether a press of `key` with `modifiers` on `focus`, which holds the keys, is that control's
/// click under the rule above.
bool clicksByKey(const QWidget& focus, int key, Qt::KeyboardModifiers modifiers);

/// The default button a press of `key` with `modifiers` on `focus` presses under the rule above
/// (enabled or not), else null: the key is then no sheet's Return.
QAbstractButton* defaultPressedByKey(const QWidget& focus, int key, Qt::KeyboardModifiers modifiers);

/// Does what a click on `control` does, as a key does it: `isClickingByKey` holds meanwhile.
/// False, doing nothing, when `isClickedByKeys` refuses it.
bool clickByKey(QWidget& control);

/// True while a key's click runs: a popover it opens takes the keys into its first stop.
bool isClickingByKey();

} // namespace controls
