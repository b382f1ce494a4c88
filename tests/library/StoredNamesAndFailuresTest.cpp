// What the library writes survives a restart byte for byte, and a write that fails says why,
// to the user and in the log.
#include "StoreHarness.h"

#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"
#include "support/CategoryLog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

using library_testing::StoreHarness;
using testing_support::writeText;
namespace fs = std::filesystem;

namespace {

// The empty job returns once the writes queued before it have run. Only then is the main queue
// drained, since results posted by those writes would otherwise still be missing.
void waitForWrites(library::LibraryStore& store)
{
    store.io()->sync([] {});
    platform::mainQueue().drain();
}

} // namespace

TEST(StoredNames, AFavouriteWhoseNameIsNotUtf8SurvivesARestart)
{
    StoreHarness harness;
    const fs::path folder = harness.makePhotoFolder("Card", 2);
    // E9 is "é" in Latin-1. In UTF-8 that byte must be followed by continuation bytes, and a dot
    // is none, so the name is invalid there. The dot also ends the hex escape.
    const fs::path latin1 = folder / "caf\xE9.jpg";
    fs::rename(folder / "IMG_0001.jpg", latin1);
    {
        auto store = harness.makeStore();
        store->addFolder(folder);
        ASSERT_TRUE(StoreHarness::waitForLoads(*store));
        store->setFavorite({latin1}, true);
        waitForWrites(*store);
        // Makes sure the favourite was written and isn't merely held in memory. The block then
        // destroys the store, so the next one has to read it back from disk.
        ASSERT_TRUE(store->unsavedFavorites().empty());
    }
    auto restarted = harness.makeStore();
    restarted->addFolder(folder);
    ASSERT_TRUE(StoreHarness::waitForLoads(*restarted));
    EXPECT_EQ(restarted->favorites(), library::PathSet{latin1});
}

TEST(WriteFailures, TheReportAndTheLogSayWhyAnEditOrFavouriteWasNotSaved)
{
    StoreHarness harness;
    const fs::path folder = harness.makePhotoFolder("Shoot", 1);
    const fs::path photo = folder / "IMG_0000.jpg";
    auto store = harness.makeStore();
    store->addFolder(folder);
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));
    // Something in the way of the folder the edits go to; unlike a read-only folder, this stops
    // root as well.
    const fs::path sidecars = harness.setup().sidecar.directory(folder);
    fs::remove_all(sidecars);
    // A plain file now has the name of the folder, so creating anything below it fails with
    // ENOTDIR.
    writeText(sidecars, "in the way");
    // Taken from the system, so the expected messages follow the platform's own wording.
    const std::string cause = std::strerror(ENOTDIR);

    // Opened before the first failing write so that both failures are caught.
    const testing_support::CategoryLog log("vellomarine.library");
    core::Adjustments edit;
    edit.exposure = 1;
    store->commitEdit({{photo, edit}});
    waitForWrites(*store);
    ASSERT_TRUE(store->errorMessage());
    EXPECT_EQ(*store->errorMessage(), "Edits haven't been saved:\nIMG_0000.jpg: The file “" + sidecars.filename().string()
                                          + "” couldn't be saved: " + cause + ".");
    // Dismisses the first message; otherwise the favourites message would wait behind it and the
    // next check would see the old one.
    store->setErrorMessage(std::nullopt);

    store->setFavorite({photo}, true);
    waitForWrites(*store);
    ASSERT_TRUE(store->errorMessage());
    // The report for an edit names the photo, while this one names the folder, "Shoot".
    EXPECT_EQ(*store->errorMessage(), "Favorites haven't been saved:\nShoot: The favorites couldn't be saved: " + cause + ".");

    const auto lines = log.lines();
    // One line for each failed write, in the order they were made: the edit first, then the
    // favourite.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("IMG_0000.jpg not saved"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(sidecars.string() + ": " + cause), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("Shoot not saved"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(cause), std::string::npos) << lines[1];
}

TEST(ErrorQueue, AnErrorThatArrivesWhileAnotherIsShownWaitsItsTurn)
{
    StoreHarness harness;
    auto store = harness.makeStore();
    store->setErrorMessage("Couldn't read some edits:\na.jpg: damaged");
    store->setErrorMessage("Edits haven't been saved:\nb.jpg: full");
    store->setErrorMessage("Couldn't read some edits:\na.jpg: damaged"); // shown now: not again
    store->setErrorMessage("Edits haven't been saved:\nb.jpg: full");    // waiting: not twice
    EXPECT_EQ(store->errorMessage(), "Couldn't read some edits:\na.jpg: damaged");
    // Setting no message dismisses the one shown and brings up the next. Four calls left two
    // messages, so the second dismissal must empty the queue.
    store->setErrorMessage(std::nullopt);
    EXPECT_EQ(store->errorMessage(), "Edits haven't been saved:\nb.jpg: full");
    store->setErrorMessage(std::nullopt);
    EXPECT_EQ(store->errorMessage(), std::nullopt);
}
