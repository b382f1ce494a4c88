#pragma once

#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "controls/WidgetHarness.h"
#include "core/SortOrder.h"
#include "profile/Profile.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace browser {
class PhotoGridView;
}

namespace overlay_testing {

struct Overlay;

/// The program in the grid or in the editor, its window active, the first photo selected (and
/// open, in the editor): the place every overlay of the window opens from. It restores the
/// shared profile (name, icon, welcome, page) when it goes.
struct Place {
    explicit Place(bool editor);
    /// The same over more photos: the samples' folder as `addPhotos` leaves it.
    Place(bool editor, const std::function<void(const std::filesystem::path& folder)>& addPhotos);
    ~Place();
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    QWidget& window() { return w.shell().window(); }
    browser::PhotoGridView& grid() { return w.gridView(); }
    /// The name of the photo the editor shows; empty without one.
    std::string photoName();
    /// The name of the photo the grid shows at `index`.
    std::string shownName(std::size_t index);
    /// Where the keys belong while no overlay is open: the grid, or the editor's canvas.
    QWidget& home();
    /// Lets queued work and 0.6 s of motion run.
    void settle();
    /// A key as the user types it: to whatever has the keyboard focus (the active window without
    /// one).
    void type(int key, Qt::KeyboardModifiers modifiers = {});
    void click(QWidget& target);
    /// Makes the main window active again when an alert (a window of its own) went: the window
    /// manager would, the offscreen platform leaves it to the program.
    void reactivate();
    /// Undoes what a sort or filter panel chose (the program does it, moving no keys).
    void undoGridChoices();
    /// Selects the first photo again (in the editor: shows it), with the keys at home.
    void backToFirstPhoto();
    /// Right, then whether it moved the selection (in the editor: the photo) one on, the keys
    /// still at home; a message says what went wrong, empty when nothing did.
    std::string rightMovesOn();
    /// Once `overlay` has closed, whether the keys are back where they were before it opened and
    /// reach what is there: on the control whose click opened it (a click leaves the keys on the
    /// control clicked), ringed; then, the grid clicked (or the first photo shown), Right moves
    /// on as `rightMovesOn` says. Or at home, where the program may send them meanwhile (the grid
    /// whose photos a filter brought back takes them), as `rightMovesOn` says; with
    /// no such control, at home as `rightMovesOn` says. Empty when nothing went wrong.
    std::string keysAreBackAfter(const Overlay& overlay);

    controls::testing::VirtualTime time;
    bool editor;
    app_testing::ShellWindow w;
    profile::Profile& profile = profile::Profile::shared();
    const QString nameBefore = profile.name();
    const QString iconBefore = profile.icon();
    core::SortOrder sortBefore;
};

/// One overlay of the window and how it opens.
struct Overlay {
    const char* name;
    std::function<void(Place&)> open;
    /// The overlay while it is open, else null.
    std::function<QWidget*(Place&)> shown;
    /// Overlays of the same window still open beneath it once it has closed (the card a popover
    /// opened from), each closed by Escape in turn.
    std::function<QWidget*(Place&)> beneath = [](Place&) -> QWidget* { return nullptr; };
    /// The control a click on which opens it (and so holds the keys once it closes); null when a
    /// key, a command or the program opens it from the keys' home.
    std::function<QWidget*(Place&)> openedBy = [](Place&) -> QWidget* { return nullptr; };
    /// Whether a command or the program opens it while another overlay is shown (a shortcut
    /// with Ctrl, which overlays leave to the window, or the program itself), rather than only
    /// a click or a plain key, which the overlay on top takes.
    bool opensOverOthers = false;
    /// Whether it is a window of its own (an alert), modal to the main window.
    bool isWindow = false;
};

/// Overlays of the grid and of the editor alike, and those of the grid only.
const std::vector<Overlay>& commonOverlays();
const std::vector<Overlay>& gridOnlyOverlays();
/// Every overlay of the place: the grid's or the editor's.
std::vector<Overlay> overlaysOf(bool editor);

bool isInside(const QWidget* overlay, const QWidget* widget);
/// The name of the widget's class and object, for messages.
std::string describe(const QWidget* widget);
/// Why `focus`, which holds the keys, is not visibly where it lies in `window`: hidden, its
/// middle scrolled or clipped out of a widget around it, or something else drawn there. Empty
/// when it is in sight.
std::string outOfSight(QWidget& window, QWidget& focus);
/// Whether a folder chooser (or any file dialog) is shown anywhere.
bool chooserShown();
/// Whether `overlay` is drawn on top: an alert is the active window; an overlay of the main
/// window is shown and nothing the window shows is stacked above it where it lies. A message
/// says what covers it, empty when nothing does.
std::string coverOf(Place& p, QWidget& overlay);

} // namespace overlay_testing
