/*
 * Runs a complete shell window on temporary data and drives it as a user would. A constructor
 * settles the photo folder and calls start(), which redirects the data home, builds the shell on
 * in-memory settings, loads the photos and shows the window; the destructor takes the shell down
 * and puts the environment back. The helpers find what is on screen, send it events, and wait by
 * draining the main queue until a condition holds. Where animation matters they also step virtual
 * time, which the caller usually supplies.
 */
#include "ShellWindow.h"
#include "controls/WidgetHarness.h"

#include "ShellHarness.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "app/Sidebar.h"
#include "app/SidebarRow.h"
#include "browser/GridScreen.h"
#include "canvas/Canvas.h"
#include "canvas/CanvasView.h"
#include "canvas/Presentation.h"
#include "controls/AppearanceStyle.h"
#include "controls/Palette.h"
#include "editor/EditorModel.h"
#include "editor_views/EditorScreen.h"
#include "editor_views/Filmstrip.h"
#include "editor_views/PhotoBar.h"
#include "library/LibraryStore.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"

#include "browser/PhotoGridView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QStackedWidget>
#include <QTest>

#include <cstdlib>
#include <stdexcept>

#include <gtest/gtest.h>

namespace app_testing {

namespace fs = std::filesystem;

ShellWindow::ShellWindow(const std::vector<std::string>& samples)
{
    copySamples(samples);
    start();
}

// `prepare` runs after the samples are copied and before the shell exists, so its changes to the
// folder are already there at the first load.
ShellWindow::ShellWindow(const std::vector<std::string>& samples,
                         const std::function<void(const std::filesystem::path& folder)>& prepare)
{
    copySamples(samples);
    prepare(m_photos);
    start();
}

ShellWindow::ShellWindow(const std::vector<std::string>& samples, app::ShellSetup setup)
    : m_setup(std::move(setup))
{
    copySamples(samples);
    start();
}

// Uses the given folder as it stands, copying nothing into it.
ShellWindow::ShellWindow(const std::filesystem::path& photos, library::AppearanceMode startsIn)
    : m_photos(photos), m_startsIn(startsIn)
{
    start();
}

ShellWindow::ShellWindow(const std::vector<MadePhoto>& photos)
{
    m_photos = m_temp / "Photos";
    fs::create_directories(m_photos);
    for (const MadePhoto& photo : photos) {
        // With no format named, Qt picks one from the file name's extension; 92 is the quality. A
        // constructor cannot use gtest's ASSERT macros, which return a value-less result, so
        // failure throws.
        if (!photo.image.save(QString::fromStdString((m_photos / photo.name).string()), nullptr, 92))
            throw std::runtime_error("ShellWindow: could not write " + photo.name);
    }
    start();
}

ShellWindow::ShellWindow(const std::vector<MadeRaw>& raws)
{
    m_photos = m_temp / "Photos";
    fs::create_directories(m_photos);
    for (const MadeRaw& raw : raws) {
        if (!testing_support::writeBayerDng(m_photos / raw.name, raw.spec))
            throw std::runtime_error("ShellWindow: could not write " + raw.name);
    }
    start();
}

void ShellWindow::copySamples(const std::vector<std::string>& samples)
{
    m_photos = m_temp / "Photos";
    fs::create_directories(m_photos);
    for (const std::string& name : samples)
        fs::copy_file(fs::path(VELLOMARINE_TESTDATA) / "jpeg" / name, m_photos / name);
}

void ShellWindow::start()
{
    // Kept as a copy, because setenv may overwrite what getenv pointed to. If the variable was not
    // set, this stays empty and the destructor unsets it again instead of leaving an empty value.
    if (const char* previous = std::getenv("XDG_DATA_HOME"))
        m_previousDataHome = previous;
    const fs::path dataHome = m_temp / "data";
    fs::create_directories(dataHome);
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);

    m_settings = core::SettingsStore::makeInMemory("shell-window");
    // Stored before the shell is built, so the shell starts in this appearance instead of
    // switching to it.
    if (m_startsIn)
        m_settings->setString("appearance", std::string(library::rawValue(*m_startsIn)));
    m_shell = std::make_unique<app::Shell>(*m_settings, m_setup);
    StoreHarness::addAndLoad(m_shell->library(), m_photos);
    m_shell->window().resize(1280, 800);
    m_shell->window().show();
    platform::mainQueue().drain();
}

ShellWindow::~ShellWindow()
{
    // The order matters: the folder is removed and the queue drained while the shell still exists
    // to handle the work, and the data home is restored only after the shell is gone.
    m_shell->library().removeFolder(m_photos);
    platform::mainQueue().drain();
    m_shell.reset();
    // The next test starts from the desktop's appearance, whatever this one switched to.
    controls::applyAppearance(controls::AppearanceMode::system);
    if (m_previousDataHome)
        setenv("XDG_DATA_HOME", m_previousDataHome->c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

app::RootView& ShellWindow::root() { return m_shell->window().root(); }

// Takes the first stacked widget found under the root view to be the one that switches places.
QWidget* ShellWindow::shownPlace() { return root().findChild<QStackedWidget*>()->currentWidget(); }

bool ShellWindow::showsGrid() { return shownPlace() == &root().grid(); }

// `index` counts in the library's visible order; at() throws when it is out of range.
void ShellWindow::openInEditor(int index)
{
    m_shell->library().openInEditor(m_shell->library().visible().at(static_cast<size_t>(index)));
    drainUntil([&] { return !showsGrid(); });
}

bool ShellWindow::waitForGrid()
{
    return drainUntil([&] { return showsGrid(); });
}

bool ShellWindow::waitForGridPictures()
{
    controls::testing::VirtualTime time;
    return app_testing::waitForGridPictures(gridView(), time);
}

// Asks the grid how each cell looks, not the library what is selected, so a test sees the
// selection as drawn. The results are positions in the grid's photos().
std::set<std::size_t> drawnSelected(browser::PhotoGridView& grid)
{
    std::set<std::size_t> selected;
    for (std::size_t i = 0; i < grid.photos().size(); ++i) {
        if (grid.cellLook(i).selected)
            selected.insert(i);
    }
    return selected;
}

bool waitForGridPictures(browser::PhotoGridView& grid, controls::testing::VirtualTime& time)
{
    // Every poll moves virtual time by 0.02 s, so anything waiting on the clock can go on. The
    // settling below happens even if the pictures never came, and the result still reports that.
    const bool shown = drainUntil([&] {
        time.advance(0.02);
        return grid.visibleCellsHavePictures();
    });
    // Time has moved: looks changed since the last drawing (a selection) now animate from the
    // next one. Draw once and let them arrive, so the window shows its settled state.
    grid.viewport()->repaint();
    time.advance(0.5);
    return shown;
}

namespace {

bool waitForCanvasPhoto(app::RootView& root, controls::testing::VirtualTime& time)
{
    editor_views::EditorScreen* screen = root.editorScreen();
    if (screen == nullptr)
        return false;
    QWidget& canvas = screen->canvasView();
    // Resolved for this canvas, so the comparison holds in light and dark alike.
    const QColor background = controls::canvasBackground().resolve(&canvas);
    const auto isBackground = [&](const QImage& shot, QPoint at) {
        const QColor seen = shot.pixelColor(at);
        // Adds up the three channel differences: against a background of (30, 30, 30), the colour
        // (38, 38, 38) is 24 away and still counts as background, while (39, 38, 38) is 25 away
        // and does not.
        return std::abs(seen.red() - background.red()) + std::abs(seen.green() - background.green())
                   + std::abs(seen.blue() - background.blue())
               <= 24;
    };
    // The fitted photo covers the middle and leaves a margin of background on every side: a
    // frame laid out for another size, or none yet, fails one of the two.
    const auto showsPhoto = [&] {
        const QImage shot = canvas.grab().toImage();
        const QPoint centre = shot.rect().center();
        const int w = shot.width(), h = shot.height();
        // Samples lie 3 pixels in from each edge: in a shot 100 wide, x = 3 and x = 96. A photo
        // whose centre is close to the background colour can never pass, so test photos need a
        // distinct middle.
        return !isBackground(shot, centre) && isBackground(shot, {3, centre.y()})
               && isBackground(shot, {w - 4, centre.y()}) && isBackground(shot, {centre.x(), 3})
               && isBackground(shot, {centre.x(), h - 4});
    };
    return drainUntil([&] {
        time.advance(1.0 / 60);
        return showsPhoto();
    });
}

} // namespace

bool ShellWindow::waitForEditorPhoto(controls::testing::VirtualTime& time) { return waitForCanvasPhoto(root(), time); }

bool ShellWindow::waitForEditorPictures(controls::testing::VirtualTime& time)
{
    return app_testing::waitForEditorPictures(root(), time);
}

// Waits for the canvas first, then for the pictures in the filmstrip and the histogram's bins. An
// editor without a strip has no strip pictures to wait for.
bool waitForEditorPictures(app::RootView& root, controls::testing::VirtualTime& time)
{
    if (!waitForCanvasPhoto(root, time))
        return false;
    editor_views::EditorScreen& screen = *root.editorScreen();
    editor_views::Filmstrip* strip = screen.photoBar().strip();
    return drainUntil([&] {
        time.advance(1.0 / 60);
        return (strip == nullptr || strip->hasPicturesInView()) && !screen.editor().histogram().bins().empty();
    });
}

bool waitForCanvasToCatchUp(app::RootView& root, controls::testing::VirtualTime& time)
{
    // With no editor on screen there is nothing to catch up, so this counts as success, whereas
    // waiting for a canvas photo fails without an editor.
    editor_views::EditorScreen* screen = root.editorScreen();
    if (screen == nullptr || !screen->isVisible())
        return true;
    auto& canvas = const_cast<canvas::Canvas&>(screen->canvasView().canvas());
    // Read before the frame is requested, so a frame begun earlier cannot pass: if this is 10.0, a
    // latest frame started at 9.9 is refused.
    const double now = platform::now();
    canvas.requestFrame();
    const bool drawn = drainUntil([&] {
        const auto frame = canvas.presented()->latest();
        // The frame must also be past any fade and match the canvas's current generation;
        // otherwise it may show inputs that have since been replaced.
        if (frame && frame->startedAt >= now && !frame->inTransition
            && frame->generation == canvas.inputsSnapshot().presentationGeneration)
            return true;
        // A pass may wait for the next display tick; a fade begins when the render queue takes
        // it up, which under load can be after the clock's last step.
        time.advance(1.0 / 60);
        return false;
    });
    // Lets whatever the new frame set off, as events or queued work, finish before the caller
    // looks.
    QCoreApplication::processEvents();
    platform::mainQueue().drain();
    return drawn;
}

// Follows from the data home set in start(): the desktop trash keeps its files in Trash/files
// below it.
fs::path ShellWindow::trashFiles() const { return m_temp / "data" / "Trash" / "files"; }

} // namespace app_testing

namespace app_testing {

browser::PhotoGridView& ShellWindow::gridView() { return root().grid().grid(); }

std::vector<std::string> ShellWindow::gridNames()
{
    std::vector<std::string> names;
    for (const core::Photo& photo : gridView().photos())
        names.push_back(photo.url.filename().string());
    return names;
}

// Several boxes may share a name, hidden ones included, so only a visible one is returned, or
// null.
QMessageBox* ShellWindow::shownBox(const QString& objectName)
{
    for (QMessageBox* box : m_shell->window().findChildren<QMessageBox*>(objectName)) {
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

QMessageBox* ShellWindow::waitForBox(const QString& objectName)
{
    return drainUntil([&] { return shownBox(objectName) != nullptr; }) ? shownBox(objectName) : nullptr;
}

// The text must match exactly, including any & that marks a shortcut letter.
QAbstractButton* ShellWindow::boxButton(QMessageBox& box, const QString& text)
{
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Sorted, because button order differs between desktops: Move and Cancel give "Cancel | Move" in
// either order.
std::string ShellWindow::boxButtonTitles(QMessageBox& box)
{
    QStringList titles;
    for (QAbstractButton* button : box.buttons())
        titles << button->text();
    titles.sort();
    return titles.join(QStringLiteral(" | ")).toStdString();
}

void ShellWindow::focusGrid()
{
    // A widget gets keyboard focus only in the active window, so the window is activated first.
    QApplication::setActiveWindow(&m_shell->window());
    gridView().setFocus(Qt::MouseFocusReason);
    platform::mainQueue().drain();
}

// Sends the event straight to the viewport, with the cell's centre in both viewport and screen
// coordinates. Returns null if no menu popped up.
QMenu* ShellWindow::openContextMenu(std::size_t index)
{
    auto& grid = gridView();
    const QPoint at = grid.viewportFrame(index).center().toPoint();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid.viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid.viewport(), &event);
    platform::mainQueue().drain();
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// An open popup gets the key ahead of the focused widget, as Qt delivers real typing. False means
// nothing was there to take it.
bool typeAsDelivered(int key, Qt::KeyboardModifiers modifiers)
{
    QWidget* target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::focusWidget();
    if (!target)
        return false;
    QTest::keyClick(target, Qt::Key(key), modifiers);
    return true;
}

app::SidebarRow* sidebarRowTitled(ShellWindow& w, const QString& title)
{
    for (auto* row : w.root().sidebar().rows()) {
        if (row->title() == title)
            return row;
    }
    return nullptr;
}

QMenu* openRowMenu(app::SidebarRow& row)
{
    const QPoint at = row.rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, row.mapToGlobal(at));
    QApplication::sendEvent(&row, &event);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

void triggerMenuItem(QMenu* menu, const QString& title)
{
    ASSERT_NE(menu, nullptr) << "no context menu";
    for (QAction* item : menu->actions()) {
        if (item->text() == title) {
            ASSERT_TRUE(item->isEnabled()) << title.toStdString();
            // Closed before the action runs, so that whatever it opens does not find this menu
            // still up as the active popup.
            menu->close();
            item->trigger();
            platform::mainQueue().drain();
            return;
        }
    }
    FAIL() << "no " << title.toStdString() << " in the context menu";
}

// The box is a window of its own and missing from the main window's picture, so it is painted on
// top, centred and 80 units down. Sizes are device-independent: at scale 2, a box 800 pixels wide
// measures 400 and lands at (1280 - 400) / 2 = 440 in a window 1280 wide.
QImage ShellWindow::windowWithBox(QMessageBox& box)
{
    QImage image = m_shell->window().grab().toImage();
    const QImage front = box.grab().toImage();
    QPainter painter(&image);
    const QSizeF size = front.deviceIndependentSize();
    painter.drawImage(QRectF(QPointF((image.deviceIndependentSize().width() - size.width()) / 2, 80), size), front);
    return image;
}

void ShellWindow::useAppearance(bool dark)
{
    m_shell->library().setAppearance(dark ? library::AppearanceMode::dark : library::AppearanceMode::light);
    platform::mainQueue().drain();
    QCoreApplication::processEvents();
}

// Walks a path such as "File > Export…" one menu level per part, and returns null at the first
// part not found. The & marks are removed from a copy of each text, so paths are written without
// them and the actions keep theirs.
QAction* ShellWindow::menuItem(const QString& path)
{
    QList<QAction*> actions = shell().window().menuBar()->actions();
    QAction* found = nullptr;
    for (const QString& part : path.split(QStringLiteral(" > "))) {
        found = nullptr;
        for (QAction* action : actions) {
            if (QString(action->text()).remove(u'&') == part) {
                found = action;
                break;
            }
        }
        if (found == nullptr)
            return nullptr;
        if (found->menu())
            actions = found->menu()->actions();
    }
    return found;
}

} // namespace app_testing
