// A key acts only in the window that holds it. Every window of its own that the program opens
// over the main one (the settings window, its icon chooser, the About box, an alert, the folder
// chooser) is typed into as the desktop delivers keys: to the active window's focus widget, or to
// the window itself when nothing in it has the focus. Whatever has the focus there, after a click
// on its empty area, on its first opening and on later ones, the plain keys the grid and the
// editor answer change nothing of the main window: its view, the photo the editor shows, the
// selection, the favourites, the edits and photos on disk, and no alert of its own opens. Once
// the window is gone, the main window's keys act again.
#include "OverlayPlaces.h"
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/RootView.h"
#include "app/SettingsWindow.h"
#include "app/intro/LaunchIntro.h"
#include "browser/preview/QuickPreview.h"
#include "library/EditorAccess.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Named rather than anonymous: test files are compiled in batches that share one scope.
namespace window_keys_detail {

using overlay_testing::describe;
using overlay_testing::Place;

/// What the main window's keys may change.
struct MainState {
    bool grid = false;
    std::string photo;
    bool cropping = false;
    bool masking = false;
    std::set<std::string> selection;
    std::set<std::string> favourites;
    bool previewOpen = false;
    std::set<std::string> alerts;
    std::string focus;
    std::map<std::string, std::string> disk;

    bool operator==(const MainState&) const = default;
};

std::string joined(const std::set<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return "{" + text + "}";
}

std::string describe(const MainState& s)
{
    return std::string(s.grid ? "grid" : "editor on " + s.photo) + (s.cropping ? ", cropping" : "")
           + (s.masking ? ", masking" : "") + ", selection " + joined(s.selection) + ", favourites "
           + joined(s.favourites) + (s.previewOpen ? ", quick preview open" : "") + ", alerts " + joined(s.alerts)
           + ", keys on " + s.focus + ", " + std::to_string(s.disk.size()) + " files on disk";
}

std::set<std::string> namesOf(const library::PathSet& paths)
{
    std::set<std::string> names;
    for (const auto& path : paths)
        names.insert(path.filename().string());
    return names;
}

/// The photos, their edits and the Trash as files: names and, for everything but the photos
/// themselves, contents.
std::map<std::string, std::string> diskOf(Place& p)
{
    std::map<std::string, std::string> files;
    for (const auto& root : {p.w.photos(), p.w.trashFiles()}) {
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(root, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            const auto& path = it->path();
            std::string content;
            const bool photo = path.parent_path() == p.w.photos() && it->is_regular_file();
            if (!photo && it->is_regular_file()) {
                QFile file(QString::fromStdString(path.string()));
                if (file.open(QIODevice::ReadOnly))
                    content = file.readAll().toStdString();
            }
            files[path.string()] = content;
        }
    }
    return files;
}

/// The main window's state; `typedIn` is the window the keys went to, whose own alert it is.
MainState stateOf(Place& p, const QWidget* typedIn = nullptr)
{
    auto& library = p.w.shell().library();
    MainState s;
    s.grid = p.w.showsGrid();
    s.photo = p.photoName();
    if (const library::EditorAccess* editor = library.editor(); editor && library.isEditing()) {
        s.cropping = editor->isCropping();
        s.masking = editor->isMasking();
    }
    s.selection = namesOf(library.selection());
    s.favourites = namesOf(library.favorites());
    s.previewOpen = p.w.shell().quickPreview().isOpen();
    for (auto* box : p.window().findChildren<QMessageBox*>()) {
        if (box->isVisible() && box != typedIn)
            s.alerts.insert(box->objectName().toStdString());
    }
    s.focus = describe(p.window().focusWidget());
    s.disk = diskOf(p);
    return s;
}

/// One window of its own the program opens over the main one.
struct Secondary {
    const char* name;
    /// Opens it as the user does (the menu command, the click).
    std::function<void(Place&)> open;
    /// The window while it is shown, else null.
    std::function<QWidget*(Place&)> shown;
    /// Whether the user may open it again while it is open (the menu command brings it forward).
    bool opensAgainWhileOpen = false;
    /// The secondary windows the test leaves open besides it are closed after it (the
    /// settings window the icon chooser hangs from).
    std::function<void(Place&)> closeAround = [](Place&) {};
};

void triggerCommand(Place& p, const QString& title)
{
    QAction* action = p.w.shell().window().commands().action(title);
    ASSERT_NE(action, nullptr) << title.toStdString();
    action->trigger();
    p.settle();
}

QWidget* shownSettings(Place& p)
{
    QWidget* settings = p.w.shell().settingsWindow();
    return settings && settings->isVisible() ? settings : nullptr;
}

void closeSettings(Place& p)
{
    if (QWidget* settings = shownSettings(p))
        settings->close();
    p.settle();
}

QWidget* shownIconChooser(Place& p)
{
    app::SettingsWindow* settings = p.w.shell().settingsWindow();
    QWidget* chooser = settings && settings->isVisible() ? settings->iconChooser() : nullptr;
    return chooser ? chooser->window() : nullptr;
}

template <typename Box>
QWidget* shownChild(Place& p, const char* name)
{
    for (auto* box : p.window().findChildren<Box*>(QString::fromLatin1(name))) {
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

const std::vector<Secondary>& secondaries()
{
    static const std::vector<Secondary> windows{
        {.name = "settings window",
         .open = [](Place& p) { triggerCommand(p, QStringLiteral("Preferences…")); },
         .shown = shownSettings,
         .opensAgainWhileOpen = true},
        {.name = "icon chooser of the settings window",
         .open = [](Place& p) {
             if (!shownSettings(p))
                 triggerCommand(p, QStringLiteral("Preferences…"));
             app::SettingsWindow* settings = p.w.shell().settingsWindow();
             ASSERT_NE(settings, nullptr);
             QTest::mouseClick(&settings->profileIcon(), Qt::LeftButton);
             p.settle();
         },
         .shown = shownIconChooser,
         .closeAround = closeSettings},
        {.name = "About box",
         .open = [](Place& p) { triggerCommand(p, QStringLiteral("About Vellomarine")); },
         .shown = [](Place& p) { return shownChild<QMessageBox>(p, "about"); }},
        {.name = "error alert",
         .open = [](Place& p) {
             p.w.shell().library().setErrorMessage("The folder went away.");
             p.settle();
         },
         .shown = [](Place& p) { return shownChild<QMessageBox>(p, "errorAlert"); }},
        {.name = "folder chooser",
         .open = [](Place& p) {
             // It starts in the photos' own folder: Return there adds the folder shown already,
             // which is the chooser's own doing and changes nothing of the window.
             p.w.settings().setString("addFolderLocation", p.w.photos().string());
             triggerCommand(p, QStringLiteral("Add Folder…"));
         },
         .shown = [](Place& p) { return shownChild<QFileDialog>(p, "addFolder"); }},
    };
    return windows;
}

enum class Opening { first, afterClosing, againWhileOpen };

const char* nameOf(Opening opening)
{
    switch (opening) {
    case Opening::first: return "first opening";
    case Opening::afterClosing: return "opened again after closing";
    case Opening::againWhileOpen: return "opened again while open";
    }
    return "";
}

struct Key {
    const char* name;
    Qt::Key key;
    char text = 0;
};

/// Every plain key the grid or the editor answers.
const std::vector<Key>& plainKeys()
{
    static const std::vector<Key> keys{
        {"Right", Qt::Key_Right},         {"Left", Qt::Key_Left},           {"Up", Qt::Key_Up},
        {"Down", Qt::Key_Down},           {"Escape", Qt::Key_Escape},       {"Return", Qt::Key_Return},
        {"Enter", Qt::Key_Enter},         {"Space", Qt::Key_Space, ' '},    {"Delete", Qt::Key_Delete},
        {"Backspace", Qt::Key_Backspace}, {"C", Qt::Key_C, 'c'},            {"M", Qt::Key_M, 'm'},
        {"Backslash", Qt::Key_Backslash, '\\'}, {".", Qt::Key_Period, '.'},
    };
    return keys;
}

/// The main window active and its keys at home, every window of its own closed.
void backToMainWindow(Place& p, const Secondary& secondary)
{
    for (int round = 0; round < 3; ++round) {
        if (QWidget* open = secondary.shown(p))
            open->close();
        p.settle();
    }
    secondary.closeAround(p);
    QWidget& main = p.window();
    main.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
    p.settle();
}

/// The tab stops of `window`: one of each kind (class), in the window's tab order.
std::vector<std::string> focusKindsOf(QWidget& window)
{
    std::vector<std::string> kinds;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if ((widget->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !widget->isVisibleTo(&window)
            || !widget->isEnabled() || widget->focusProxy())
            continue;
        const std::string kind = widget->metaObject()->className();
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
            kinds.push_back(kind);
    }
    return kinds;
}

QWidget* firstOfKind(QWidget& window, const std::string& kind)
{
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isVisibleTo(&window)
            && widget->isEnabled() && !widget->focusProxy() && kind == widget->metaObject()->className())
            return widget;
    }
    return nullptr;
}

/// A point of `window` where no child lies: its empty area.
std::optional<QPoint> emptyPoint(QWidget& window)
{
    for (int y = 2; y < window.height(); y += 4) {
        for (int x = 2; x < window.width(); x += 4) {
            if (!window.childAt(QPoint(x, y)))
                return QPoint(x, y);
        }
    }
    return std::nullopt;
}

/// Opens the window as `opening` says and waits until the desktop made it active: a window
/// that appears is given the keys, one that is only brought forward must ask for them itself.
QWidget* openAs(Place& p, const Secondary& secondary, Opening opening)
{
    secondary.open(p);
    QWidget* window = secondary.shown(p);
    if (!window)
        return nullptr;
    if (opening == Opening::afterClosing) {
        window->close();
        p.settle();
        secondary.open(p);
        window = secondary.shown(p);
    } else if (opening == Opening::againWhileOpen) {
        QWidget& main = p.window();
        main.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
        secondary.open(p);
        window = secondary.shown(p);
        if (window) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(window)) << "the window brought forward takes the keys";
        }
        return window;
    }
    if (window) {
        window->activateWindow(); // the desktop gives a window that appears the keys
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    return window;
}

/// A key as the desktop delivers it: to the window that has the keys.
void typeKey(Place& p, const Key& key)
{
    QWindow* target = QGuiApplication::focusWindow();
    ASSERT_NE(target, nullptr) << "no window has the keys";
    if (key.text)
        QTest::keyClick(target, key.text);
    else
        QTest::keyClick(target, key.key);
    p.settle();
}

std::string caseName(Opening opening, const std::string& focus, const Key& key)
{
    return std::string(nameOf(opening)) + ", the keys on " + (focus.empty() ? std::string("nothing") : "a " + focus)
           + ", " + key.name;
}

void runTable(const Secondary& secondary, bool editor)
{
    SCOPED_TRACE(std::string(secondary.name) + (editor ? " over the editor" : " over the grid"));
    auto place = std::make_unique<Place>(editor);
    if (testing::Test::HasFatalFailure())
        return;

    secondary.open(*place);
    QWidget* window = secondary.shown(*place);
    ASSERT_NE(window, nullptr) << "it opens";
    ASSERT_NE(window, &place->window()) << "it is a window of its own";
    std::vector<std::string> focuses = focusKindsOf(*window);
    focuses.insert(focuses.begin(), std::string());
    backToMainWindow(*place, secondary);

    std::vector<Opening> openings{Opening::first, Opening::afterClosing};
    if (secondary.opensAgainWhileOpen)
        openings.push_back(Opening::againWhileOpen);
    std::vector<std::string> crossed;
    for (const Opening opening : openings) {
        for (const std::string& focus : focuses) {
            for (const Key& key : plainKeys()) {
                Place& p = *place;
                SCOPED_TRACE(caseName(opening, focus, key));
                const MainState before = stateOf(p);
                QWidget* shown = openAs(p, secondary, opening);
                if (!shown) {
                    ADD_FAILURE() << "it does not open";
                    return;
                }
                if (const auto empty = emptyPoint(*shown))
                    QTest::mouseClick(shown, Qt::LeftButton, {}, *empty);
                if (focus.empty()) {
                    if (QWidget* focused = shown->focusWidget())
                        focused->clearFocus();
                } else if (QWidget* target = firstOfKind(*shown, focus)) {
                    target->setFocus(Qt::TabFocusReason);
                }
                if (QApplication::activeWindow() == &p.window()) {
                    crossed.push_back(caseName(opening, focus, key) + ": the main window kept the keys");
                    backToMainWindow(p, secondary);
                    continue;
                }
                typeKey(p, key);
                const MainState after = stateOf(p, shown);
                backToMainWindow(p, secondary);
                if (after == before)
                    continue;
                crossed.push_back(caseName(opening, focus, key) + ": " + describe(before) + " became "
                                  + describe(after));
                // The next case starts from the same place again.
                place.reset();
                place = std::make_unique<Place>(editor);
            }
        }
    }
    std::string cases;
    for (const std::string& one : crossed)
        cases += "\n  " + one;
    EXPECT_TRUE(crossed.empty()) << crossed.size() << " keys reached the main window:" << cases;
    // The main window's own keys still act.
    EXPECT_EQ(place->rightMovesOn(), "");
}

/// Lets queued work run without moving the clock, which would end the intro by itself.
void drain()
{
    platform::mainQueue().drain();
    QCoreApplication::processEvents();
    platform::mainQueue().drain();
}

/// While the launch intro plays over the main window, keys typed in another window (the settings
/// window, an alert shown meanwhile) are that window's: they neither end the intro nor vanish.
void runIntroCase(bool alert)
{
    SCOPED_TRACE(alert ? "an alert" : "the settings window");
    Place p(false);
    QWidget& main = p.window();
    app::LaunchIntro& intro = app::LaunchIntro::start(main, [] {});
    drain();
    QWidget* other = nullptr;
    if (alert) {
        p.w.shell().library().setErrorMessage("The folder went away.");
        drain();
        other = p.w.shownBox(QStringLiteral("errorAlert"));
    } else {
        p.w.shell().window().commands().action(QStringLiteral("Preferences…"))->trigger();
        drain();
        other = shownSettings(p);
    }
    ASSERT_NE(other, nullptr);
    other->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(other));
    const QPointer<QWidget> shown(other);
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_C, Qt::Key_Escape}) {
        QTest::keyClick(QGuiApplication::focusWindow(), key);
        drain();
        ASSERT_EQ(app::LaunchIntro::current(), &intro);
        EXPECT_FALSE(intro.clock().fadeStart) << "a key of another window ends the intro";
        if (!shown || !shown->isVisible())
            break;
    }
    EXPECT_TRUE(!shown || !shown->isVisible()) << "Escape reaches the window it was typed in and closes it";
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Right);
    drain();
    EXPECT_TRUE(intro.clock().fadeStart) << "a key of its own window ends it";
    EXPECT_EQ(app_testing::drawnSelected(p.grid()), (std::set<std::size_t>{0})) << "and goes no further";
    p.settle();
}

} // namespace window_keys_detail

namespace {

using window_keys_detail::runTable;
using window_keys_detail::secondaries;

TEST(WindowKeysIntro, KeysTypedInAnotherWindowNeitherEndTheIntroNorVanish)
{
    window_keys_detail::runIntroCase(false);
    window_keys_detail::runIntroCase(true);
}

class WindowKeysShell : public testing::TestWithParam<std::size_t> {};

TEST_P(WindowKeysShell, PlainKeysTypedInTheWindowLeaveTheMainWindowAlone)
{
    for (const bool editor : {true, false})
        runTable(secondaries().at(GetParam()), editor);
}

std::string testName(const testing::TestParamInfo<std::size_t>& info)
{
    static const std::vector<std::string> names{"SettingsWindow", "IconChooser", "AboutBox", "ErrorAlert",
                                                "FolderChooser"};
    return names.at(info.param);
}

INSTANTIATE_TEST_SUITE_P(EveryWindowOfItsOwn, WindowKeysShell, testing::Range<std::size_t>(0, 5), testName);

} // namespace
