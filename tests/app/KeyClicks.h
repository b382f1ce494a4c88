#pragma once

#include "ShellWindow.h"
#include "controls/WidgetHarness.h"

#include <QPointer>

#include <functional>
#include <string>

class QWidget;

namespace key_clicks {

/// What a walk of the real window's Tab stops lends the check at one stop: the program, how
/// to let it settle, and how to get back to the place the walk goes through (a screen or an
/// overlay) when a click there left it.
struct WalkPlace {
    app_testing::ShellWindow& w;
    std::function<void()> settle;
    /// Whether the screen or overlay the walk goes through is still shown.
    std::function<bool()> inPlace;
    /// Shows it again with the keys on the stop the walk stands at, and returns that stop (null
    /// when it cannot be reached again). Null for a place no click leaves.
    std::function<QWidget*()> reopen;
    /// The tests' clock: the canvas paces its frames by it.
    controls::testing::VirtualTime* time = nullptr;
};

/// Whether the keys are to click `stop`, which holds them: every control but a text field (its
/// keys type), a control whose keys are the arrows (a slider moves its value with them) and the
/// window's home for the keys (the grid and the canvas have keys of their own).
bool keysClick(const QWidget& stop);

/// At `stop`, which holds the keys, `key` (Space or Return) is typed, then a click is made on the
/// stop, each from the same state and each undone afterwards (Escape closes what opened or ends
/// the typing it started, a toggle or a segment goes back, the library and the edit are put back,
/// a place the click left is opened again). Empty when both changed the same things: where the keys are and what
/// overlays and windows show, the library (filter, sort, selection, commands, notice), the
/// edit and the editor's tools, the profile, what the desktop was asked to open, and the stop's
/// own picture. Otherwise says what differed. `stop` becomes the stop the walk goes on from: the
/// one at the same place when the window built that part anew.
std::string keyActsAsAClick(WalkPlace& place, QPointer<QWidget>& stop, int key);

} // namespace key_clicks
