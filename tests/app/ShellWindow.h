#pragma once

#include "app/Shell.h"
#include "core/settings/SettingsStore.h"
#include "library/LibraryTypes.h"
#include "support/DngWriter.h"
#include "support/DrainUntil.h"
#include "support/TempFolder.h"

#include <QImage>

#include <filesystem>
#include <functional>
#include <QStringList>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QAbstractButton;
class QAction;
class QImage;
class QMenu;
class QMessageBox;
class QWidget;

namespace browser {
class PhotoGridView;
}
namespace controls::testing {
class VirtualTime;
}

namespace app {
class RootView;
class SidebarRow;
}

namespace app_testing {

/// The program as a user meets it: the shell's own objects (library, exporter, quit controller,
/// main window with its menus, toolbar and editor), shown at 1280 × 800 over a folder of sample
/// photos copied to a temporary folder, with `XDG_DATA_HOME` pointing into that folder so that
/// the freedesktop Trash lands at `trashFiles()`. Tests drive it with QTest keys and clicks and
/// assert what a user would see or find on disk.
///
/// Main thread only; one at a time (it changes the process environment while it lives).
/// Waits until every cell of `grid` in view shows its own picture, moving `time` along so that
/// pictures finish fading in, then lets the cells' other looks (a selection made meanwhile)
/// settle. False on a hang.
bool waitForGridPictures(browser::PhotoGridView& grid, controls::testing::VirtualTime& time);

/// The cells `grid` draws as selected.
std::set<std::size_t> drawnSelected(browser::PhotoGridView& grid);

/// Waits until the editor screen of `root` shows its photo on the canvas (a frame laid out for
/// the canvas's size, not the bare background), its histogram, and every photo in the
/// filmstrip's view its thumbnail, moving `time` along in frame steps. False when there is no
/// editor screen or on a hang.
bool waitForEditorPictures(app::RootView& root, controls::testing::VirtualTime& time);

/// Waits until the editor's canvas, when the editor shows, draws a frame begun now with no
/// transition running in it (moving `time` along in frame steps meanwhile): its frames render
/// in real time, so under load the one on screen can lag what the clock says (the fade between
/// crop mode and the plain editor not yet begun). True at once with no editor showing; false
/// on a hang.
bool waitForCanvasToCatchUp(app::RootView& root, controls::testing::VirtualTime& time);

class ShellWindow {
public:
    /// `samples` are file names under the test data's `jpeg/` folder.
    explicit ShellWindow(const std::vector<std::string>& samples = {"pentax_ist_d.jpg", "sony_dsc_h9.jpg"});
    /// A photo a test makes itself (a size or content no sample has): saved into the folder as
    /// `name`, in the format its extension names.
    struct MadePhoto {
        std::string name;
        QImage image;
    };
    /// The same program over photos the test made instead of samples.
    explicit ShellWindow(const std::vector<MadePhoto>& photos);
    /// The samples copied, then changed by `prepare` (given the folder: metadata written into
    /// the copies, say) before the program starts.
    ShellWindow(const std::vector<std::string>& samples,
                const std::function<void(const std::filesystem::path& folder)>& prepare);
    /// The samples, with a program built and installed as `setup` says (the information list's
    /// addresses, the system's crash-report folder).
    ShellWindow(const std::vector<std::string>& samples, app::ShellSetup setup);
    /// The program over `photos`, a folder the caller made and keeps (so that two programs in turn
    /// show the very same files), started in the dark or the light appearance chosen in an
    /// earlier run: every part of it built in that appearance.
    ShellWindow(const std::filesystem::path& photos, library::AppearanceMode startsIn);
    /// A RAW photo a test generates: a DNG written from `spec` into the folder as `name`.
    struct MadeRaw {
        std::string name;
        testing_support::DngSpec spec;
    };
    /// The same program over RAW photos the test made.
    explicit ShellWindow(const std::vector<MadeRaw>& raws);
    ~ShellWindow();
    ShellWindow(const ShellWindow&) = delete;
    ShellWindow& operator=(const ShellWindow&) = delete;

    app::Shell& shell() { return *m_shell; }
    /// The program's settings store (in memory, empty at the start).
    core::SettingsStore& settings() { return *m_settings; }
    app::RootView& root();
    /// The root view's current place: the grid screen or the editor screen.
    QWidget* shownPlace();
    bool showsGrid();

    /// Opens the visible photo at `index` in the editor and waits until the editor screen shows.
    void openInEditor(int index);
    /// Waits until the grid shows again.
    bool waitForGrid();
    /// Waits until every cell of the grid in view shows its own picture, moving virtual time
    /// along (the process clock of these tests stands still) so that pictures finish fading in,
    /// then lets the cells' other looks (a selection made meanwhile) settle.
    bool waitForGridPictures();

    /// Waits until the editor's canvas shows the photo rather than its bare background, moving
    /// `time` along in frame steps (frames render on real threads; the clock only paces them).
    bool waitForEditorPhoto(controls::testing::VirtualTime& time);
    /// The same, and then until the histogram and every thumbnail in the filmstrip's view are
    /// there: what a screenshot of the editor waits for (see the free function).
    bool waitForEditorPictures(controls::testing::VirtualTime& time);

    /// The folder of the copied photos.
    const std::filesystem::path& photos() const { return m_photos; }
    /// `$XDG_DATA_HOME/Trash/files`.
    std::filesystem::path trashFiles() const;

    /// The grid view of the library.
    browser::PhotoGridView& gridView();
    /// The file names the grid shows, in its order.
    std::vector<std::string> gridNames();
    /// The main window's shown message box named `objectName`, or null.
    QMessageBox* shownBox(const QString& objectName);
    /// Waits until the main window shows the message box named `objectName`; null on a hang.
    QMessageBox* waitForBox(const QString& objectName);
    /// The button of `box` titled `text`, or null.
    static QAbstractButton* boxButton(QMessageBox& box, const QString& text);
    /// The titles of the buttons of `box`, sorted and joined by " | " (the platform's button
    /// order is the style's, not the caller's).
    static std::string boxButtonTitles(QMessageBox& box);
    /// Makes the window active and gives the grid the keyboard focus, as a click on it would.
    void focusGrid();
    /// The menu bar's item at `path` ("View > Sort By > File Size"), mnemonics ignored; null when
    /// absent.
    QAction* menuItem(const QString& path);
    /// Right-clicks the grid's cell of `index` and returns the context menu it opened, or null.
    QMenu* openContextMenu(std::size_t index);
    /// The window with `box` drawn over its middle, as the user sees a window-modal box.
    QImage windowWithBox(QMessageBox& box);
    /// Switches the program to the dark or the light appearance as Settings does, and lets the
    /// palette change reach every widget.
    void useAppearance(bool dark);

private:
    /// Copies the samples into `m_photos`.
    void copySamples(const std::vector<std::string>& samples);
    /// Points XDG_DATA_HOME into the temporary folder, then starts the program over `m_photos`.
    void start();

    testing_support::TempFolder m_temp;
    std::filesystem::path m_photos;
    std::optional<std::string> m_previousDataHome;
    std::shared_ptr<core::SettingsStore> m_settings;
    /// No crash-report folder unless a test gives one: the machine's own must not decide.
    app::ShellSetup m_setup{core::AppInfo::shared(), {}};
    std::optional<library::AppearanceMode> m_startsIn;
    std::unique_ptr<app::Shell> m_shell;
};

/// Chooses the enabled item `title` of `menu` (a context menu just opened) as the user does.
void triggerMenuItem(QMenu* menu, const QString& title);

/// A key as the desktop delivers it: to an open menu, else to whatever holds the keys. False
/// when nothing holds them.
bool typeAsDelivered(int key, Qt::KeyboardModifiers modifiers = {});

/// The sidebar's row titled `title`, or null.
app::SidebarRow* sidebarRowTitled(ShellWindow& w, const QString& title);
/// Right-clicks `row` in its middle and returns the menu it opened, or null. The menu pops up
/// and runs no loop of its own: the test picks an item or closes it.
QMenu* openRowMenu(app::SidebarRow& row);

} // namespace app_testing
