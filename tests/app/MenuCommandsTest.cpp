/*
 * Checks the application menu over a library of three photos: titles, shortcuts, enabled states,
 * the items each menu holds, the sort direction titles, and what copying adjustments and
 * deselecting do to the store. Tests that need a menu build their own fixture, so no selection or
 * clipboard passes from one to the next. They change the selection through the store, wait for its
 * command state to follow, and then read the actions by title or through the menu bar.
 */
#include "ShellHarness.h"
#include "app/MenuCommands.h"
#include "app/Updates.h"
#include "library/LibrarySlice.h"
#include "platform/MainQueue.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace {

using app_testing::StoreHarness;

// Members are built in the order they are declared: the harness makes the store, and the commands
// come last because they take the store, the updates and the bar. They are destroyed in reverse,
// so the commands go before what they were given.
struct MenuFixture {
    MenuFixture()
    {
        // This body runs after all members exist, so the menu was built over an empty store and
        // has to follow the photos as they arrive.
        StoreHarness::addAndLoad(*store, harness.makePhotoFolder("Walk", 3));
        store->setScope(library::Scope::all());
        platform::mainQueue().drain();
    }
    // Selects the first `count` photos in visible order; `count` must not exceed the number
    // visible. Zero passes an empty set, which clears the selection.
    void selectFirst(std::size_t count)
    {
        library::PathSet selection;
        for (std::size_t i = 0; i < count; ++i)
            selection.insert(store->visible().at(i).url);
        store->select(selection);
        // The command state follows the selection with a delay. A count of 0 waits for
        // hasSelection to be false, 1 and 3 wait for it to be true.
        app_testing::drainUntil([&] { return store->commandState().value().hasSelection == (count > 0); });
        platform::mainQueue().drain();
    }

    StoreHarness harness;
    std::unique_ptr<library::LibraryStore> store = harness.makeStore();
    // Built without a feed, which is why the test of the Help menu expects no update item.
    app::Updates updates{nullptr};
    QMenuBar bar;
    app::MenuCommands commands{*store, updates, {}, bar};
};

TEST(MenuCommands, TitlesShortcutsAndEnabledStatesForZeroOneAndThreePhotos)
{
    struct Row {
        const char* title;
        const char* shortcut;
        bool enabled[3]; ///< with 0, 1 and 3 photos selected
    };
    // "Copy Adjustments" needs exactly one photo, so it is off again with three, while "Get Info"
    // takes one or more. "Paste Adjustments" stays off because this test never copies any.
    const Row rows[] = {
        {"Add Folder…", "Ctrl+O", {true, true, true}},
        {"Export…", "Ctrl+Shift+E", {true, true, true}},
        {"Quit", "Ctrl+Q", {true, true, true}},
        {"Undo", "Ctrl+Z", {false, false, false}}, // the grid has nothing to undo yet
        {"Redo", "Ctrl+Shift+Z", {false, false, false}},
        {"Cut", "Ctrl+X", {true, true, true}},
        {"Copy", "Ctrl+C", {true, true, true}},
        {"Paste", "Ctrl+V", {true, true, true}},
        {"Select All", "Ctrl+A", {true, true, true}},
        {"Deselect All", "Ctrl+D", {true, true, true}},
        {"Search Photos", "Ctrl+F", {true, true, true}},
        {"Preferences…", "Ctrl+,", {true, true, true}},
        {"Show Photo Bar", "Ctrl+Shift+F", {true, true, true}},
        {"Copy Adjustments", "Ctrl+Shift+C", {false, true, false}},
        {"Paste Adjustments", "Ctrl+Shift+V", {false, false, false}},
        {"Get Info", "Ctrl+I", {false, true, true}},
        {"Show/Hide Clipping", "J", {false, false, false}},
        {"Colour Assessment", "Ctrl+B", {false, false, false}},
        {"Revert to Original", "", {false, true, true}},
        {"Move to Trash…", "Del", {false, true, true}},
        {"Your Profile…", "Ctrl+Shift+P", {true, true, true}},
        {"About Vellomarine", "", {true, true, true}},
    };
    // One fixture serves all three selections, so the same actions must change their state in
    // place.
    MenuFixture f;
    const std::size_t selections[] = {0, 1, 3};
    for (int s = 0; s < 3; ++s) {
        f.selectFirst(selections[s]);
        for (const Row& row : rows) {
            // Names the failing row, for example "Get Info with 3 selected".
            SCOPED_TRACE(std::string(row.title) + " with " + std::to_string(selections[s]) + " selected");
            QAction* action = f.commands.action(QString::fromUtf8(row.title));
            // Stops the test here, since the action is dereferenced below.
            ASSERT_NE(action, nullptr);
            EXPECT_EQ(action->shortcut().toString(QKeySequence::NativeText), QString::fromUtf8(row.shortcut));
            EXPECT_EQ(action->isEnabled(), row.enabled[s]);
        }
    }
}

TEST(MenuCommands, LinuxPlacesAndNoUpdateOrCrashReportItemsWithoutAFeed)
{
    MenuFixture f;
    QStringList menus;
    for (QAction* menu : f.bar.actions())
        menus << menu->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&View", "&Adjustments", "&Help"}));
    // Takes the last menu as Help, relying on the order checked just above.
    const QMenu* help = f.bar.actions().last()->menu();
    QStringList helpItems;
    for (QAction* item : help->actions())
        if (!item->isSeparator())
            helpItems << item->text();
    EXPECT_EQ(helpItems, (QStringList{"Your Profile…", "About Vellomarine"}));
    EXPECT_EQ(f.commands.action(QStringLiteral("Check for Updates…")), nullptr);
    EXPECT_EQ(f.commands.action(QStringLiteral("Show Crash Reports")), nullptr);
    // Index 1 is the Edit menu; on Linux, Preferences belongs there.
    EXPECT_TRUE(f.bar.actions().at(1)->menu()->actions().contains(f.commands.action(QStringLiteral("Preferences…"))));
}

TEST(MenuCommands, SortOrderTitlesFollowTheKeyAndTheDirectionIsKept)
{
    EXPECT_EQ(app::sortDirectionTitles(core::SortKey::name), std::pair(QStringLiteral("A to Z"), QStringLiteral("Z to A")));
    EXPECT_EQ(app::sortDirectionTitles(core::SortKey::size),
              std::pair(QStringLiteral("Smallest First"), QStringLiteral("Largest First")));
    EXPECT_EQ(app::sortDirectionTitles(core::SortKey::created),
              std::pair(QStringLiteral("Oldest First"), QStringLiteral("Newest First")));
    MenuFixture f;
    // The second call changes the key but passes on the direction read back from the store, so
    // descending by name becomes descending by size.
    f.store->setSortOrder({core::SortKey::name, false});
    f.store->setSortOrder({core::SortKey::size, f.store->sortOrder().ascending});
    EXPECT_FALSE(f.store->sortOrder().ascending);
}

TEST(MenuCommands, DeselectAllClearsTheSelectionAndAnchorAndCopyShowsTheNotice)
{
    MenuFixture f;
    f.selectFirst(1);
    // Copying needs the single photo selected above. The notice and the clipboard are read
    // straight after, with no drain between, so both must be set within the call.
    f.commands.copyAdjustments();
    EXPECT_EQ(f.store->notice().text(), std::optional(QStringLiteral("Adjustments copied")));
    EXPECT_TRUE(f.store->clipboard().has_value());
    f.commands.deselectAll();
    EXPECT_TRUE(f.store->selection().empty());
    EXPECT_FALSE(f.store->anchor().has_value());
}

} // namespace
