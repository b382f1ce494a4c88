// Every command of the real program, once, with what the user sees it do: the menus, the grid's
// and the photo bar's context menus and the library's single keys. Each row starts from a fresh
// window over two sample photos, in the grid with the first photo selected or in the editor on
// the first photo.
//
// Covered elsewhere, by the engineers who own them:
// - File > Quit (Ctrl+Q) and closing the window: QuitShellTest.
// - "Move to Trash…" in the Adjustments menu and in the context menu, Delete and Backspace in the
//   grid: TrashShellTest (the question, the Trash, the failures).
// - Space (the quick preview): QuickPreviewTest.
// - The crop bar's controls: the crop bar's test.
// - The Sort and Filter toolbar buttons: the toolbar tools' test.
// - Delete and Backspace in mask mode (remove the selected shape): the mask-mode keys' test.
// - Left and Right on a focused slider (the slider keeps them): the slider keys' test.
// - "Vellomarine Website", "Send Feedback or an Idea…", "Report a Problem…", "Show Crash Reports"
//   and "Check for Updates…" exist only with a website, feedback address, contact address, the
//   system's crash-report folder or an update feed: HelpMenuShellTest shows them come and go,
//   MenuCommandsTest that a default build has none of the first three.
#include "ShellWindow.h"
#include "UrlCatcher.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/RootView.h"
#include "app/SettingsWindow.h"
#include "browser/GridScreen.h"
#include "browser/PhotoGridView.h"
#include "browser/SearchTool.h"
#include "canvas/CanvasView.h"
#include "controls/FlatButton.h"
#include "controls/FlatPopover.h"
#include "controls/NoticePill.h"
#include "controls/PopoverPresenter.h"
#include "controls/WidgetHarness.h"
#include "editor/EditorModel.h"
#include "editor/LibraryEditor.h"
#include "editor_views/EditorScreen.h"
#include "editor_views/EditorTools.h"
#include "editor_views/Filmstrip.h"
#include "editor_views/PhotoBar.h"
#include "editor_views/ShotInfoView.h"
#include "editor_views/StatusOverlay.h"
#include "editor_views/ToolIconButton.h"
#include "export_views/ExportOverlay.h"
#include "library/LibraryStore.h"
#include "panels/AdjustmentColumn.h"
#include "panels/MaskPanel.h"
#include "panels/SliderRow.h"
#include "platform/MainQueue.h"
#include "profile/page/ProfileOverlay.h"
#include "profile/page/ProfilePage.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace fs = std::filesystem;
using app_testing::ShellWindow;
using testing_support::drainUntil;

// Where a row's window stands before its own steps run. The test body turns grid into "first photo
// selected, keys on the grid" and editor into "first photo open, its size known, keys on the
// canvas".
enum class Place { grid, editor };

/// One command and what a user sees it do.
struct CommandRow {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest demands of parameter names.
    const char* name;
    Place place;
    // Runs once the window stands at its place. An empty function is passed over; a fatal failure
    // or a skip in here ends the test before the command runs.
    std::function<void(ShellWindow&)> prepare; ///< optional: state the command needs
    // The command itself, called without a check for emptiness, so a row must give one.
    std::function<void(ShellWindow&)> run;
    // Checks the effect, and in many rows goes on to issue the opposite command or a second key,
    // so that one row covers both directions of a toggle. Like `run`, it is called unchecked.
    std::function<void(ShellWindow&)> seen;
};

// ---- Reaching the commands as a user does ----------------------------------------------------

std::function<void(ShellWindow&)> choose(const char* path)
{
    // Only the path is captured here. The table is built during static initialization, before a
    // window exists, so the menu item has to be looked up when the row runs. The pointer stays
    // good because the rows pass string literals.
    return [path](ShellWindow& w) {
        QAction* item = w.menuItem(QString::fromUtf8(path));
        ASSERT_NE(item, nullptr) << path;
        // QAction::trigger() does nothing on a disabled action; without this check the row would
        // fail later, in `seen`, with a message that hides the cause.
        ASSERT_TRUE(item->isEnabled()) << path;
        item->trigger();
        // Runs the work the command left on the main queue, so that checks which don't poll can
        // read the result at once.
        platform::mainQueue().drain();
        QCoreApplication::processEvents(); // palette and focus changes arrive as events
    };
}

// Chooses the entry whose text equals `title` exactly, the ellipsis included ("Export…", not
// "Export"). It returns void because the ASSERT macros need that; a failure leaves only this
// helper, and the test body notices it through HasFatalFailure.
void triggerMenuItem(QMenu* menu, const QString& title)
{
    ASSERT_NE(menu, nullptr) << "no context menu";
    for (QAction* item : menu->actions()) {
        if (item->text() == title) {
            ASSERT_TRUE(item->isEnabled()) << title.toStdString();
            // Qt sends keys and clicks to an open popup before any other widget, so the menu goes
            // away before the command shows a sheet or popover of its own.
            menu->close();
            item->trigger();
            platform::mainQueue().drain();
            return;
        }
    }
    // Reached only when no entry matched, since a match returns from inside the loop.
    FAIL() << "no " << title.toStdString() << " in the context menu";
}

/// Right-clicks the grid's first cell and chooses `title`.
std::function<void(ShellWindow&)> fromGridMenu(const char* title)
{
    // The menu is opened when the row runs, on cell 0, which is also the photo that the test body
    // selected.
    return [title](ShellWindow& w) { triggerMenuItem(w.openContextMenu(0), QString::fromUtf8(title)); };
}

/// A key press and release where the keyboard focus is.
std::function<void(ShellWindow&)> press(Qt::Key key, const QString& text = {})
{
    // Key and text are captured by value because the function is stored in the table and called
    // long after this one has returned.
    return [key, text](ShellWindow& w) {
        // Looked up at the moment of the press, so several presses in one row follow the focus as
        // modes open and close. With no focus widget the main window gets the key.
        QWidget* focus = QApplication::focusWidget();
        QWidget* target = focus ? focus : &w.shell().window();
        // The period rows pass their text along, so the event carries "." as well as the key code;
        // the other rows leave the text to QTest.
        if (text.isEmpty())
            QTest::keyClick(target, key);
        else
            QTest::sendKeyEvent(QTest::Click, target, key, text, Qt::NoModifier);
        platform::mainQueue().drain();
    };
}

// ---- What the user sees --------------------------------------------------------------------------

editor::EditorModel& editorOf(ShellWindow& w) { return *editor::LibraryEditor::modelOf(w.shell().library()); }
// Dereferenced unchecked, as is the cast in inspectorOf, so these helpers are for rows that start
// in the editor.
editor_views::EditorScreen& screenOf(ShellWindow& w) { return *w.root().editorScreen(); }
panels::Inspector& inspectorOf(ShellWindow& w) { return *qobject_cast<panels::Inspector*>(screenOf(w).inspector()); }
// Reads the value the slider row displays rather than the recipe behind it, so undo and redo are
// checked as far as the control the user looks at.
double exposureShown(ShellWindow& w) { return inspectorOf(w).row("exposure")->display().value; }
browser::SearchTool& searchField(ShellWindow& w) { return *w.shell().window().findChild<browser::SearchTool*>(); }

// A missing overlay counts as not shown, which lets rows poll this from the moment the command was
// given.
bool exportSheetShown(ShellWindow& w)
{
    auto* overlay = w.root().exportOverlay();
    return overlay != nullptr && overlay->isVisible();
}

// How much of the heart the grid draws on a cell: 0 for a photo that is no favourite, above 0 for
// one that is.
double heartOf(ShellWindow& w, std::size_t item)
{
    // A clock moved by hand lets the second pass at once, so the heart is read after its animation
    // and not at its first frame.
    controls::testing::VirtualTime time;
    time.advance(1.0); // the heart's pop
    return w.gridView().cellLook(item).heart;
}

// Asks the grid cell and not the library, so a row passes only when the change has also reached
// what is drawn.
bool cellShowsEdited(ShellWindow& w, std::size_t item) { return w.gridView().cellLook(item).isEdited; }

// Polls, because the notice may come after the command returns. On a timeout the failure message
// gives the text the pill shows by then.
void expectNotice(ShellWindow& w, const QString& text)
{
    EXPECT_TRUE(drainUntil([&] { return w.root().noticePill().shownText() == text; }))
        << "notice: " << w.root().noticePill().shownText().toStdString();
}

/// The camera named in the editor's shot line: which photo the editor shows.
QString shownCamera(ShellWindow& w)
{
    // Both the shot's data and its camera may be absent. The result is then an empty string, which
    // equals none of the camera names the rows wait for, so they keep polling until the data is
    // there.
    const auto& meta = screenOf(w).shotLine().meta();
    return meta && meta->camera ? QString::fromStdString(*meta->camera) : QString();
}

// Commits an exposure of 0.7 straight to the library, without the editor. That differs from the
// default recipe, so the photo counts as edited and there is something to copy, paste or revert.
void editFirstPhoto(ShellWindow& w)
{
    core::Adjustments recipe;
    recipe.exposure = 0.7;
    w.shell().library().commitEdit({{w.shell().library().visible().front().url, recipe}});
    platform::mainQueue().drain();
}

// Makes `item`, counted in the order the library shows, the whole selection, and gives the grid
// the keys so that a following key press lands there. An index out of range throws from at().
void selectOnly(ShellWindow& w, std::size_t item)
{
    // Taken as a copy, so it doesn't depend on the library's list staying unchanged while the
    // selection is set.
    const auto url = w.shell().library().visible().at(item).url;
    w.shell().library().select({url}, url);
    w.focusGrid();
}

/// Steps the exposure slider up once, as its keyboard step does: one undoable change.
void stepExposure(ShellWindow& w)
{
    // One step is 0.1: from 0.0 the slider shows 0.1, the figure the redo and export rows expect.
    inspectorOf(w).row("exposure")->stepBy(1);
    platform::mainQueue().drain();
}

using app_testing::UrlCatcher;
// The catcher of the test now running. The rows' functions sit in a table built before the catcher
// exists and so can't capture it; the test body sets this before the row's steps.
UrlCatcher* g_urls = nullptr;

// ---- The table -------------------------------------------------------------------------------

const CommandRow kRows[] = {
    // File menu
    {"AddFolderShowsTheFolderChooser", Place::grid, {}, choose("File > Add Folder…"),
     [](ShellWindow& w) {
         auto* chooser = w.shell().window().findChild<QFileDialog*>("addFolder");
         ASSERT_NE(chooser, nullptr);
         EXPECT_TRUE(chooser->isVisible());
         // Window-modal means the chooser blocks its own window and not the whole application.
         EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
         // Dismisses the chooser without picking a folder, so the library stays as it was.
         chooser->reject();
     }},
    {"ExportShowsTheExportSheet", Place::grid, {}, choose("File > Export…"),
     [](ShellWindow& w) { EXPECT_TRUE(drainUntil([&] { return exportSheetShown(w); })); }},
    // Edit menu
    {"UndoTakesTheLastAdjustmentBack", Place::editor, stepExposure, choose("Edit > Undo"),
     [](ShellWindow& w) { EXPECT_DOUBLE_EQ(exposureShown(w), 0.0); }},
    {"RedoPutsItBack", Place::editor,
     [](ShellWindow& w) {
         // Redo needs something undone first: the slider goes from 0.0 to 0.1, Undo takes it to
         // 0.0, and the row's own command must bring back 0.1.
         stepExposure(w);
         choose("Edit > Undo")(w);
     },
     choose("Edit > Redo"), [](ShellWindow& w) { EXPECT_NEAR(exposureShown(w), 0.1, 1e-9); }},
    {"CutTakesTheSearchTextToTheClipboard", Place::grid,
     [](ShellWindow& w) {
         // Cut works on the selected text of the field with the keys, so the row focuses the
         // field, types into it and selects what it typed, in that order.
         searchField(w).setFocus();
         QTest::keyClicks(&searchField(w), "pentax");
         searchField(w).selectAll();
     },
     choose("Edit > Cut"),
     [](ShellWindow& w) {
         EXPECT_EQ(searchField(w).text(), QString());
         EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("pentax"));
     }},
    {"CopyCopiesTheSearchText", Place::grid,
     [](ShellWindow& w) {
         searchField(w).setFocus();
         QTest::keyClicks(&searchField(w), "sony");
         searchField(w).selectAll();
     },
     choose("Edit > Copy"),
     [](ShellWindow& w) {
         // Unlike Cut, Copy must leave the field's text where it is, so both the field and the
         // clipboard are checked.
         EXPECT_EQ(searchField(w).text(), QStringLiteral("sony"));
         EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("sony"));
     }},
    {"PastePutsTheClipboardIntoTheSearchField", Place::grid,
     [](ShellWindow& w) {
         // The row fills the clipboard itself, so it doesn't lean on what the Cut or Copy row left
         // there.
         QGuiApplication::clipboard()->setText(QStringLiteral("pentax"));
         searchField(w).setFocus();
     },
     choose("Edit > Paste"),
     [](ShellWindow& w) {
         EXPECT_EQ(searchField(w).text(), QStringLiteral("pentax"));
         // The field changes at once but the grid may follow later, hence the poll. Of the two
         // sample photos only one name contains "pentax".
         EXPECT_TRUE(drainUntil([&] { return w.gridNames() == std::vector<std::string>{"pentax_ist_d.jpg"}; }))
             << "the grid follows the search";
     }},
    {"SelectAllSelectsEveryPhotoOfTheGrid", Place::grid, {}, choose("Edit > Select All"),
     [](ShellWindow& w) {
         // The row starts with one photo selected, so 2 can only come from the command.
         EXPECT_EQ(w.gridView().selectedItems().size(), 2u);
         EXPECT_TRUE(drainUntil([&] { return w.root().subtitle() == QStringLiteral("2 Photos · 2 selected"); }));
     }},
    {"DeselectAllClearsTheGridsSelection", Place::grid, {}, choose("Edit > Deselect All"),
     [](ShellWindow& w) { EXPECT_TRUE(drainUntil([&] { return w.gridView().selectedItems().empty(); })); }},
    {"SearchPhotosPutsTheFocusInTheSearchField", Place::grid, {}, choose("Edit > Search Photos"),
     [](ShellWindow& w) { EXPECT_TRUE(drainUntil([&] { return searchField(w).hasFocus(); })); }},
    {"PreferencesShowsTheSettingsWindow", Place::grid, {}, choose("Edit > Preferences…"),
     [](ShellWindow& w) {
         ASSERT_NE(w.shell().settingsWindow(), nullptr);
         EXPECT_TRUE(w.shell().settingsWindow()->isVisible());
         w.shell().settingsWindow()->close();
     }},
    // View menu
    {"AppearanceDarkDarkensTheWindow", Place::grid, {}, choose("View > Appearance > Dark"),
     [](ShellWindow& w) {
         // Lightness runs from 0 to 255. Dark must fall below 100 and Light above 150; the gap
         // between them means a middling grey satisfies neither check.
         EXPECT_LT(w.shell().window().palette().color(QPalette::Window).lightness(), 100);
         choose("View > Appearance > Light")(w);
         EXPECT_GT(w.shell().window().palette().color(QPalette::Window).lightness(), 150);
         // Ends on System, so the row doesn't leave a forced appearance behind.
         choose("View > Appearance > System")(w);
     }},
    {"ShowPhotoBarHidesAndShowsTheEditorsPhotoBar", Place::editor, {}, choose("View > Show Photo Bar"),
     [](ShellWindow& w) {
         // The same menu entry hides and shows the bar, so choosing it a second time must bring
         // the bar back.
         EXPECT_TRUE(drainUntil([&] { return !screenOf(w).photoBar().isShown(); }));
         choose("View > Show Photo Bar")(w);
         EXPECT_TRUE(drainUntil([&] { return screenOf(w).photoBar().isShown(); }));
     }},
    {"SortByFileSizeAndSortOrderReorderTheGrid", Place::grid, {}, choose("View > Sort By > File Size"),
     [](ShellWindow& w) {
         // The expected order comes from the sizes of the files on disk, so the row holds even if
         // the sample photos are exchanged for others of the same names.
         const bool pentaxSmaller =
             fs::file_size(w.photos() / "pentax_ist_d.jpg") < fs::file_size(w.photos() / "sony_dsc_h9.jpg");
         const std::vector<std::string> smallestFirst =
             pentaxSmaller ? std::vector<std::string>{"pentax_ist_d.jpg", "sony_dsc_h9.jpg"}
                           : std::vector<std::string>{"sony_dsc_h9.jpg", "pentax_ist_d.jpg"};
         EXPECT_TRUE(drainUntil([&] { return w.gridNames() == smallestFirst; }));
         // Turning the order round must give exactly the reversed list; if the smallest-first
         // order is pentax, sony, this one is sony, pentax.
         choose("View > Sort Order > Largest First")(w);
         EXPECT_TRUE(drainUntil([&] {
             return w.gridNames() == std::vector<std::string>(smallestFirst.rbegin(), smallestFirst.rend());
         }));
         // Only the sort key changes here. The descending order chosen above must survive it, so
         // the names come with "sony" before "pentax".
         choose("View > Sort By > File Name")(w);
         EXPECT_TRUE(drainUntil([&] {
             return w.gridNames() == std::vector<std::string>{"sony_dsc_h9.jpg", "pentax_ist_d.jpg"};
         })) << "Z to A";
     }},
    // Adjustments menu
    {"CopyAdjustmentsShowsTheNotice", Place::grid, {}, choose("Adjustments > Copy Adjustments"),
     [](ShellWindow& w) { expectNotice(w, QStringLiteral("Adjustments copied")); }},
    {"PasteAdjustmentsEditsTheSelectedPhoto", Place::grid,
     [](ShellWindow& w) {
         // The order matters: photo 0 gets its edit and is copied while it is still the selected
         // one, and only then does the selection move to photo 1, which the paste must change.
         editFirstPhoto(w);
         choose("Adjustments > Copy Adjustments")(w);
         selectOnly(w, 1);
     },
     choose("Adjustments > Paste Adjustments"),
     [](ShellWindow& w) { EXPECT_TRUE(drainUntil([&] { return cellShowsEdited(w, 1); })); }},
    {"GetInfoShowsThePhotoInformation", Place::grid, {}, choose("Adjustments > Get Info"),
     [](ShellWindow& w) { EXPECT_TRUE(drainUntil([&] { return w.gridView().infoPopover() != nullptr; })); }},
    {"GetInfoInTheEditorShowsThePhotoInformation", Place::editor, {}, choose("Adjustments > Get Info"),
     [](ShellWindow&) {
         // The information popover is reached through a shared accessor and not through the
         // window, which is why this function leaves its parameter unnamed.
         auto* popover = controls::ToolbarPopover::info().popover();
         ASSERT_NE(popover, nullptr);
         EXPECT_TRUE(popover->isShown());
     }},
    {"ShowHideClippingMarksClippedHighlights", Place::editor, {}, choose("Adjustments > Show/Hide Clipping"),
     [](ShellWindow& w) {
         // The command is a toggle: the first choice, made by `run`, must turn the marks on and
         // the second must turn them off.
         EXPECT_TRUE(editorOf(w).status().showClipping()) << "the canvas draws the clipping marks";
         choose("Adjustments > Show/Hide Clipping")(w);
         EXPECT_FALSE(editorOf(w).status().showClipping());
     }},
    {"ColourAssessmentPutsTheMatAround", Place::editor, {}, choose("Adjustments > Colour Assessment"),
     [](ShellWindow& w) {
         EXPECT_TRUE(editorOf(w).status().assessment()) << "the canvas draws the assessment mat";
         choose("Adjustments > Colour Assessment")(w);
         EXPECT_FALSE(editorOf(w).status().assessment());
     }},
    {"RevertToOriginalClearsTheEdit", Place::grid, editFirstPhoto, choose("Adjustments > Revert to Original"),
     [](ShellWindow& w) { EXPECT_TRUE(drainUntil([&] { return !cellShowsEdited(w, 0); })); }},
    // Help menu
    {"YourProfileOpensTheProfilePage", Place::grid, {}, choose("Help > Your Profile…"),
     [](ShellWindow& w) {
         auto* overlay = w.shell().window().findChild<profile::ProfileOverlay*>();
         ASSERT_NE(overlay, nullptr);
         // Both must hold: the page's shared state says open, and this window's overlay is on
         // screen.
         EXPECT_TRUE(drainUntil([&] { return profile::ProfilePage::shared().isOpen() && overlay->isVisible(); }));
         // The page is one object shared by the whole process, so it is closed here; left open, it
         // would already be open when a later row starts.
         profile::ProfilePage::shared().close();
         platform::mainQueue().drain();
     }},
    {"AboutShowsTheVersion", Place::grid, {}, choose("Help > About Vellomarine"),
     [](ShellWindow& w) {
         QMessageBox* about = w.waitForBox(QStringLiteral("about"));
         ASSERT_NE(about, nullptr);
         // Only the start of the text is compared, so the row doesn't change with the version
         // number that follows.
         EXPECT_TRUE(about->text().startsWith(QStringLiteral("Vellomarine ")));
         about->close();
     }},

    // The grid's context menu
    {"ContextEditOpensTheEditor", Place::grid, {}, fromGridMenu("Edit"),
     [](ShellWindow& w) { EXPECT_TRUE(drainUntil([&] { return !w.showsGrid(); })); }},
    {"ContextGetInfoShowsThePhotoInformation", Place::grid, {}, fromGridMenu("Get Info"),
     [](ShellWindow& w) { EXPECT_TRUE(drainUntil([&] { return w.gridView().infoPopover() != nullptr; })); }},
    {"ContextFavoriteShowsTheHeart", Place::grid, {}, fromGridMenu("Favorite"),
     [](ShellWindow& w) { EXPECT_GT(heartOf(w, 0), 0.0); }},
    {"ContextRemoveFromFavoritesHidesTheHeart", Place::grid,
     [](ShellWindow& w) { w.shell().library().toggleFavorites({w.shell().library().visible().front().url}); },
     fromGridMenu("Remove from Favorites"), [](ShellWindow& w) { EXPECT_EQ(heartOf(w, 0), 0.0); }},
    {"ContextCopyAdjustmentsShowsTheNotice", Place::grid, {}, fromGridMenu("Copy Adjustments"),
     [](ShellWindow& w) { expectNotice(w, QStringLiteral("Adjustments copied")); }},
    {"ContextPasteAdjustmentsEditsThePhoto", Place::grid,
     [](ShellWindow& w) {
         // Same sequence as the menu bar's paste row, but through right-clicks: copy from cell 0,
         // select photo 1, then `run` opens the menu on cell 1.
         editFirstPhoto(w);
         triggerMenuItem(w.openContextMenu(0), QStringLiteral("Copy Adjustments"));
         selectOnly(w, 1);
     },
     [](ShellWindow& w) { triggerMenuItem(w.openContextMenu(1), QStringLiteral("Paste Adjustments")); },
     [](ShellWindow& w) { EXPECT_TRUE(drainUntil([&] { return cellShowsEdited(w, 1); })); }},
    {"ContextRevertToOriginalClearsTheEdit", Place::grid, editFirstPhoto, fromGridMenu("Revert to Original"),
     [](ShellWindow& w) { EXPECT_TRUE(drainUntil([&] { return !cellShowsEdited(w, 0); })); }},
    {"ContextExportShowsTheExportSheet", Place::grid, {}, fromGridMenu("Export…"),
     [](ShellWindow& w) { EXPECT_TRUE(drainUntil([&] { return exportSheetShown(w); })); }},
    {"ContextShowInFileManagerOpensThePhotosFolder", Place::grid,
     [](ShellWindow&) {
         // GTEST_SKIP returns from this function only. The test body asks IsSkipped() before
         // `run`, and that is what keeps the command from being carried out.
         if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
             GTEST_SKIP() << "a session bus would hand the photo to a real file manager";
     },
     fromGridMenu("Show in File Manager"),
     [](ShellWindow& w) {
         // Exactly one URL may be opened, and it is the folder that holds the photos, not the
         // photo's own file.
         ASSERT_EQ(g_urls->opened.size(), 1);
         EXPECT_EQ(g_urls->opened.front(), QUrl::fromLocalFile(QString::fromStdString(w.photos().string())));
     }},

    // The photo bar's context menu in the editor
    {"PhotoBarExportSavesTheOpenEditFirst", Place::editor, {},
     [](ShellWindow& w) {
         controls::testing::VirtualTime frozen; // the autosave must not run by itself
         stepExposure(w);
         const auto first = w.shell().library().visible().front().url;
         // Shows that the change is still pending. If it were already in the library, the check in
         // `seen` would pass even when Export saved nothing.
         ASSERT_FALSE(w.shell().library().edits().contains(first)) << "not saved yet";
         auto* strip = screenOf(w).photoBar().strip();
         ASSERT_NE(strip, nullptr);
         // The right-click falls on item 1 while the unsaved change belongs to item 0, the open
         // photo, so the row shows that Export saves the open edit whichever photo was clicked.
         // The frame is in the strip's coordinates; the event needs the global position too.
         const QPoint at = strip->itemFrame(1).center().toPoint();
         QContextMenuEvent event(QContextMenuEvent::Mouse, at, strip->mapToGlobal(at));
         QApplication::sendEvent(strip, &event);
         platform::mainQueue().drain();
         // The menu is found as the application's active popup. With none open, or a popup that is
         // no QMenu, the cast gives null and triggerMenuItem reports it.
         triggerMenuItem(qobject_cast<QMenu*>(QApplication::activePopupWidget()), QStringLiteral("Export…"));
     },
     [](ShellWindow& w) {
         EXPECT_TRUE(drainUntil([&] { return exportSheetShown(w); }));
         const auto first = w.shell().library().visible().front().url;
         // Must stop the function on failure, since at() on the next line throws when the photo
         // has no entry.
         ASSERT_TRUE(w.shell().library().edits().contains(first)) << "the open photo's change reached the library";
         EXPECT_NEAR(w.shell().library().edits().at(first).exposure, 0.1, 1e-9);
     }},

    // The library's keys
    {"PeriodInTheGridShowsTheHeart", Place::grid, {}, press(Qt::Key_Period, QStringLiteral(".")),
     [](ShellWindow& w) { EXPECT_GT(heartOf(w, 0), 0.0); }},
    {"PeriodInTheEditorFillsTheFavouriteButton", Place::editor, {}, press(Qt::Key_Period, QStringLiteral(".")),
     [](ShellWindow& w) {
         // The accessible name tells what the next click would do, so "Remove from Favorites"
         // means the photo is a favourite now.
         EXPECT_EQ(screenOf(w).tools().favoriteButton().accessibleName(), QStringLiteral("Remove from Favorites"));
     }},
    {"BackslashShowsTheOriginalWhileHeld", Place::editor, {},
     [](ShellWindow&) {
         // A press without its release, which is how the key stays held until `seen` has looked at
         // the caption and lets it go.
         QTest::keyPress(QApplication::focusWidget(), Qt::Key_Backslash);
         platform::mainQueue().drain();
     },
     [](ShellWindow& w) {
         EXPECT_FALSE(screenOf(w).statusOverlay().originalRect().isEmpty()) << "the Original caption";
         QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Backslash);
         platform::mainQueue().drain();
         EXPECT_TRUE(screenOf(w).statusOverlay().originalRect().isEmpty());
     }},
    {"MEntersMaskMode", Place::editor, {}, press(Qt::Key_M),
     [](ShellWindow& w) {
         // The button changes with the key press itself and is read directly; the panel is polled
         // because it may become visible later.
         EXPECT_TRUE(screenOf(w).tools().maskButton().isOpen());
         EXPECT_TRUE(drainUntil([&] { return inspectorOf(w).maskPanel().isVisible(); }));
     }},
    {"CEntersCropMode", Place::editor, {}, press(Qt::Key_C),
     [](ShellWindow& w) { EXPECT_TRUE(screenOf(w).tools().cropButton().isOpen()); }},
    {"DeleteInTheEditorAsksAboutTheOpenPhoto", Place::editor, {}, press(Qt::Key_Delete),
     [](ShellWindow& w) {
         QMessageBox* box = w.waitForBox(QStringLiteral("trashConfirmation"));
         ASSERT_NE(box, nullptr);
         // "pentax_ist_d.jpg" sorts before "sony_dsc_h9.jpg", so it is the photo the editor opened
         // as item 0.
         EXPECT_EQ(box->text(), QStringLiteral("Move “pentax_ist_d.jpg” to the Trash?"));
         QTest::mouseClick(ShellWindow::boxButton(*box, QStringLiteral("Move to Trash")), Qt::LeftButton);
         // Waiting for the other photo's camera also gives the move time to finish before the
         // Trash folder is read.
         EXPECT_TRUE(drainUntil([&] { return shownCamera(w) == QStringLiteral("SONY DSC-H9"); }))
             << "the editor moves on to the next photo";
         EXPECT_TRUE(fs::exists(w.trashFiles() / "pentax_ist_d.jpg"));
     }},
    {"EscapeInTheEditorReturnsToTheGrid", Place::editor, {}, press(Qt::Key_Escape),
     [](ShellWindow& w) { EXPECT_TRUE(w.waitForGrid()); }},
    {"EscapeWithTheWhitePointPickerArmedOnlyDisarmsIt", Place::editor,
     [](ShellWindow& w) { editorOf(w).status().setEyedropper(true); }, press(Qt::Key_Escape),
     [](ShellWindow& w) {
         // The picker is what Escape ends first: it is disarmed while the editor stays open.
         // Checking only one of the two would miss a key that does both.
         EXPECT_FALSE(editorOf(w).status().eyedropper());
         EXPECT_FALSE(w.showsGrid());
     }},
    {"ReturnInTheEditorReturnsToTheGrid", Place::editor, {}, press(Qt::Key_Return),
     [](ShellWindow& w) { EXPECT_TRUE(w.waitForGrid()); }},
    {"RightAndLeftStepThroughThePhotos", Place::editor, {}, press(Qt::Key_Right),
     [](ShellWindow& w) {
         EXPECT_TRUE(drainUntil([&] { return shownCamera(w) == QStringLiteral("SONY DSC-H9"); }));
         // Steps back to the first photo, so both directions are covered; each wait lets the new
         // photo's data arrive before the next key.
         press(Qt::Key_Left)(w);
         EXPECT_TRUE(drainUntil([&] { return shownCamera(w) == QStringLiteral("PENTAX *ist D"); }));
     }},
    {"ReturnAndEscapeLeaveCropMode", Place::editor, press(Qt::Key_C), press(Qt::Key_Return),
     [](ShellWindow& w) {
         // `prepare` entered crop mode and `run` pressed Return, so this is Return's effect. The
         // row then enters the mode again to try Escape.
         EXPECT_FALSE(screenOf(w).tools().cropButton().isOpen());
         press(Qt::Key_C)(w);
         press(Qt::Key_Escape)(w);
         EXPECT_FALSE(screenOf(w).tools().cropButton().isOpen());
         EXPECT_FALSE(w.showsGrid()) << "Escape ended the crop, not the editor";
     }},
    {"BracketsResizeTheBrushInMaskMode", Place::editor, press(Qt::Key_M), press(Qt::Key_BracketRight),
     [](ShellWindow& w) {
         // Read after `run` has pressed the right bracket once. The left bracket must take off 5,
         // so a size of 50 becomes 45; comparing with the value read spares the row from knowing
         // the default size.
         const double grown = editorOf(w).masks().brushSize();
         press(Qt::Key_BracketLeft)(w);
         EXPECT_DOUBLE_EQ(editorOf(w).masks().brushSize(), grown - 5);
     }},
    {"OAndETurnTheOverlayAndErasingInMaskMode", Place::editor, press(Qt::Key_M), press(Qt::Key_E),
     [](ShellWindow& w) {
         EXPECT_TRUE(editorOf(w).masks().erasing());
         // Remembered before O is pressed, because the row asks only that the key flips the
         // overlay, whichever state it starts in.
         const bool overlay = editorOf(w).masks().overlayAll();
         press(Qt::Key_O)(w);
         EXPECT_NE(editorOf(w).masks().overlayAll(), overlay);
     }},
    {"MReturnAndEscapeLeaveMaskMode", Place::editor, press(Qt::Key_M), press(Qt::Key_M),
     [](ShellWindow& w) {
         // M was pressed twice, once by `prepare` and once by `run`, so the key that opens mask
         // mode has also closed it.
         EXPECT_FALSE(screenOf(w).tools().maskButton().isOpen());
         for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
             press(Qt::Key_M)(w);
             // Mask mode must really be open again before each key is tried, or the check that it
             // closes would pass without the key having done anything.
             ASSERT_TRUE(screenOf(w).tools().maskButton().isOpen());
             press(key)(w);
             EXPECT_FALSE(screenOf(w).tools().maskButton().isOpen());
         }
         EXPECT_FALSE(w.showsGrid());
     }},
};

// GoogleTest finds this by the argument's namespace and prints the row's name in its messages;
// without it a CommandRow would be shown as raw bytes.
void PrintTo(const CommandRow& row, std::ostream* out) { *out << row.name; }

class CommandTable : public ::testing::TestWithParam<CommandRow> {};

// Runs one row: builds a new window, brings it to the row's place, then calls `prepare`, `run` and
// `seen` in turn. A fatal failure in one step keeps the later ones from running, since they rely
// on the state it should have left.
TEST_P(CommandTable, ShowsItsEffect)
{
    const CommandRow& row = GetParam();
    ShellWindow w;
    UrlCatcher urls;
    // Set before the row's steps, because the file manager row reads it in `seen`.
    g_urls = &urls;
    if (row.place == Place::editor) {
        w.openInEditor(0);
        // Crop and mask mode wait for the photo's size, as a user waits for the photo.
        ASSERT_TRUE(drainUntil([&] { return editorOf(w).status().imageSize()[0] > 0; }));
        // Qt reports a focus widget only in the active window. Without this, press() could find
        // none and send its keys to the main window instead of the canvas.
        QApplication::setActiveWindow(&w.shell().window());
        screenOf(w).canvasView().setFocus(Qt::MouseFocusReason);
    } else {
        selectOnly(w, 0);
    }
    if (row.prepare)
        row.prepare(w);
    // ASSERT and GTEST_SKIP inside a row's function return from that function alone, so the test
    // has to ask here whether it should go on.
    if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped())
        return;
    row.run(w);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    row.seen(w);
    g_urls = nullptr;
}

// The row's name replaces the default index, so a single command can be run or found by it, as in
// Commands/CommandTable.ShowsItsEffect/MEntersMaskMode.
INSTANTIATE_TEST_SUITE_P(Commands, CommandTable, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

