/*
 * Checks what the store holds after a folder load that ran alongside other changes or met files it
 * could not use. Two tests block the sidecar queue with a latch, which fixes the order: the load
 * cannot finish its work there while the test goes on changing the store. The latch has to be
 * released before waiting for the loads, or the wait could not succeed.
 */
#include "StoreHarness.h"

#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <latch>

using library_testing::StoreHarness;
using testing_support::writeText;
namespace fs = std::filesystem;

namespace {

using library_testing::exposureEdit;

} // namespace

TEST(FolderMerge, ChangesMadeWhileALoadRunsWinOverWhatItRead)
{
    StoreHarness harness;
    const fs::path folder = harness.makePhotoFolder("Shoot", 2);
    const fs::path photo = folder / "IMG_0000.jpg";
    const fs::path other = folder / "IMG_0001.jpg";
    const core::Sidecar sidecar = harness.setup().sidecar;
    // Written before the store exists, so the first load finds exposure 1 on disk.
    ASSERT_TRUE(sidecar.write(exposureEdit(1), photo, core::Date{1000}));
    auto store = harness.makeStore();
    store->addFolder(folder);
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));
    ASSERT_EQ(store->edits().at(photo).exposure, 1);

    // The reload's read of the edit files waits behind this item on the sidecar queue.
    std::latch release(1);
    store->io()->async([&] { release.wait(); });
    store->reloadFolder(folder);
    // The reload was started first, so its read may still find exposure 1. The merge must keep the
    // 2 set here, and likewise the new favourite.
    store->commitEdit({{photo, exposureEdit(2)}});
    store->setFavorite({other}, true);
    release.count_down();
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));
    EXPECT_EQ(store->edits().at(photo).exposure, 2);
    EXPECT_TRUE(store->favorites().contains(other));

    // A later reload reads back what was written meanwhile.
    store->reloadFolder(folder);
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));
    EXPECT_EQ(store->edits().at(photo).exposure, 2);
    EXPECT_TRUE(store->favorites().contains(other));
}

TEST(FolderMerge, UnreadableEditFilesAreListedTenByPath)
{
    StoreHarness harness;
    const fs::path folder = harness.makePhotoFolder("Broken", 12);
    const core::Sidecar sidecar = harness.setup().sidecar;
    // Written from the highest number down, so that the order in the message cannot simply be the
    // order in which the files were made.
    for (int i = 11; i >= 0; --i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.jpg", i);
        writeText(sidecar.fileFor(folder / name), "not json");
    }
    auto store = harness.makeStore();
    store->addFolder(folder);
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));
    ASSERT_TRUE(store->errorMessage());
    const std::string& message = *store->errorMessage();
    EXPECT_TRUE(message.starts_with("Couldn't read some edits:\nIMG_0000.jpg: ")) << message;
    // The heading and ten entries make eleven lines with ten breaks between them. Photos 0 to 9
    // are named, while 10 and 11 are left out.
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 10);
    EXPECT_NE(message.find("IMG_0009.jpg"), std::string::npos);
    EXPECT_EQ(message.find("IMG_0010.jpg"), std::string::npos);
    EXPECT_TRUE(store->edits().empty());
}

TEST(FolderMerge, OnlyPhotoFilesDirectlyInTheFolderAreListed)
{
    StoreHarness harness;
    const fs::path folder = harness.temp / "Mixed";
    // A file of another type, a photo in a subfolder and a hidden file with a photo's extension:
    // none of them may be listed.
    writeText(folder / "notes.txt", "hello");
    writeText(folder / "Sub" / "IMG_0001.jpg", "x");
    writeText(folder / ".hidden.jpg", "x");
    auto store = harness.makeStore();
    store->addFolder(folder);
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));
    // The folder must have an entry with an empty list, since at throws if there is none: a folder
    // without photos counts as loaded and not as missing.
    EXPECT_TRUE(store->photosByFolder().at(folder)->empty());
    EXPECT_FALSE(store->missingFolders().contains(folder));
    EXPECT_FALSE(store->indexingFolders().contains(folder));
    EXPECT_FALSE(store->errorMessage());
}

TEST(FolderMerge, RemovingAFolderWhileItLoadsChangesNothing)
{
    StoreHarness harness;
    const fs::path folder = harness.makePhotoFolder("Gone", 3);
    auto store = harness.makeStore();
    std::latch release(1);
    store->io()->async([&] { release.wait(); });
    store->addFolder(folder);
    // Adding a folder also selects it, so removing it has to move the selection back to all
    // photos.
    EXPECT_EQ(store->scope(), library::Scope::ofFolder(folder));
    store->removeFolder(folder);
    EXPECT_EQ(store->scope(), library::Scope::all());
    release.count_down();
    // A second folder's load, started after, has finished when the first one's has reported.
    const fs::path next = harness.makePhotoFolder("Next", 1);
    store->addFolder(next);
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));
    EXPECT_FALSE(store->photosByFolder().contains(folder));
    // The one photo of the second folder; it would be 4 if the three of the removed folder had
    // still come in.
    EXPECT_EQ(store->meta().size(), 1u);
    EXPECT_EQ(store->folders(), std::vector<fs::path>{next});
}
