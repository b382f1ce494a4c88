#pragma once

#include "ShellWindow.h"
#include "core/LocalMask.h"

#include <QPoint>

#include <string>
#include <vector>

class QWidget;

namespace editor {
class EditorModel;
}
namespace editor_views {
class EditorScreen;
}
namespace panels {
class Inspector;
class SliderValuePopover;
}

namespace app_testing {

/// The program with its window active (keys reach the focus widget only in the active window)
/// and its first photo open in the editor, laid out. Pointer input goes in through the window,
/// as a mouse's does: whatever is drawn at a point gets the press there.
struct EditorInWindow {
    explicit EditorInWindow(const std::vector<std::string>& samples = {"pentax_ist_d.jpg", "sony_dsc_h9.jpg"});
    /// The same over RAW photos the test made (a RAW photo reports its as-shot white balance).
    explicit EditorInWindow(const std::vector<ShellWindow::MadeRaw>& raws);

    editor::EditorModel& editor();
    editor_views::EditorScreen& screen();
    panels::Inspector& inspector();
    QWidget& window();

    /// A key as the keyboard sends it: to the focus widget, else to the window.
    void type(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
    /// Mask mode through the M key (unless on), then a new mask of `kind` through its tile.
    void newMask(core::MaskComponent::Kind kind);

    /// `at` (in `widget`) in the window's coordinates.
    QPoint inWindow(const QWidget& widget, QPoint at);
    /// The pointer moves over `at` in `widget` with no button held: the widgets there see it come.
    void hover(QWidget& widget, QPoint at);
    /// Presses, moves and releases the left button at points of `widget`, through the window.
    void press(QWidget& widget, QPoint at, Qt::KeyboardModifiers modifiers = {});
    void dragTo(QWidget& widget, QPoint at, Qt::KeyboardModifiers modifiers = {});
    void release(QWidget& widget, QPoint at);
    /// A click at `at` in `widget` through the window, with no time between press and release.
    void click(QWidget& widget, QPoint at, Qt::MouseButton button = Qt::LeftButton);

    ShellWindow w;

private:
    void openFirstPhoto();
};

/// The typed-value entry a slider row shows now, or null.
panels::SliderValuePopover* shownValueEntry();

} // namespace app_testing
