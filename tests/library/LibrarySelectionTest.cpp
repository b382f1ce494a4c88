/*
 * Exercises selection, the editor and trashing through a store whose photos are real files but
 * whose editor is a fake. The harness installs the editor factory, loads one folder and keeps a
 * raw pointer to the editor the store was given, so a test can compare what the editor shows with
 * what the store reports. Photos are addressed by their position in the visible list, which
 * changes when some are trashed.
 */
#include "FakeEditor.h"
#include "StoreHarness.h"

#include "library/LibraryStore.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using library_testing::FakeEditor;
using library_testing::StoreHarness;

/// A loaded store of `count` photos whose editor is a `FakeEditor`.
struct EditorHarness {
    explicit EditorHarness(int count)
    {
        folder = harness.makePhotoFolder("Roll", count);
        store = harness.makeStore();
        // The factory captures this, so a harness must stay where it was built.
        store->setEditorFactory([this](library::LibraryStore&) {
            auto made = std::make_unique<FakeEditor>();
            // Taken before ownership passes to the store; the pointer is good only as long as the
            // store keeps that editor.
            editor = made.get();
            return made;
        });
        store->addFolder(folder);
        // Google Test's ASSERT macros cannot be used in a constructor, so a failed load is
        // recorded and the test runs on.
        EXPECT_TRUE(StoreHarness::waitForLoads(*store));
    }
    const core::Photo& photo(std::size_t i) const { return store->visible().at(i); }

    // Declared before the store, which is therefore destroyed first.
    StoreHarness harness;
    fs::path folder;
    std::unique_ptr<library::LibraryStore> store;
    FakeEditor* editor = nullptr;
};

TEST(LibrarySelection, AnchorStaysWhileSelectedAndMovesOtherwise)
{
    EditorHarness h(3);
    auto& store = *h.store;
    store.select({h.photo(0).url, h.photo(1).url}, h.photo(2).url);
    EXPECT_EQ(store.anchor(), h.photo(2).url) << "a given anchor is taken even when not selected";
    // Photo 2 is the anchor and part of the new selection, so it stays, although photo 1 comes
    // first.
    store.select({h.photo(1).url, h.photo(2).url});
    EXPECT_EQ(store.anchor(), h.photo(2).url);
    // The old anchor is no longer selected, so the anchor moves to the photo that is.
    store.select({h.photo(0).url});
    EXPECT_EQ(store.anchor(), h.photo(0).url);
    store.select({});
    EXPECT_FALSE(store.anchor());
}

TEST(LibrarySelection, EditorOpensStepsWithinTheGridAndReusesItsModel)
{
    EditorHarness h(3);
    auto& store = *h.store;
    EXPECT_TRUE(store.targetPhotos().empty());
    store.openInEditor(h.photo(0));
    FakeEditor* first = h.editor;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(store.isEditing());
    EXPECT_EQ(store.selection(), library::PathSet{h.photo(0).url});

    store.step(-1);
    EXPECT_EQ(first->shown->url, h.photo(0).url) << "no wrap at the start";
    store.step(1);
    EXPECT_EQ(first->shown->url, h.photo(1).url);
    EXPECT_EQ(store.selection(), library::PathSet{h.photo(1).url});

    // The sign gives the direction, and the count starts from the photo passed in, not from the
    // open one, which is photo 1 here.
    const auto around = store.neighbours(h.photo(0).url, 1);
    ASSERT_EQ(around.size(), 1u);
    EXPECT_EQ(around[0].url, h.photo(1).url);
    EXPECT_EQ(store.neighbours(h.photo(1).url, -1)[0].url, h.photo(0).url);

    store.setSelection({});
    ASSERT_EQ(store.targetPhotos().size(), 1u) << "in the editor the open photo is the target";
    store.closeEditor();
    EXPECT_FALSE(store.isEditing());
    // Closing leaves the last photo shown as the place for the grid to scroll to, not the one
    // first opened.
    EXPECT_EQ(store.scrollTarget(), h.photo(1).url);
    store.openInEditor(h.photo(2));
    // A second call of the factory would have overwritten h.editor.
    EXPECT_EQ(h.editor, first) << "the same editor model at the next opening";
}

TEST(LibrarySelection, TrashingTheOpenPhotoShowsTheNextOneNotTrashed)
{
    EditorHarness h(4);
    auto& store = *h.store;
    // Copied now, because h.photo() looks up the list as it is at the time of the call.
    const core::Photo last = h.photo(3);
    const core::Photo second = h.photo(1);
    store.openInEditor(h.photo(2));
    // Of photos 0 to 3 the open one is 2; with 2 and 3 gone, the search forward finds nothing and
    // turns back to 1.
    store.removeTrashedPhotos({h.photo(2).url, last.url});
    ASSERT_TRUE(h.editor->shown);
    EXPECT_EQ(h.editor->shown->url, second.url) << "nothing after it remains: the nearest before";
    EXPECT_EQ(store.visible().size(), 2u);

    store.removeTrashedPhotos({h.photo(0).url, h.photo(1).url});
    EXPECT_FALSE(store.isEditing()) << "nothing remains: the editor closes";
}

TEST(LibrarySelection, TrashQuestionNamesOnePhotoOrCountsSeveral)
{
    EditorHarness h(3);
    QSignalSpy asked(h.store.get(), &library::LibraryStore::trashConfirmationRequested);
    h.store->confirmTrash({});
    h.store->confirmTrash({h.photo(0)});
    h.store->confirmTrash({h.photo(0), h.photo(1), h.photo(2)});
    // Three calls but two questions: an empty list asks nothing.
    ASSERT_EQ(asked.count(), 2);
    const auto one = asked.at(0).at(0).value<library::TrashQuestion>();
    EXPECT_EQ(one.message, QStringLiteral("Move “IMG_0000.jpg” to the Trash?"));
    EXPECT_EQ(one.informativeText,
              QStringLiteral("You can put it back from the Trash. Its edits are kept and return with it."));
    EXPECT_EQ(asked.at(1).at(0).value<library::TrashQuestion>().message,
              QStringLiteral("Move 3 photos to the Trash?"));
}

} // namespace
