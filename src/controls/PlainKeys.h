#pragma once

class QKeyEvent;
class QWidget;

namespace controls {

/// The application's one rule for the window's plain-key shortcuts: a key pressed without Ctrl,
/// Alt or Meta that types or erases (a letter, a digit, ".", Space, Delete, BackSpace) acts on
/// what shows the keys. While the window's home for the keys holds them (the grid, the editor's
/// canvas: see `setKeyHome`), such a key may still reach a shortcut of the window (Delete is the
/// menu's "Move to Trash…", J its "Show/Hide Clipping"). Anywhere else in that window (a toolbar
/// button, a slider, the sidebar, a popover, an overlay, or nothing at all) the key is the
/// focused control's own, or nothing: no shortcut of the window takes it, so a key never acts on
/// photos the user is not looking at. Function keys (F10 opening the menus) and Escape, Return,
/// Tab and the arrows are left alone; so is every window whose owner named no home for its keys.
///
/// Runs by itself from the construction of the `QApplication` on (with the focus rings); calling
/// it again does nothing. Main thread only.
void installPlainKeyRule();

/// Whether `key`, typed where `focus` holds the keys (null: the window itself), is a plain key
/// that no shortcut of the window may take under the rule above.
bool keepsPlainKeyFromShortcuts(const QWidget* focus, const QWidget& window, const QKeyEvent& key);

} // namespace controls
