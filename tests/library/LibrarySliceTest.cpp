/*
 * Checks the slices, small records derived from the library store that are refreshed through the
 * main queue and signal only when their value differs. Tests change the store, drain the queue and
 * then compare values, read counts and signals. Without the drain a queued refresh has not run
 * yet, so the order of change, drain and check matters throughout.
 */
#include "FakeEditor.h"
#include "StoreHarness.h"

#include "library/LibrarySlice.h"
#include "platform/MainQueue.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using library_testing::FakeEditor;
using library_testing::StoreHarness;

TEST(LibrarySlices, ABurstOfChangesCostsOneReadAndAtMostOneNotification)
{
    StoreHarness harness;
    auto store = harness.makeStore();
    auto& subtitle = store->gridSubtitle();
    auto& commands = store->commandState();
    QSignalSpy subtitleChanged(&subtitle, &library::LibrarySliceSignals::valueChanged);
    QSignalSpy commandsChanged(&commands, &library::LibrarySliceSignals::valueChanged);

    for (int i = 0; i < 10; ++i)
        store->setThumbSize(200 + i);
    platform::mainQueue().drain();
    // Ten changes before one drain share a single read.
    EXPECT_EQ(subtitle.reads(), 1);
    EXPECT_EQ(commands.reads(), 1);
    EXPECT_EQ(subtitleChanged.count(), 0) << "no record holds the thumbnail size";
    EXPECT_EQ(commandsChanged.count(), 0);

    store->setClipboard(core::Adjustments{});
    // This order is replaced before the drain, so the slice reads only the ascending one.
    store->setSortOrder({core::SortKey::size, false});
    store->setSortOrder({core::SortKey::size, true});
    platform::mainQueue().drain();
    EXPECT_EQ(commands.reads(), 2);
    // Three changes made one new value, hence one signal; the clipboard alone would not enable
    // pasting.
    EXPECT_EQ(commandsChanged.count(), 1);
    EXPECT_EQ(commands.value().sortOrder, (core::SortOrder{core::SortKey::size, true}));
    EXPECT_FALSE(commands.value().canPaste) << "a clipboard but nothing selected";
}

TEST(LibrarySlices, EditorAndSidebarStatesFollowTheStore)
{
    StoreHarness harness;
    const fs::path folder = harness.makePhotoFolder("Slices", 2);
    auto store = harness.makeStore();
    FakeEditor* editor = nullptr;
    store->setEditorFactory([&](library::LibraryStore&) {
        auto made = std::make_unique<FakeEditor>();
        editor = made.get();
        return made;
    });
    store->addFolder(folder);
    // This folder is not created on disk, so it is listed with a count of zero and marked missing.
    store->addFolder(harness.temp / "NotYet");
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));
    store->setScope(library::Scope::all()); // adding a folder shows it
    ASSERT_EQ(store->visible().size(), 2u);
    auto& sidebar = store->sidebarState();
    auto& root = store->rootState();
    auto& commands = store->commandState();

    EXPECT_EQ(sidebar.value().all, 2u);
    ASSERT_EQ(sidebar.value().folders.size(), 2u);
    EXPECT_EQ(sidebar.value().folders[1].count, 0u);
    EXPECT_TRUE(sidebar.value().folders[1].missing);

    store->openInEditor(store->visible()[1]);
    // With the grid selection emptied, only the open photo can be what the commands act on.
    store->setSelection({});
    platform::mainQueue().drain();
    EXPECT_FALSE(sidebar.value().selected) << "no scope is selected while editing";
    // The title is the file name without its extension; after the editor closes it is the folder's
    // name.
    EXPECT_EQ(root.value().title, QStringLiteral("IMG_0001"));
    EXPECT_TRUE(commands.value().canCopy);
    EXPECT_TRUE(commands.value().canTrash) << "the open photo is the target";
    // Changes the fake behind the store's back, so no refresh is queued by this line.
    editor->shown.reset();
    store->focusSearch(); // any change makes the slices look again
    platform::mainQueue().drain();
    EXPECT_FALSE(commands.value().canTrash);

    store->closeEditor();
    store->setScope(library::Scope::ofFolder(folder));
    platform::mainQueue().drain();
    EXPECT_EQ(root.value().title, QStringLiteral("Slices"));
    EXPECT_TRUE(store->gridToolsState().value().sortable);
    // The grid can be sorted in a folder's scope but not in this one.
    store->setScope(library::Scope{library::Scope::Kind::edited, {}});
    platform::mainQueue().drain();
    EXPECT_FALSE(store->gridToolsState().value().sortable);
}

TEST(LibrarySlices, RefreshQueuedWhenTheStoreGoesDoesNothing)
{
    StoreHarness harness;
    auto store = harness.makeStore();
    // The reference points into the store and must not be used after the reset below.
    auto& slice = store->pasteCount();
    store->setClipboard(core::Adjustments{});
    // Pasting counts even though no such file was created.
    store->pasteAdjustments({harness.temp / "A" / "a.jpg"});
    platform::mainQueue().drain();
    EXPECT_EQ(slice.value(), 1);
    // Left undrained on purpose: its refresh must still be in the queue when the store is
    // destroyed.
    store->pasteAdjustments({harness.temp / "A" / "a.jpg"});
    store.reset(); // the slice goes with the store; its queued refresh must find nothing
    // No expectation follows; the test passes if running the leftover refresh touches nothing that
    // is gone.
    platform::mainQueue().drain();
}

} // namespace
