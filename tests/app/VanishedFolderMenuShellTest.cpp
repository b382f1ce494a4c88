// A folder whose directory is moved away while it is shown, right-clicked in the sidebar just
// after the welcome, in the real window: while its menu is up the library finds the folder gone
// (a reload runs and merges), then the user picks an item or dismisses the menu. Rounds of it
// run back to back in one window, so that a row or menu freed under a running menu shows up (at
// once under the address sanitizer).
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "app/Sidebar.h"
#include "app/SidebarRow.h"
#include "controls/WidgetHarness.h"
#include "library/LibraryStore.h"
#include "profile/Profile.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using app_testing::ShellWindow;
using testing_support::drainUntil;

/// What the user does with the folder's menu once the library has found the folder gone.
enum class Pick {
    dismiss,
    reload,
    remove,
    /// Another folder joins the list while the menu is up (as a second start hands its folders
    /// to the running copy), then the menu is dismissed: the rows are made anew under it.
    folderArrives,
};

struct Round {
    Pick pick;
    /// The welcome shows and ends just before the right-click.
    bool afterWelcome;
};

app::SidebarRow* folderRow(ShellWindow& w, const fs::path& folder)
{
    for (auto* row : w.root().sidebar().rows()) {
        if (row->scope() == library::Scope::ofFolder(folder))
            return row;
    }
    return nullptr;
}

QString itemTitle(Pick pick)
{
    switch (pick) {
    case Pick::dismiss:
    case Pick::folderArrives:
        return {};
    case Pick::reload:
        return QStringLiteral("Reload");
    case Pick::remove:
        return QStringLiteral("Remove from Vellomarine");
    }
    return {};
}

TEST(VanishedFolderMenu, RightClickingAFolderMovedAwayWhileShownNeverFreesTheMenuUnderTheUser)
{
    controls::testing::VirtualTime time;
    ShellWindow w;
    auto& library = w.shell().library();
    auto& profile = profile::Profile::shared();
    ASSERT_TRUE(drainUntil([&] { return w.gridNames().size() == 2 && !library.isLoading(); }));
    const fs::path folder = library.folders().at(0);
    const fs::path away = folder.parent_path() / "Moved away";
    const fs::path extra = folder.parent_path() / "Extra";
    fs::create_directories(extra);
    fs::copy_file(folder / "sony_dsc_h9.jpg", extra / "extra.jpg");

    const Round rounds[] = {
        {Pick::dismiss, true}, {Pick::reload, true}, {Pick::remove, true},
        {Pick::dismiss, false}, {Pick::reload, false}, {Pick::remove, false},
        {Pick::reload, true}, {Pick::remove, true}, {Pick::dismiss, true},
        {Pick::folderArrives, true}, {Pick::folderArrives, false}, {Pick::remove, true},
    };
    int round = 0;
    for (const Round& r : rounds) {
        SCOPED_TRACE("round " + std::to_string(round++));
        if (r.afterWelcome) {
            profile.setWelcoming(true);
            time.advance(0.5);
            ASSERT_TRUE(drainUntil([&] { return profile.welcoming(); }));
        }
        fs::rename(folder, away);
        if (r.afterWelcome) {
            profile.finishWelcome(false);
            if (profile.welcoming())
                profile.endWelcome(); // past the note step, where there is one
            time.advance(0.1); // right after: the welcome is still fading out
        }
        app::SidebarRow* row = folderRow(w, folder);
        ASSERT_NE(row, nullptr);

        QPointer<QMenu> menu = app_testing::openRowMenu(*row);
        ASSERT_NE(menu, nullptr) << "the folder's menu is up";

        // While the menu is up the library finds the folder gone (and another folder may join).
        library.reloadFolder(folder);
        ASSERT_TRUE(drainUntil([&] { return !library.isLoading() && library.missingFolders().contains(folder); }));
        if (r.pick == Pick::folderArrives) {
            library.addFolder(extra);
            ASSERT_TRUE(drainUntil([&] { return !library.isLoading() && folderRow(w, extra) != nullptr; }));
        }
        ASSERT_FALSE(menu.isNull()) << "the menu outlives the rows made anew under it";
        ASSERT_EQ(QApplication::activePopupWidget(), menu.data());

        // The user picks: as a click on the item does, the menu closes, then the item acts.
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (!itemTitle(r.pick).isEmpty() && action->text() == itemTitle(r.pick))
                chosen = action;
        }
        if (chosen != nullptr) {
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            QTest::keyClick(menu, Qt::Key_Escape);
        }
        ASSERT_TRUE(drainUntil([&] {
            return (menu.isNull() || !menu->isVisible()) && QApplication::activePopupWidget() == nullptr;
        })) << "the menu closes";
        time.advance(0.6);
        ASSERT_TRUE(drainUntil([&] { return !library.isLoading(); }));

        // What the sidebar shows now: the folder marked missing, or gone from the list.
        const bool listed = std::find(library.folders().begin(), library.folders().end(), folder)
                            != library.folders().end();
        EXPECT_EQ(listed, r.pick != Pick::remove);
        if (listed) {
            EXPECT_TRUE(library.missingFolders().contains(folder));
            EXPECT_TRUE(drainUntil([&] { return folderRow(w, folder) != nullptr; }));
        } else {
            EXPECT_TRUE(drainUntil([&] { return folderRow(w, folder) == nullptr; }));
        }

        if (r.pick == Pick::folderArrives) {
            EXPECT_TRUE(drainUntil([&] { return folderRow(w, extra) != nullptr; }));
            library.removeFolder(extra);
        }
        // The folder comes back for the next round.
        fs::rename(away, folder);
        if (listed)
            library.reloadFolder(folder);
        else
            library.addFolder(folder);
        ASSERT_TRUE(drainUntil(
            [&] { return !library.isLoading() && w.gridNames().size() == 2 && folderRow(w, folder) != nullptr; }))
            << "the folder's row shows again";
        ASSERT_FALSE(library.missingFolders().contains(folder));
    }
    controls::testing::saveScreenshot(w.shell().window(), "vanished-folder-menu-after");
}

} // namespace
