/*
 * Follows photos, metadata, edit dates and hearts on their way into a ProfileInput, the plain data
 * that the statistics are built from. The first test gathers from hand-made maps, where each photo
 * stands for a different gap in what is known. The second reads single fields back out of shot
 * records. The last one loads real files through a LibraryStore and takes the snapshot from the
 * store and the settings together, once loading has finished.
 */
#include "profile/stats/StatsInput.h"

#include "StatsFixtures.h"
#include "core/settings/SettingsStore.h"
#include "library/LibraryStore.h"
#include "support/DrainUntil.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace profile {
namespace {

namespace fs = std::filesystem;

// The name is the file name without its extension: "b" for "/photos/Trip/b.cr3".
core::Photo photo(const fs::path& url, bool isRaw = false)
{
    core::Photo p;
    p.url = url;
    p.name = url.stem().string();
    p.isRaw = isRaw;
    return p;
}

core::PhotoMeta dated(double seconds)
{
    core::PhotoMeta meta;
    meta.taken = core::Date{seconds};
    return meta;
}

TEST(StatsInput, GatheringKeepsFolderOrderAndCountsUndatedPhotos)
{
    const fs::path trip = "/photos/Trip";
    const fs::path home = "/photos/Home";
    const fs::path unread = "/photos/Unread"; // no photo list yet
    library::PathMap<std::shared_ptr<const std::vector<core::Photo>>> photosByFolder;
    const auto list = [](std::vector<core::Photo> photos) {
        return std::make_shared<const std::vector<core::Photo>>(std::move(photos));
    };
    // Five states of knowledge: full metadata, a date and plain focal length, metadata without a
    // date, no metadata at all, and a date that is not a number. Only the first two become shots.
    photosByFolder[trip] = list({photo(trip / "b.cr3", true), photo(trip / "a.jpg"), photo(trip / "undated.jpg"),
                                 photo(trip / "unread.jpg"), photo(trip / "damaged.jpg")});
    photosByFolder[home] = list({photo(home / "c.jpg")});
    // Has a list, metadata and a heart, so only its absence from the folder list can keep it out
    // of the shots and the photo count.
    photosByFolder["/photos/Removed"] = list({photo("/photos/Removed/x.jpg")}); // not in the folder list

    library::MetaByPhoto meta;
    core::PhotoMeta b = dated(300);
    b.camera = "";   // an empty name is still a name
    b.lens = "35mm F1.4";
    b.focal35 = 50;
    b.focalLength = 35;
    b.iso = 200;
    b.aperture = 1.4;
    b.shutter = 0.004;
    meta[trip / "b.cr3"] = b;
    core::PhotoMeta a = dated(100);
    a.focalLength = 35;
    meta[trip / "a.jpg"] = a;
    meta[trip / "undated.jpg"] = core::PhotoMeta{};
    // NaN is a date in type only. It must be treated as missing, since it compares false with
    // everything and would upset sorting and intervals.
    meta[trip / "damaged.jpg"] = dated(std::nan(""));
    meta[home / "c.jpg"] = dated(200);
    meta["/photos/Removed/x.jpg"] = dated(50);

    library::PathMap<core::Date> editDates{{trip / "a.jpg", core::Date{1000}}, {home / "c.jpg", core::Date{2000}}};
    library::PathSet favorites{trip / "b.cr3", "/photos/Removed/x.jpg"};

    // Shots come out folder by folder and in list order, not by date: 300 and 100 from Trip, then
    // 200 from Home. The unread folder adds none.
    const ProfileInput input = gatherProfileInput({unread, trip, home}, photosByFolder, meta, editDates, favorites);

    ShotRecord first;
    first.taken = core::Date{300};
    first.camera = QString();
    first.lens = QStringLiteral("35mm F1.4");
    first.focal = 50; // the 35 mm equivalent wins over the plain focal length
    first.iso = 200;
    first.aperture = 1.4;
    first.shutter = 0.004;
    first.isRaw = true;
    first.favorite = true;
    ShotRecord second = profile_testing::shotAt(core::Date{100});
    second.focal = 35;
    const ShotRecord third = profile_testing::shotAt(core::Date{200});
    EXPECT_EQ(input.shots, (std::vector<ShotRecord>{first, second, third}));
    // Comparing QStrings cannot tell a null text from an empty one, so this makes sure that a
    // camera is present at all. It asserts because the next line dereferences it.
    ASSERT_TRUE(input.shots[0].camera);
    EXPECT_TRUE(input.shots[0].camera->isEmpty());

    // Five photos in Trip and one in Home. The three without a usable date still count here,
    // though they give no shot.
    EXPECT_EQ(input.libraryPhotos, 6);
    // The folder whose list is not there yet counts as well.
    EXPECT_EQ(input.folders, 3);
    EXPECT_EQ(input.favorites, 2) << "favourites outside the folders count too";
    ASSERT_EQ(input.edits.size(), 2u);
    EXPECT_TRUE(input.exports.empty());
}

TEST(StatsInput, FieldListsKeepPresentValuesInOrderWithDuplicates)
{
    // Four equal shots without details; each field is then set on just some of them, so every list
    // has to skip its own gaps.
    std::vector<ShotRecord> shots(4, profile_testing::shotAt(core::Date{0}));
    shots[0].camera = "X100V";
    shots[2].camera = "X100V";
    shots[3].camera = "Z 6";
    shots[1].lens = "24-70";
    shots[0].focal = 23;
    // An impossible focal length comes through unchanged: these lists drop missing values, not odd
    // ones.
    shots[3].focal = -1;
    shots[1].aperture = 2;
    shots[2].shutter = 0.5;
    shots[0].iso = 800;
    shots[3].iso = 800;
    EXPECT_EQ(shotCameras(shots), (std::vector<QString>{"X100V", "X100V", "Z 6"}));
    EXPECT_EQ(shotLenses(shots), (std::vector<QString>{"24-70"}));
    EXPECT_EQ(shotFocals(shots), (std::vector<double>{23, -1}));
    EXPECT_EQ(shotApertures(shots), (std::vector<double>{2}));
    EXPECT_EQ(shotShutters(shots), (std::vector<double>{0.5}));
    EXPECT_EQ(shotISOs(shots), (std::vector<std::int64_t>{800, 800}));
}

TEST(StatsInput, SnapshotCopiesARealLibraryAndTheExportLog)
{
    testing_support::TempFolder temp;
    const fs::path folder = temp / "Walk";
    const fs::path empty = temp / "Empty";
    fs::create_directories(folder);
    // A folder without photos must still raise the folder count to two.
    fs::create_directories(empty);
    fs::create_directories(temp / "sandbox");
    fs::create_directories(temp / "cache");
    // Pentax: 77 mm recorded as 115 mm equivalent; Sony: 78 mm with no equivalent.
    fs::copy_file("../shared/testdata/jpeg/pentax_ist_d.jpg", folder / "pentax.jpg");
    // The path is relative, so the tests have to run from a directory that has "shared" beside it.
    fs::copy_file("../shared/testdata/jpeg/sony_dsc_h9.jpg", folder / "sony.jpg");

    // The store's setup gets a plain pointer to these settings. Declared first, they are destroyed
    // after the store.
    auto settings = core::SettingsStore::makeInMemory("profile-stats-tests");
    library::LibraryStore::Setup setup;
    setup.settings = settings.get();
    setup.sidecar = core::Sidecar(temp / "sandbox");
    setup.metadataCacheFolder = temp / "cache";
    setup.physicalMemoryBytes = 8ULL << 30;
    setup.expectation = [](std::optional<dev_t> device) { return library::FolderExpectation{device, {}, {}}; };
    // Together with the fixed expectation above and the empty throttle callback below, this keeps
    // the store independent of the machine's mounts and of any editor.
    setup.watchMounts = false;
    setup.throttleForEditing = [](bool) {};
    library::LibraryStore store(setup);
    store.addFolder(empty);
    store.addFolder(folder);
    // Loading finishes through work that has to be drained. A snapshot taken earlier could lack
    // photos or their dates, so the test stops here if loading does not end.
    ASSERT_TRUE(testing_support::drainUntil([&] { return !store.isLoading(); }));
    ASSERT_EQ(store.meta().size(), 2u);
    store.setFavorite({folder / "sony.jpg"}, true);
    // The export log lives in the settings and not in the library, which is why the snapshot needs
    // both.
    appendExportLog(*settings, 3, core::Date{1'700'000'000});

    const ProfileInput input = collectProfileSnapshot(store, *settings);
    EXPECT_EQ(input.folders, 2);
    EXPECT_EQ(input.libraryPhotos, 2);
    EXPECT_EQ(input.favorites, 1);
    ASSERT_EQ(input.shots.size(), 2u);
    // Finds a shot by part of its camera name, so the order of the shots does not matter. Without
    // a match it returns a blank record, whose missing focal length fails the checks below instead
    // of crashing them.
    const auto byCamera = [&](const char* part) {
        const auto found = std::find_if(input.shots.begin(), input.shots.end(), [&](const ShotRecord& shot) {
            return shot.camera && shot.camera->contains(QLatin1String(part));
        });
        return found == input.shots.end() ? ShotRecord{} : *found;
    };
    EXPECT_EQ(byCamera("PENTAX").focal, 115.0);
    EXPECT_FALSE(byCamera("PENTAX").favorite);
    EXPECT_EQ(byCamera("SONY").focal, 78.0);
    EXPECT_TRUE(byCamera("SONY").favorite);
    // Asserted, because the next line reads the first entry.
    ASSERT_EQ(input.exports.size(), 1u);
    EXPECT_EQ(input.exports[0].photos, 3);
}

} // namespace
} // namespace profile
