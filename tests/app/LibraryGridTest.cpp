/*
 * Drives a real main window over a store of its own and checks the photo grid through it: its
 * cells, the toolbar search, the toolbar's items around an editing session, the empty state's
 * button and a screenshot in each appearance. A test builds a WindowHarness, fills the store if it
 * needs photos, shows the window, acts through widgets or the store, and reads the result back
 * from the views. Changes arrive through queued work, so the tests drain the main queue or wait on
 * a condition before they check. Thumbnail fades need a virtual clock that is moved by hand.
 */
#include "ShellHarness.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/QuitController.h"
#include "app/RootView.h"
#include "app/Updates.h"
#include "browser/GridScreen.h"
#include "browser/GridTools.h"
#include "browser/PhotoGridView.h"
#include "browser/SearchTool.h"
#include "controls/AppearanceStyle.h"
#include "controls/WidgetHarness.h"
#include "library/FakeEditor.h"
#include "platform/MainQueue.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using app_testing::StoreHarness;

const fs::path kSampleFolder = fs::path(VELLOMARINE_TESTDATA) / "jpeg";

/// The main window over a store of its own, nothing shown yet.
struct WindowHarness {
    // Members are built from top to bottom and destroyed in reverse. The window is constructed
    // from the store, settings, updates and quit controller, so it has to stay last in order to go
    // first.
    StoreHarness harness;
    std::unique_ptr<library::LibraryStore> store = harness.makeStore();
    app::Updates updates{nullptr};
    app::QuitController quit{{}, {}};
    app::MainWindow window{*store, *harness.settings, updates, quit, {}};

    browser::GridScreen& screen() { return window.root().grid(); }
    browser::PhotoGridView& grid() { return screen().grid(); }
    // Looks the action up by object name and returns the widget the toolbar shows for it, or null
    // when there is no such action or widget. A caller that dereferences the result directly
    // depends on the id existing.
    QWidget* toolbarWidget(const char* id)
    {
        auto* action = window.toolbar().findChild<QAction*>(id);
        return action ? window.toolbar().widgetForAction(action) : nullptr;
    }
    /// Shows the window and waits until every cell on screen has its thumbnail.
    void showAndLoadThumbnails()
    {
        window.resize(1280, 800);
        window.show();
        // Pictures fade in on the process clock, which stands still here: move it along.
        controls::testing::VirtualTime time;
        // Each check of the condition moves the clock by 0.02 s, so fades progress while loads are
        // drained.
        app_testing::drainUntil([&] {
            time.advance(0.02);
            return grid().visibleCellsHavePictures();
        });
        grid().viewport()->repaint(); // looks changed meanwhile animate from here
        // Runs out the animations started by the repaint before the virtual clock leaves scope.
        time.advance(0.5);
    }
    void showSamples()
    {
        StoreHarness::addAndLoad(*store, kSampleFolder);
        showAndLoadThumbnails();
    }
};

TEST(LibraryGrid, TheLibraryPlaceShowsTheGridWithACellForEverySamplePhoto)
{
    WindowHarness w;
    w.showSamples();

    ASSERT_EQ(w.screen().shownKind(), browser::EmptyState::Kind::grid);
    EXPECT_EQ(w.grid().photos().size(), w.store->visible().size());
    // The equality above would also hold for two empty lists, so a floor of ten proves that the
    // samples really loaded.
    EXPECT_GE(w.grid().photos().size(), 10u);
    const auto [first, end] = w.grid().visibleRange();
    // The range runs from first up to end, so a greater end means at least one cell is on screen
    // and first can be used below.
    ASSERT_GT(end, first);
    EXPECT_TRUE(w.grid().viewportFrame(first).intersects(QRectF(w.grid().viewport()->rect())));
    EXPECT_TRUE(w.grid().isVisible());
}

TEST(LibraryGrid, TypingInTheToolbarSearchNarrowsTheGrid)
{
    WindowHarness w;
    w.showSamples();
    // Taken before typing: the search must drop below this count, and clearing it must bring the
    // count back exactly.
    const std::size_t all = w.grid().photos().size();
    auto* search = qobject_cast<browser::SearchTool*>(w.toolbarWidget("search"));
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(search->isVisible());

    QTest::keyClicks(search, QStringLiteral("canon"));
    // The wait ends on any smaller count, zero included, which is why the next line rules out an
    // empty result before the loop, which would pass vacuously.
    app_testing::drainUntil([&] { return w.grid().photos().size() < all; });
    ASSERT_FALSE(w.grid().photos().empty());
    for (const core::Photo& photo : w.grid().photos())
        EXPECT_NE(photo.name.find("canon"), std::string::npos) << photo.name;

    search->clear();
    app_testing::drainUntil([&] { return w.grid().photos().size() == all; });
}

TEST(LibraryGrid, TheLibrarysToolbarItemsLeaveForTheEditorAndComeBack)
{
    WindowHarness w;
    w.showSamples();
    // These pointers are used again after the editor has opened and closed, so the toolbar has to
    // hide and show the same widgets rather than make new ones.
    QWidget* tools = w.toolbarWidget("grid-tools");
    QWidget* search = w.toolbarWidget("search");
    ASSERT_NE(qobject_cast<browser::GridTools*>(tools), nullptr);
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(tools->isVisible());
    // Trailing the subtitle, before copy; the search field comes last.
    EXPECT_LT(tools->geometry().right(), w.toolbarWidget("copy-adjustments")->geometry().left());
    EXPECT_GT(search->geometry().left(), w.toolbarWidget("export")->geometry().right());

    // The factory has to be in place before openInEditor is called; the fake stands in for a full
    // editor, as only the toolbar matters here.
    w.store->setEditorFactory([](library::LibraryStore&) { return std::make_unique<library_testing::FakeEditor>(); });
    // The toolbar lays its items out (and hides them) on a posted event.
    const auto settle = [] {
        // The order counts: draining first lets queued store changes reach the toolbar, and
        // processing events then delivers the layout that those changes posted.
        platform::mainQueue().drain();
        QApplication::processEvents();
    };
    const std::vector<QWidget*> libraryOnly{tools, search, w.toolbarWidget("copy-adjustments"),
                                            w.toolbarWidget("paste-adjustments"), w.toolbarWidget("export")};
    w.store->openInEditor(w.store->visible().front());
    settle();
    for (QWidget* item : libraryOnly)
        EXPECT_FALSE(item->isVisible()) << item->metaObject()->className();

    w.store->closeEditor();
    settle();
    for (QWidget* item : libraryOnly)
        EXPECT_TRUE(item->isVisible()) << item->metaObject()->className();
}

TEST(LibraryGrid, TheEmptyGridsAddFolderRunsTheShellsFolderChooser)
{
    WindowHarness w;
    int chooserOpened = 0;
    // Counts calls instead of opening a chooser, so the click can be checked without a dialog
    // waiting for input.
    w.window.root().setAddFolder([&] { ++chooserOpened; });
    w.window.show();
    ASSERT_EQ(w.screen().shownKind(), browser::EmptyState::Kind::noFolders);

    QAbstractButton* add = nullptr;
    // Matches on text and visibility together, so a hidden button with the same label is not the
    // one clicked.
    for (auto* button : w.screen().findChildren<QAbstractButton*>())
        if (button->text() == QStringLiteral("Add Folder…") && button->isVisible())
            add = button;
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(chooserOpened, 1);
}

TEST(LibraryGrid, ScreenshotInLightAndDark)
{
    using controls::AppearanceMode;
    for (const auto mode : {AppearanceMode::light, AppearanceMode::dark}) {
        controls::applyAppearance(mode);
        WindowHarness w;
        StoreHarness::addAndLoad(*w.store, kSampleFolder);
        StoreHarness::addAndLoad(*w.store, w.harness.makePhotoFolder("Holiday", 2));
        // A second folder was added after the samples, so the scope is set explicitly to decide
        // which photos are shown.
        w.store->setScope(library::Scope::ofFolder(kSampleFolder));
        platform::mainQueue().drain();
        // The selection below reads indexes 1 and 2, which needs at least three photos.
        ASSERT_GE(w.store->visible().size(), 3u);
        w.store->select({w.store->visible()[1].url, w.store->visible()[2].url}, w.store->visible()[1].url);
        w.showAndLoadThumbnails();
        // The subtitle reports the selection later than select() returns; waiting for it keeps the
        // picture from showing the old text.
        app_testing::drainUntil([&] { return w.window.root().subtitle().contains(QStringLiteral("selected")); });
        // As a user sees it: the window active and the keys in the grid, which shows its
        // selection in the accent colour.
        w.window.activateWindow();
        // Activation is granted by the window system some time after the request, so focus is set
        // only once it has arrived.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
        w.grid().setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(w.grid().hasFocus());

        const QString name = mode == AppearanceMode::dark ? QStringLiteral("app-main-window-grid-dark")
                                                                   : QStringLiteral("app-main-window-grid");
        const QImage shot = controls::testing::saveScreenshot(w.window, name);
        EXPECT_TRUE(controls::testing::hasContent(shot));
    }
    // The appearance is not tied to one window, so it is put back for tests that run later in the
    // same process.
    controls::applyAppearance(AppearanceMode::system);
}

} // namespace
