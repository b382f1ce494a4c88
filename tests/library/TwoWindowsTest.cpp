/*
 * Checks that two stores on the same folder don't lose each other's favourites and edits. Both
 * load the folder first, then write in turn, and settle() after each step makes the order of
 * writes certain. The outcome is read from the files as well as from the stores' memory.
 */
#include "StoreHarness.h"

#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

using library::LibraryStore;
using library_testing::StoreHarness;
namespace fs = std::filesystem;

// Two library stores over one folder stand for two running copies of the program: each has its
// own sidecar queue and memory, and only the files are shared.

namespace {

using library_testing::exposureEdit;

// Loads come first, then queued writes, then the results they post to the main queue. A failed
// assertion here ends only this function; the calling test goes on.
void settle(LibraryStore& store)
{
    ASSERT_TRUE(StoreHarness::waitForLoads(store));
    store.io()->sync([] {});
    platform::mainQueue().drain();
}

// The store's clock stands still at the given time, so a test decides which edit counts as newer
// regardless of which is written last.
std::unique_ptr<LibraryStore> storeAt(const StoreHarness& harness, double secondsSince1970)
{
    auto setup = harness.setup();
    setup.now = [secondsSince1970] { return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(secondsSince1970 * 1000)); };
    return std::make_unique<LibraryStore>(setup);
}

} // namespace

TEST(TwoWindows, FavoritesSetInEitherSurviveTheOthersWrites)
{
    StoreHarness harness;
    const fs::path folder = harness.makePhotoFolder("Shoot", 3);
    auto first = harness.makeStore();
    auto second = harness.makeStore();
    // Both stores load before any favourite exists, so the second starts without knowing what the
    // first will write.
    for (auto* store : {first.get(), second.get()}) {
        store->addFolder(folder);
        settle(*store);
    }

    first->setFavorite({folder / "IMG_0000.jpg"}, true);
    settle(*first);
    second->setFavorite({folder / "IMG_0001.jpg"}, true);
    settle(*second);
    const library::FavoritesFile file(harness.setup().sidecar);
    EXPECT_EQ(file.read(folder), (library::PhotoSet{folder / "IMG_0000.jpg", folder / "IMG_0001.jpg"}));
    EXPECT_TRUE(second->favorites().contains(folder / "IMG_0000.jpg")) << "the other window's favourite shows";

    // A removal takes away only what this window removed.
    first->setFavorite({folder / "IMG_0000.jpg"}, false);
    settle(*first);
    EXPECT_EQ(file.read(folder), (library::PhotoSet{folder / "IMG_0001.jpg"}));
    EXPECT_EQ(first->favorites(), (library::PathSet{folder / "IMG_0001.jpg"}));
    EXPECT_FALSE(first->errorMessage());
}

TEST(TwoWindows, AnEditChangedElsewhereKeepsTheNewerAndSaysSo)
{
    const double later = 1'800'000'000;
    const double earlier = later - 60;
    struct Case {
        const char* name;
        double firstWrites;  ///< when the first window's edit was made
        double secondWrites; ///< the same for the second, which writes after it
        double expectedOnDisk;
        const char* report;
    };
    // The second store writes last in both cases and its exposure is 2. It wins only with the
    // later time; otherwise the first store's 1 stays on disk.
    const Case cases[] = {
        {"the second edit is newer", earlier, later, 2,
         "Edits were changed elsewhere at the same time:\nIMG_0001.jpg: this newer edit replaced one made elsewhere"},
        {"the edit on disk is newer", later, earlier, 1,
         "Edits were changed elsewhere at the same time:\nIMG_0001.jpg: the newer edit, made elsewhere, was kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreHarness harness;
        const fs::path folder = harness.makePhotoFolder("Shoot", 2);
        const fs::path photo = folder / "IMG_0001.jpg";
        auto first = storeAt(harness, c.firstWrites);
        auto second = storeAt(harness, c.secondWrites);
        for (auto* store : {first.get(), second.get()}) {
            store->addFolder(folder);
            settle(*store);
        }

        first->commitEdit({{photo, exposureEdit(1)}});
        settle(*first);
        second->commitEdit({{photo, exposureEdit(2)}});
        settle(*second);

        const auto onDisk = harness.setup().sidecar.readEdit(photo);
        // There are two layers to check, the read and the edit within it, before the recipe can be
        // reached.
        ASSERT_TRUE(onDisk && *onDisk);
        EXPECT_EQ((*onDisk)->recipe.exposure, c.expectedOnDisk);
        EXPECT_EQ(second->edits().at(photo).exposure, c.expectedOnDisk) << "the window shows what is on disk";
        EXPECT_TRUE(second->unsaved().empty());
        EXPECT_EQ(second->errorMessage(), c.report);
        // The conflict is reported only by the store that met it; the first wrote before there was
        // anything to clash with.
        EXPECT_FALSE(first->errorMessage());

        // Its own later edits are no conflict.
        second->commitEdit({{photo, exposureEdit(3)}});
        settle(*second);
        // Clears the conflict report, so a message found after the next edit would have to come
        // from a new conflict. This must hold even where the second store's clock is behind the
        // edit it met on disk.
        second->setErrorMessage(std::nullopt);
        second->commitEdit({{photo, exposureEdit(4)}});
        settle(*second);
        EXPECT_FALSE(second->errorMessage());
    }
}
