/*
 * Imitates drives that come and go by renaming folders under a temporary directory, then checks
 * what a LibraryStore keeps in memory, writes to disk or reports as unsaved. An edit is committed
 * on the test's thread, written on the store's io queue, and its result comes back through the
 * main queue. Tests therefore wait for loads, or sync and drain, before they look at the state.
 * The quit tests follow the same path through a callback, which has to come after the writes
 * queued ahead of it.
 */
#include "StoreHarness.h"

#include "core/Sidecar.h"
#include "library/loading/FolderAvailability.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <latch>

using library::LibraryStore;
using library_testing::drainUntil;
using library_testing::StoreHarness;
namespace fs = std::filesystem;

namespace {

using library_testing::exposureEdit;

void waitForWrites(LibraryStore& store)
{
    // Everything queued on the sidecar queue before this point has run once the sync returns,
    // and has posted its results to the main queue.
    store.io()->sync([] {});
    // Runs those posted results. Callers look at unsaved() right after this, and without the drain
    // it could still show the state from before the write finished.
    platform::mainQueue().drain();
}

// Gives the id of the file system that holds `path`, which is what the folder checks compare.
// Callers pass folders that exist.
dev_t deviceOf(const fs::path& path)
{
    // The `struct` keyword is required, because the function stat hides the type of the same name.
    struct stat facts {};
    ::stat(path.c_str(), &facts);
    return facts.st_dev;
}

} // namespace

TEST(Volumes, AFolderGoneAtUnmountIsMissingAndComesBackWithItsEdits)
{
    StoreHarness harness;
    const fs::path volume = harness.temp / "Volume";
    const fs::path folder = volume / "DCIM";
    // Only the parent is created. The rename below brings in DCIM itself with its three photos.
    fs::create_directories(volume);
    fs::rename(harness.makePhotoFolder("DCIM", 3), folder);
    auto store = harness.makeStore();
    store->addFolder(folder);
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));
    const fs::path photo = folder / "IMG_0001.jpg";
    store->commitEdit({{photo, exposureEdit(0.5)}});
    waitForWrites(*store);
    ASSERT_TRUE(store->unsaved().empty());

    // The folder vanishes while its parent stays, which stands for an unmount without needing a
    // real drive.
    fs::rename(folder, harness.temp / "Elsewhere");
    // The second list holds the mount points that went away, the first those that appeared. DCIM
    // is already gone from disk here, yet it must not be reported missing until a mount point
    // above it is named.
    store->onMountTableChanged({}, {"/unrelated/mount"});
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));
    EXPECT_TRUE(store->missingFolders().empty()) << "a mount elsewhere changes nothing";
    store->onMountTableChanged({}, {volume});
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));
    EXPECT_TRUE(store->missingFolders().contains(folder));
    // The folder stays listed with no photos; at() would throw if the store had dropped it.
    EXPECT_TRUE(store->photosByFolder().at(folder)->empty());
    EXPECT_TRUE(store->visible().empty());
    EXPECT_FALSE(store->errorMessage());
    EXPECT_TRUE(store->edits().contains(photo)) << "edits stay in memory";

    // An edit made while the drive is away waits for it.
    const fs::path other = folder / "IMG_0002.jpg";
    store->commitEdit({{other, exposureEdit(-1)}});
    waitForWrites(*store);
    EXPECT_TRUE(store->unsaved().contains(other));
    // Clears whatever message the failed write left, so that the check at the end sees only errors
    // raised by the drive's return.
    store->setErrorMessage(std::nullopt);

    // The folder has to be back on disk before the mount is announced, since the announcement is
    // what makes the store load it again.
    fs::rename(harness.temp / "Elsewhere", folder);
    store->onMountTableChanged({volume}, {});
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));
    // The edit that waited is written after the folder returns, so the io queue needs a second
    // wait before unsaved() can be empty.
    waitForWrites(*store);
    EXPECT_FALSE(store->missingFolders().contains(folder));
    EXPECT_EQ(store->photosByFolder().at(folder)->size(), 3u);
    EXPECT_EQ(store->edits().at(photo), exposureEdit(0.5).sanitized());
    EXPECT_EQ(store->edits().at(other), exposureEdit(-1).sanitized());
    EXPECT_TRUE(store->unsaved().empty());
    // Shows that the waiting edit reached the disk and was not merely dropped from the unsaved
    // list.
    EXPECT_TRUE(fs::exists(harness.setup().sidecar.fileFor(other)));
    EXPECT_FALSE(store->errorMessage());
}

TEST(Volumes, AFolderOnAnotherDeviceOrAnEmptyUnmountedMountPointIsUnavailable)
{
    testing_support::TempFolder temp;
    const fs::path mountPoint = temp / "card";
    fs::create_directories(mountPoint);
    const dev_t device = deviceOf(mountPoint);

    struct Case {
        const char* name;
        // Holds, in order, the device seen at the last listing, the mount points present now and
        // the mount points configured. The folder exists and is empty for every case in the table.
        library::FolderExpectation expectation;
        bool available;
    };
    // Having "/" mounted does not count as having the card mounted, although "/" is above it. The
    // fifth case configures the parent directory, so a configured point also covers the folders
    // below it. `device + 1` differs from the real id, which gives a mismatch without a second
    // disk.
    const Case cases[] = {
        {"first listing", {std::nullopt, {}, {}}, true},
        {"same device", {device, {}, {}}, true},
        {"another device than last time", {device + 1, {}, {}}, false},
        {"empty, configured, not mounted", {std::nullopt, {"/"}, {mountPoint}}, false},
        {"empty, under a configured point, not mounted", {std::nullopt, {"/"}, {temp.path()}}, false},
        {"empty, configured and mounted", {std::nullopt, {mountPoint}, {mountPoint}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(library::checkFolderAvailable(mountPoint, c.expectation).has_value(), c.available);
    }
    // The expectation below is the one refused in the fourth case; a single file in the folder
    // turns the answer round.
    testing_support::writeText(mountPoint / "IMG_0001.jpg", "x");
    EXPECT_TRUE(library::checkFolderAvailable(mountPoint, {std::nullopt, {"/"}, {mountPoint}}))
        << "a folder with files in it is the drive's own";
}

TEST(Volumes, EditsAreNeverWrittenIntoAFolderOnAnotherDevice)
{
    StoreHarness harness;
    const fs::path folder = harness.makePhotoFolder("Card", 1);
    const fs::path photo = folder / "IMG_0000.jpg";
    // As if the folder had been listed on the card, and is now the root disk's mount point.
    library::FolderDevices devices{{folder, deviceOf(folder) + 1}};
    library::LoadServices services;
    services.sidecar = core::Sidecar(harness.sandbox);
    // Passes the recorded device on and leaves both mount lists empty, so the device mismatch
    // alone decides.
    services.expectation = [](std::optional<dev_t> device) { return library::FolderExpectation{device, {}, {}}; };
    const auto written = library::writeEditGuarded(services, devices, exposureEdit(1), photo, core::Date{0});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, core::SidecarError::Kind::folderUnavailable);
    EXPECT_EQ(written.error().message, "“Card” isn't available. Is its drive connected?");
    EXPECT_FALSE(fs::exists(services.sidecar.fileFor(photo)));
}

TEST(QuitFlush, ReportsWhatCouldNotBeWritten)
{
    StoreHarness harness;
    const fs::path folder = harness.makePhotoFolder("Card", 2);
    auto store = harness.makeStore();
    store->addFolder(folder);
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));
    // Moved away before the edit and the favourite are made, so that both writes fail.
    fs::rename(folder, harness.temp / "Unplugged");
    store->commitEdit({{folder / "IMG_0001.jpg", exposureEdit(1)}});
    store->setFavorite({folder / "IMG_0000.jpg"}, true);
    waitForWrites(*store);

    // The outer optional tells whether the answer has come, the inner one whether it reports
    // failures.
    std::optional<std::optional<std::string>> answer;
    std::set<core::SidecarError::Kind> causes;
    store->saveBeforeQuit([&](std::optional<library::UnsavedReport> unsaved) {
        answer = unsaved ? std::optional(unsaved->lines) : std::nullopt;
        if (unsaved)
            causes = unsaved->causes;
    });
    ASSERT_TRUE(drainUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    // One line per failure with no newline at the end: an edit is named by its photo, favourites
    // by their folder.
    EXPECT_EQ(**answer, "IMG_0001.jpg: “Card” isn't available. Is its drive connected?\n"
                        "Favorites in Card: “Card” isn't available. Is its drive connected?");
    EXPECT_EQ(causes, std::set{core::SidecarError::Kind::folderUnavailable});
    // Reporting a failure does not discard it; both changes are still held as unsaved.
    EXPECT_TRUE(store->unsaved().contains(folder / "IMG_0001.jpg"));
    EXPECT_TRUE(store->unsavedFavorites().contains(folder));
}

TEST(QuitFlush, AnEditCommittedDuringTheFlushIsFlushedBeforeTheAnswer)
{
    StoreHarness harness;
    const fs::path folder = harness.makePhotoFolder("Card", 1);
    const fs::path photo = folder / "IMG_0000.jpg";
    auto store = harness.makeStore();
    store->addFolder(folder);
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));

    // Holds up the io queue, so the flush cannot finish before the second commit below. The
    // count_down must come before drainUntil, or the answer could not arrive.
    std::latch release(1);
    store->io()->async([&] { release.wait(); });
    store->commitEdit({{photo, exposureEdit(1)}});
    bool answered = false;
    // Starts as true, so the check passes only if the callback itself found nothing unsaved. It
    // has to be read inside the callback, because the later wait would hide an answer that came
    // too early.
    bool pendingAtAnswer = true;
    std::optional<library::UnsavedReport> failures;
    store->saveBeforeQuit([&](std::optional<library::UnsavedReport> unsaved) {
        answered = true;
        failures = std::move(unsaved);
        pendingAtAnswer = !store->unsaved().empty();
    });
    store->commitEdit({{photo, exposureEdit(2)}}); // after the flush took its copies
    release.count_down();

    ASSERT_TRUE(drainUntil([&] { return answered; }));
    EXPECT_FALSE(failures);
    EXPECT_FALSE(pendingAtAnswer) << "the answer came while the newer edit was still pending";
    waitForWrites(*store);
    const auto written = harness.setup().sidecar.readFolder(folder);
    ASSERT_TRUE(written);
    // The second commit's value, 2, is the one left on disk, not the 1 queued before the flush.
    EXPECT_EQ(written->edits.at(photo).exposure, 2);
}

TEST(QuitFlush, NothingPendingAnswersAfterQueuedWrites)
{
    StoreHarness harness;
    auto store = harness.makeStore();
    std::optional<std::optional<std::string>> answer;
    store->saveBeforeQuit([&](std::optional<library::UnsavedReport> unsaved) {
        // The conditional yields an optional string, so assigning it fills the outer optional even
        // when there is nothing to report. That lets the wait below end on a result without
        // failures.
        answer = unsaved ? std::optional(unsaved->lines) : std::nullopt;
    });
    ASSERT_TRUE(drainUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->has_value());
}
