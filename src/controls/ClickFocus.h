#pragma once

namespace controls {

/// Set to true on a widget whose presses do nothing (an overlay fading out over the window): a
/// press on it or its parts leaves the keys where they are.
inline constexpr const char* kPressKeepsKeysProperty = "pressKeepsKeys";

/// The application's one rule for where the keys go when the user clicks: after a press, the
/// keys are never left on a control other than the one pressed.
/// - They go to the pressed control (the widget under the pointer, or the nearest enabled
///   widget around it that takes the keys) when it takes them by Tab, whatever its focus policy
///   says about clicks: a slider row, a tile, a touch button, a segment. They move at the press,
///   so a drag that starts there already has them.
/// - A control that takes the keys by a click keeps what Qt gives it (text fields, the grid).
/// - A press on nothing that takes the keys (a non-focusable button such as the favourite
///   button, a label, empty background) gives them to the nearest key home around it: the one
///   a part of the window names (`setKeyHome`: the export sheet's key catcher; such a part
///   also keeps the press from a control around it), else the overlay
///   that holds the window's keys (focus inside an open overlay stays inside it), else the
///   window's (the grid, or the editor's canvas), else nowhere: the focus leaves the window's
///   controls and the window itself takes the keys.
/// - When the control holding the keys hides or is disabled (a tile whose click made a mask, a
///   row that went, "Remove All Masks" with no mask left), the keys go to the home around it
///   too, rather than along the window's chain to a control nobody chose.
/// - A press beneath the overlay that holds the window's keys, on a menu bar, in a popup window
///   (a menu, a combo box's list) or on a widget whose presses do nothing (see
///   `kPressKeepsKeysProperty`) moves nothing. A press in one window only ever moves the keys of
///   that window.
///
/// Runs by itself from the construction of the `QApplication` on (with the focus rings); calling
/// it again does nothing. Main thread only.
void installClickFocus();

} // namespace controls
