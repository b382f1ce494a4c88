/*
 * Gives the same kind of command through six routes and checks that each ends in the right
 * warning. Every case builds its own virtual clock, temporary folder and one-photo window, with a
 * setup whose two openers report failure. A route function then acts on the window as a user
 * would, through a menu, a button or an export, and the test waits for the window's notice pill to
 * show the expected text. The route functions share one signature so that they fit one table,
 * though only the export route moves the clock.
 */
#include "SheetExport.h"
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/RootView.h"
#include "app/Sidebar.h"
#include "app/SidebarRow.h"
#include "browser/PhotoGridView.h"
#include "controls/FlatButton.h"
#include "controls/FlatPopover.h"
#include "controls/NoticePill.h"
#include "editor_views/PhotoInfoView.h"
#include "export_views/ExportStatus.h"
#include "library/LibraryStore.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

// Every command that hands something to another program (a file manager, a web browser) says
// on screen when no program took it, wherever the user gives it.

namespace {

namespace fs = std::filesystem;
using app_testing::ShellWindow;
using testing_support::drainUntil;

// Compared with the pill's text for exact equality, so a change to the wording shown on screen has
// to be made here too.
constexpr const char* kNoFileManager = "No file manager could be opened";
constexpr const char* kNoWebBrowser = "No web browser could be opened";

/// A desktop with neither a file manager nor a web browser. The offscreen platform opens no
/// address either, so the commands that go to the desktop directly find nothing too.
app::ShellSetup nothingToOpen(const fs::path& crashReports)
{
    app::ShellSetup setup{core::AppInfo::shared(), crashReports};
    setup.info.websiteURL = QUrl(QStringLiteral("https://vellomarine.example/"));
    // Both openers return false, the answer for nothing having opened: the first is given a list
    // of strings, the second a URL.
    setup.reveal = {[](const QStringList&) { return false; }, [](const QUrl&) { return false; }};
    return setup;
}

using VirtualTime = controls::testing::VirtualTime;

// A failed ASSERT returns from this function only; the calling test goes on and then also fails at
// its wait for the notice.
void chooseCommand(ShellWindow& w, const char* title)
{
    QAction* command = w.shell().window().commands().action(QString::fromUtf8(title));
    ASSERT_NE(command, nullptr) << title;
    ASSERT_TRUE(command->isEnabled()) << title;
    command->trigger();
    platform::mainQueue().drain();
}

void showFolderFromTheSidebar(ShellWindow& w, VirtualTime&)
{
    app::SidebarRow* row = app_testing::sidebarRowTitled(w, QStringLiteral("Photos"));
    ASSERT_NE(row, nullptr);
    app_testing::triggerMenuItem(app_testing::openRowMenu(*row), QStringLiteral("Show in File Manager"));
}

void showFileFromThePhotoInfo(ShellWindow& w, VirtualTime&)
{
    app_testing::triggerMenuItem(w.openContextMenu(0), QStringLiteral("Get Info"));
    controls::FlatButton* button = nullptr;
    // The popover, its view and the button are looked up afresh on each pass, since any of them
    // may not exist yet; the pointer clicked below is the one found by the last pass.
    ASSERT_TRUE(drainUntil([&] {
        auto* popover = w.gridView().infoPopover();
        auto* view = popover ? popover->findChild<editor_views::PhotoInfoView*>() : nullptr;
        button = view ? view->findChild<controls::FlatButton*>(
                            QString::fromLatin1(editor_views::PhotoInfoView::kShowInFileManager))
                      : nullptr;
        return button != nullptr && button->isVisible();
    }));
    QTest::mouseClick(button, Qt::LeftButton);
    platform::mainQueue().drain();
}

void showTheExportsFolder(ShellWindow& w, VirtualTime& time)
{
    auto& library = w.shell().library();
    // Needs at least one visible photo, because front() of an empty list is undefined; the test
    // asserts that there is exactly one before it runs a route.
    library.select({library.visible().front().url}, library.visible().front().url);
    w.focusGrid();
    app_testing::exportThroughTheSheet(w, time, exporting::ExportFormat::jpeg, w.photos().parent_path() / "Exports",
                                       QStringLiteral("hand-off-export"));
    time.advance(0.5); // the result pill has come in
    export_views::ExportStatus& status = *w.root().exportStatus();
    ASSERT_TRUE(status.showFolderButton().isVisible());
    QTest::mouseClick(&status.showFolderButton(), Qt::LeftButton);
    platform::mainQueue().drain();
}

} // namespace

TEST(HandOffShell, ACommandThatOpensNothingSaysSo)
{
    struct Case {
        const char* name;
        std::function<void(ShellWindow&, VirtualTime&)> give;
        const char* notice;
    };
    const Case cases[] = {
        {"the export's result", showTheExportsFolder, kNoFileManager},
        {"the grid's menu", [](ShellWindow& w, VirtualTime&) {
             app_testing::triggerMenuItem(w.openContextMenu(0), QStringLiteral("Show in File Manager"));
         }, kNoFileManager},
        {"the sidebar's menu", showFolderFromTheSidebar, kNoFileManager},
        {"the photo information", showFileFromThePhotoInfo, kNoFileManager},
        {"Help › Show Crash Reports", [](ShellWindow& w, VirtualTime&) { chooseCommand(w, "Show Crash Reports"); }, kNoFileManager},
        {"Help › Vellomarine Website", [](ShellWindow& w, VirtualTime&) { chooseCommand(w, "Vellomarine Website"); }, kNoWebBrowser},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualTime time;
        // Declared before the window, so it is destroyed after it: the folder exists for as long
        // as the window may use it.
        const testing_support::TempFolder crashReports;
        ShellWindow w(std::vector<std::string>{"pentax_ist_d.jpg"}, nothingToOpen(crashReports.path()));
        ASSERT_EQ(w.shell().library().visible().size(), 1u);
        c.give(w, time);
        controls::NoticePill& pill = w.root().noticePill();
        // Waiting for the exact text also tells the two notices apart: the website case fails if
        // the file manager's notice appears instead.
        EXPECT_TRUE(drainUntil([&] { return pill.shownText() == QString::fromUtf8(c.notice); }))
            << "notice: " << pill.shownText().toStdString();
        EXPECT_TRUE(pill.showsWarning());
        EXPECT_TRUE(pill.isVisible());
    }
}
