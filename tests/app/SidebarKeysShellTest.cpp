// The sidebar by the keys alone, in the real window, from the start of the program (the grid
// shown, its first photo selected, the keys on it). Shift+Tab reaches the sidebar's stops in the
// order they are drawn, each showing that it holds the keys; in the list Up, Down, Home and End
// choose every scope and folder, headers passed over, the grid following and the keys staying;
// the Menu key (typed, or as the desktop reports it) and Shift+F10 open a folder's menu whose
// items the keys choose, Remove among them; Space acts on Add Folder, the profile button and the
// toolbar's sidebar toggle, which takes the sidebar's stops out of Tab and brings them back; the
// whole window's cycle runs toolbar, sidebar, grid both ways; while the sidebar holds the keys
// the grid's own keys do nothing; the walk ends with Right moving the grid's selection.
#include "OverlayPlaces.h"
#include "RingShown.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "app/Sidebar.h"
#include "app/SidebarList.h"
#include "app/SidebarRow.h"
#include "browser/PhotoGridView.h"
#include "canvas/CanvasView.h"
#include "editor_views/EditorScreen.h"
#include "browser/preview/QuickPreview.h"
#include "controls/FlatButton.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"
#include "profile/page/ProfilePage.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

// Named rather than anonymous: test files are compiled in batches that share one scope.
namespace sidebar_keys_test {

namespace fs = std::filesystem;
using overlay_testing::describe;
using overlay_testing::isInside;
using overlay_testing::Place;
using ring_shown::ringMissing;
using testing_support::drainUntil;

using Names = std::set<std::string>;

/// The grid over two folders: the samples' and a second one with one photo, a favourite among
/// the samples, and the keys back on the grid's first photo, as at the start.
struct SidebarWalk {
    SidebarWalk()
    {
        auto& library = p.w.shell().library();
        const library::Scope startScope = library.scope();
        fs::create_directories(second);
        fs::copy_file(p.w.photos() / "pentax_ist_d.jpg", second / "second.jpg");
        library.addFolder(second);
        library.toggleFavorites({p.w.photos() / "sony_dsc_h9.jpg"});
        EXPECT_TRUE(drainUntil([&] { return sidebar().rows().size() == 5 && !library.isLoading(); }));
        library.setScope(startScope);
        p.settle();
        p.backToFirstPhoto();
    }

    app::Sidebar& sidebar() { return p.w.root().sidebar(); }
    app::SidebarList& list() { return sidebar().list(); }
    QAbstractButton& addFolder() { return *sidebar().findChild<controls::FlatButton*>(); }
    QAbstractButton& profileButton() { return *sidebar().findChild<QAbstractButton*>(QStringLiteral("profile")); }
    QWidget& toggle()
    {
        auto* toolbar = p.window().findChild<QToolBar*>(QStringLiteral("toolbar"));
        return *toolbar->widgetForAction(toolbar->findChild<QAction*>(QStringLiteral("toggleSidebar")));
    }
    QWidget* keys() { return QApplication::focusWidget(); }
    QMenu* shownMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

    /// A key as the desktop delivers it: to an open menu, else to whatever holds the keys.
    void type(int key, Qt::KeyboardModifiers modifiers = {})
    {
        ASSERT_TRUE(app_testing::typeAsDelivered(key, modifiers)) << "nothing holds the keys";
        p.settle();
    }

    Names gridNames()
    {
        const auto names = p.w.gridNames();
        return {names.begin(), names.end()};
    }

    Place p{false};
    fs::path second = p.w.photos().parent_path() / "Second";
};

/// What the grid shows for the row titled `title`.
struct ScopeShown {
    QString title;
    Names photos;
};

TEST(SidebarKeysShell, TheKeysAloneReachAndUseEverythingTheSidebarOffers)
{
    SidebarWalk w;
    if (testing::Test::HasFatalFailure())
        return;
    Place& p = w.p;
    auto& library = p.w.shell().library();
    ASSERT_EQ(w.keys(), &p.grid()) << "the program starts with the keys on the grid";
    const QString firstFolder = QString::fromStdString(p.w.photos().filename().string());
    const Names samples{"pentax_ist_d.jpg", "sony_dsc_h9.jpg", "canon_eos_450d.jpg"};

    // Back from the grid: the footer's end first, then the list. The grid's keys belong to the
    // grid: at none of these stops do they touch its selected photo.
    const auto selected = library.selection();
    ASSERT_FALSE(selected.empty());
    for (QWidget* stop : std::vector<QWidget*>{&w.profileButton(), &w.addFolder(), &w.list()}) {
        SCOPED_TRACE("Shift+Tab from the grid to " + describe(stop));
        w.type(Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(w.keys(), stop) << "the keys are on " << describe(w.keys());
        EXPECT_EQ(ringMissing(*stop), "");
        for (const int key : {int(Qt::Key_Delete), int(Qt::Key_Backspace)}) {
            w.type(key);
            ASSERT_EQ(p.w.shownBox(QStringLiteral("trashConfirmation")), nullptr) << "no Trash is asked for";
        }
        ASSERT_EQ(w.keys(), stop);
    }
    w.type(Qt::Key_Space);
    EXPECT_FALSE(p.w.shell().quickPreview().isOpen()) << "Space in the list opens no quick preview";
    EXPECT_EQ(library.selection(), selected);
    ASSERT_EQ(w.keys(), &w.list());

    // Every scope and folder by the arrows, Home and End; the list keeps the keys throughout.
    const ScopeShown all{QStringLiteral("All Files"), [&] {
                             Names names = samples;
                             names.insert("second.jpg");
                             return names;
                         }()};
    const ScopeShown edited{QStringLiteral("Edited"), {}};
    const ScopeShown favorites{QStringLiteral("Favorites"), {"sony_dsc_h9.jpg"}};
    const ScopeShown folder{firstFolder, samples};
    const ScopeShown secondFolder{QStringLiteral("Second"), {"second.jpg"}};
    struct Step {
        const char* name;
        int key;
        const ScopeShown& shows;
    };
    const Step steps[] = {
        {"Home", Qt::Key_Home, all},          {"Down", Qt::Key_Down, edited},
        {"Down", Qt::Key_Down, favorites},    {"Down over the Folders header", Qt::Key_Down, folder},
        {"Down", Qt::Key_Down, secondFolder}, {"Down at the end", Qt::Key_Down, secondFolder},
        {"Up", Qt::Key_Up, folder},           {"Up over the header", Qt::Key_Up, favorites},
        {"Home", Qt::Key_Home, all},          {"Up at the top", Qt::Key_Up, all},
        {"End", Qt::Key_End, secondFolder},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.name) + " to " + step.shows.title.toStdString());
        w.type(step.key);
        ASSERT_EQ(w.keys(), &w.list()) << "the keys stay in the list, not " << describe(w.keys());
        const app::SidebarRow* row = w.list().current();
        ASSERT_NE(row, nullptr) << "a row is highlighted";
        ASSERT_EQ(row->title(), step.shows.title);
        EXPECT_EQ(library.scope(), row->scope()) << "the row is chosen";
        EXPECT_TRUE(drainUntil([&] { return w.gridNames() == step.shows.photos; }))
            << "the grid shows " << testing::PrintToString(w.gridNames());
        EXPECT_EQ(p.w.root().title(), step.shows.title) << "the window is titled by it";
        EXPECT_EQ(w.list().highlightRect().top(), row->geometry().top()) << "the highlight moved there";
        EXPECT_EQ(ringMissing(w.list()), "");
    }

    // A folder's menu by the Menu key; Reload chosen by the keys finds a photo added since.
    {
        SCOPED_TRACE("the Menu key on the second folder");
        w.type(Qt::Key_Menu);
        QMenu* menu = w.shownMenu();
        ASSERT_NE(menu, nullptr) << "the Menu key opens the folder's menu";
        ASSERT_NE(menu->activeAction(), nullptr) << "its first item is ready";
        EXPECT_EQ(menu->activeAction()->text(), QStringLiteral("Show in File Manager"));
        w.type(Qt::Key_Down);
        ASSERT_EQ(menu->activeAction()->text(), QStringLiteral("Reload"));
        fs::copy_file(p.w.photos() / "canon_eos_450d.jpg", w.second / "later.jpg");
        w.type(Qt::Key_Return);
        EXPECT_EQ(w.shownMenu(), nullptr);
        EXPECT_TRUE(drainUntil([&] { return w.gridNames() == Names{"second.jpg", "later.jpg"}; }))
            << "the reloaded folder shows the photo added since";
        EXPECT_EQ(w.keys(), &w.list()) << "the keys are back in the list";
    }
    {
        SCOPED_TRACE("the desktop's Menu key, then Escape");
        const QPoint row = w.list().inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent byKeys(QContextMenuEvent::Keyboard, row);
        QApplication::sendEvent(w.keys(), &byKeys);
        p.settle();
        ASSERT_NE(w.shownMenu(), nullptr) << "the desktop's request opens the menu";
        w.type(Qt::Key_Escape);
        EXPECT_EQ(w.shownMenu(), nullptr);
        EXPECT_EQ(w.keys(), &w.list());
    }
    {
        SCOPED_TRACE("Shift+F10, then Remove");
        w.type(Qt::Key_F10, Qt::ShiftModifier);
        QMenu* menu = w.shownMenu();
        ASSERT_NE(menu, nullptr) << "Shift+F10 opens the folder's menu";
        w.type(Qt::Key_Down);
        w.type(Qt::Key_Down);
        ASSERT_EQ(menu->activeAction()->text(), QStringLiteral("Remove from Vellomarine"));
        w.type(Qt::Key_Return);
        ASSERT_TRUE(drainUntil([&] { return w.sidebar().rows().size() == 4; })) << "the folder goes";
        p.settle();
        ASSERT_EQ(w.keys(), &w.list()) << "the rows made anew keep the keys, not " << describe(w.keys());
        const app::SidebarRow* row = w.list().current();
        ASSERT_NE(row, nullptr) << "a row is highlighted";
        EXPECT_EQ(row->scope(), library.scope());
        EXPECT_EQ(ringMissing(w.list()), "");
        w.type(Qt::Key_End);
        EXPECT_EQ(w.list().current()->title(), firstFolder) << "the keys walk on";
        EXPECT_TRUE(drainUntil([&] { return w.gridNames() == samples; }));
    }
    {
        SCOPED_TRACE("the Menu key on a scope");
        w.type(Qt::Key_Home);
        w.type(Qt::Key_Menu);
        EXPECT_EQ(w.shownMenu(), nullptr) << "a scope has no menu";
        EXPECT_EQ(w.keys(), &w.list());
    }

    // On down the footer: Space is a click there.
    {
        SCOPED_TRACE("Add Folder");
        w.type(Qt::Key_Tab);
        ASSERT_EQ(w.keys(), &w.addFolder()) << "Tab goes from the rows made anew to Add Folder";
        EXPECT_EQ(ringMissing(w.addFolder()), "");
        w.type(Qt::Key_Space);
        auto* chooser = p.window().findChild<QFileDialog*>(QStringLiteral("addFolder"));
        ASSERT_TRUE(chooser && chooser->isVisible()) << "Space shows the folder chooser";
        chooser->reject();
        p.reactivate();
        p.settle();
        EXPECT_EQ(w.keys(), &w.addFolder()) << "the keys come back to Add Folder";
    }
    {
        SCOPED_TRACE("the profile button");
        w.type(Qt::Key_Tab);
        ASSERT_EQ(w.keys(), &w.profileButton());
        EXPECT_EQ(ringMissing(w.profileButton()), "");
        w.type(Qt::Key_Space);
        EXPECT_TRUE(profile::ProfilePage::shared().isOpen()) << "Space opens the profile page";
        w.type(Qt::Key_Escape);
        EXPECT_FALSE(profile::ProfilePage::shared().isOpen());
        EXPECT_EQ(w.keys(), &w.profileButton()) << "the keys come back to the profile button";
    }
    w.type(Qt::Key_Tab);
    ASSERT_EQ(w.keys(), &p.grid()) << "after the footer, the grid";

    // The whole window's cycle, from the toggle that comes first: the toolbar left to right,
    // the list, its footer, the grid; Shift+Tab the same stops backwards.
    w.type(Qt::Key_Tab);
    ASSERT_EQ(w.keys(), &w.toggle()) << "after the grid, the toolbar's sidebar toggle";
    EXPECT_EQ(ringMissing(w.toggle()), "");
    const auto cycle = [&](bool backwards) {
        std::vector<QWidget*> stops{w.keys()};
        for (int step = 0; step < 100; ++step) {
            w.type(backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
            if (w.keys() == stops.front())
                return stops;
            stops.push_back(w.keys());
        }
        ADD_FAILURE() << "Tab never comes back to " << describe(stops.front());
        return stops;
    };
    const auto names = [](const std::vector<QWidget*>& stops) {
        std::string text;
        for (QWidget* stop : stops)
            text += describe(stop) + " → ";
        return text;
    };
    auto* toolbar = p.window().findChild<QToolBar*>(QStringLiteral("toolbar"));
    const auto inSidebar = [&](QWidget* stop) { return isInside(&w.sidebar(), stop); };
    {
        const std::vector<QWidget*> forwards = cycle(false);
        SCOPED_TRACE("Tab: " + names(forwards));
        const std::vector<QWidget*> expectedEnd{&w.list(), &w.addFolder(), &w.profileButton(), &p.grid()};
        ASSERT_GE(forwards.size(), expectedEnd.size());
        EXPECT_TRUE(std::ranges::equal(forwards.end() - 4, forwards.end(), expectedEnd.begin(), expectedEnd.end()))
            << "the sidebar, then the grid, end the cycle";
        const auto inToolbar = [&](QWidget* stop) { return isInside(toolbar, stop); };
        EXPECT_TRUE(std::all_of(forwards.begin(), forwards.end() - 4, inToolbar))
            << "the toolbar comes first";
        std::vector<QWidget*> backwards = cycle(true);
        SCOPED_TRACE("Shift+Tab: " + names(backwards));
        std::reverse(backwards.begin() + 1, backwards.end());
        EXPECT_EQ(backwards, forwards) << "Shift+Tab goes back the same way";
    }

    // The toggle by Space: the slid-away sidebar has no stops; back, it has them again.
    {
        SCOPED_TRACE("Space on the toggle");
        w.type(Qt::Key_Space);
        EXPECT_FALSE(w.sidebar().isVisible()) << "Space hides the sidebar";
        EXPECT_EQ(w.keys(), &w.toggle());
        for (const bool backwards : {false, true}) {
            const std::vector<QWidget*> stops = cycle(backwards);
            EXPECT_TRUE(std::ranges::none_of(stops, inSidebar)) << "the hidden sidebar takes Tab: " << names(stops);
            EXPECT_TRUE(std::ranges::count(stops, &p.grid()) == 1) << names(stops);
        }
        w.type(Qt::Key_Space);
        EXPECT_TRUE(w.sidebar().isVisible()) << "Space again shows it";
        const std::vector<QWidget*> stops = cycle(false);
        EXPECT_EQ(std::ranges::count_if(stops, inSidebar), 3) << names(stops);
    }

    // The last key: on to the grid, whose Right moves its selection.
    for (int step = 0; step < 20 && w.keys() != &p.grid(); ++step)
        w.type(Qt::Key_Tab);
    EXPECT_EQ(p.rightMovesOn(), "");
}

/// Tab or Shift+Tab until the keys are on `stop`; false when the cycle passes it by.
bool tabTo(SidebarWalk& w, QWidget& stop, bool backwards)
{
    for (int step = 0; step < 60 && w.keys() != &stop; ++step)
        w.type(backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    return w.keys() == &stop;
}

// The editor hides the sidebar, but its toggle stays in the toolbar: the keys reach it there,
// Space slides the sidebar in, and a scope chosen in its list leaves the editor for the grid,
// the keys staying in the list. The editor closing by its own key while the keys are on the
// toggle hands them to the grid.
TEST(SidebarKeysShell, InTheEditorTheToggleBringsTheSidebarAndTheKeysGoHomeWhenTheEditorCloses)
{
    SidebarWalk w;
    if (testing::Test::HasFatalFailure())
        return;
    Place& p = w.p;
    auto& library = p.w.shell().library();
    p.w.openInEditor(0);
    p.settle();
    auto& canvas = p.w.root().editorScreen()->canvasView();
    canvas.setFocus(Qt::OtherFocusReason);
    ASSERT_FALSE(w.sidebar().isVisible()) << "the editor hides the sidebar";

    ASSERT_TRUE(tabTo(w, w.toggle(), true)) << "Shift+Tab reaches the toggle from the canvas";
    EXPECT_EQ(ringMissing(w.toggle()), "");
    w.type(Qt::Key_Space);
    ASSERT_TRUE(w.sidebar().isVisible()) << "Space slides the sidebar in over the editor";
    ASSERT_TRUE(tabTo(w, w.list(), false)) << "its list takes Tab";
    EXPECT_EQ(w.list().current(), nullptr) << "no scope is shown while the editor is";
    w.type(Qt::Key_Down);
    EXPECT_TRUE(drainUntil([&] { return !library.isEditing() && p.w.showsGrid(); })) << "Down leaves the editor";
    EXPECT_EQ(library.scope(), library::Scope::all()) << "for the first scope";
    EXPECT_EQ(w.keys(), &w.list()) << "the keys stay in the list";

    p.w.openInEditor(0);
    p.settle();
    canvas.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(tabTo(w, w.toggle(), true));
    w.type(Qt::Key_Escape);
    ASSERT_TRUE(drainUntil([&] { return !library.isEditing() && p.w.showsGrid(); })) << "Escape closes the editor";
    p.settle();
    ASSERT_EQ(w.keys(), &p.grid()) << "the keys go home to the grid, not " << describe(w.keys());
    const auto before = app_testing::drawnSelected(p.grid());
    w.type(Qt::Key_Right);
    EXPECT_NE(app_testing::drawnSelected(p.grid()), before) << "Right moves the grid's selection";
}

} // namespace sidebar_keys_test
