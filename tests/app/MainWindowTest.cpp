/*
 * Builds the main window over a temporary store and checks what it offers on opening, then how it
 * looks with several folders in the sidebar. Both tests create the store, updates and quit
 * controller before the window that is given them, so the window is destroyed first. The second
 * also holds a virtual clock and waits for the subtitle before taking its picture.
 */
#include "ShellHarness.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/QuitController.h"
#include "app/RootView.h"
#include "app/Updates.h"
#include "app/intro/LaunchIntro.h"
#include "controls/WidgetHarness.h"
#include "platform/MainQueue.h"

#include <QMenu>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using app_testing::StoreHarness;

TEST(MainWindow, OpensAsMainWithItsMinimumSizeAndShortcutTooltips)
{
    StoreHarness harness;
    auto store = harness.makeStore();
    app::Updates updates(nullptr);
    app::QuitController quit({}, {});
    app::MainWindow window(*store, *harness.settings, updates, quit, {});
    window.show();

    EXPECT_EQ(window.objectName(), QStringLiteral("main"));
    EXPECT_EQ(window.minimumSize(), QSize(960, 620));
    EXPECT_TRUE(window.windowTitle().endsWith(QStringLiteral("Vellomarine")));
    // Dereferences the found action without a null check, so each id passed must be the object
    // name of an existing toolbar action.
    const auto tip = [&](const char* id) { return window.toolbar().findChild<QAction*>(id)->toolTip(); };
    EXPECT_EQ(tip("copy-adjustments"), QStringLiteral("Copy Adjustments (Ctrl+Shift+C)"));
    EXPECT_EQ(tip("paste-adjustments"), QStringLiteral("Paste Adjustments (Ctrl+Shift+V)"));
    EXPECT_EQ(tip("export"), QStringLiteral("Export (Ctrl+Shift+E)"));
    EXPECT_EQ(tip("toggleSidebar"), QStringLiteral("Show or hide the sidebar (Ctrl+Alt+S)"));
    // The toggle draws a symbol; its shortcut belongs to the window, so it works while the
    // button is hidden (as it is while a zoomed photo takes the header).
    const auto windowActions = window.actions();
    EXPECT_TRUE(std::any_of(windowActions.begin(), windowActions.end(), [](const QAction* action) {
        return action->shortcut() == QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S);
    }));
    EXPECT_FALSE(window.toolbar().findChild<QAction*>("export")->isEnabled()) << "nothing selected";
    EXPECT_EQ(app::LaunchIntro::current(), nullptr) << "the test sandbox plays no intro";
    // Qt hands ownership of this menu to the caller and may return null when there is nothing to
    // list, hence the unique_ptr and the check; no menu at all passes too.
    std::unique_ptr<QMenu> platformMenu(window.createPopupMenu());
    if (platformMenu) {
        for (const QAction* item : platformMenu->actions())
            EXPECT_FALSE(item->isVisible()) << "no item to hide the toolbar: " << item->text().toStdString();
    }
}

TEST(MainWindow, ScreenshotWithTheSampleFolder)
{
    controls::testing::VirtualTime time;
    StoreHarness harness;
    auto store = harness.makeStore();
    app::Updates updates(nullptr);
    app::QuitController quit({}, {});
    app::MainWindow window(*store, *harness.settings, updates, quit, {});
    StoreHarness::addAndLoad(*store, std::filesystem::path(VELLOMARINE_TESTDATA) / "jpeg");
    const auto missing = harness.temp / "Card on an unplugged drive";
    // Nothing here creates this path, so the store gets a folder that is not on disk; it is added
    // without addAndLoad because it has no photos to load.
    store->addFolder(missing);
    StoreHarness::addAndLoad(*store, harness.makePhotoFolder("Holiday", 3));
    // Other folders were added after the samples, so the scope is chosen explicitly; the window
    // title checked at the end starts with this folder's name.
    store->setScope(library::Scope::ofFolder(std::filesystem::path(VELLOMARINE_TESTDATA) / "jpeg"));
    window.resize(1100, 700);
    window.show();
    // The photo count reaches the subtitle through queued work, so the picture waits until it is
    // there.
    app_testing::drainUntil([&] { return window.root().subtitle().contains(QStringLiteral("Photos")); });
    time.advance(1.0); // the highlight settles on the shown folder

    const QImage shot = controls::testing::saveScreenshot(window, QStringLiteral("app-main-window"));
    EXPECT_TRUE(controls::testing::hasContent(shot));
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("jpeg")));
}

} // namespace
