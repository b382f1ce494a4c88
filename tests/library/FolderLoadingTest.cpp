/*
 * Checks that photo metadata is read no more often than needed and by no more readers at once than
 * allowed. The store tests load folders and then look at the counters of the read gate, while the
 * cache tests call the cache functions directly. The gate is shared by the whole process, so its
 * figures have to be reset after earlier loads have finished and before the load to be measured.
 */
#include "StoreHarness.h"

#include "core/Digest.h"
#include "library/metadata/MetadataCache.h"
#include "library/metadata/MetadataReadGate.h"
#include "support/HoldsWithin.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <memory>

using library::MetadataReadGate;
using library_testing::StoreHarness;
using testing_support::readText;
namespace fs = std::filesystem;

namespace {

// Moves the modification time of the first photos on by five seconds, so that their cached records
// no longer match. Counting from the old time makes sure that it changes, whatever the clock says.
// The folder must hold at least count photos, or last_write_time throws.
void touchFiles(const fs::path& folder, int count)
{
    for (int i = 0; i < count; ++i) {
        char file[32];
        std::snprintf(file, sizeof file, "IMG_%04d.jpg", i);
        fs::last_write_time(folder / file, fs::last_write_time(folder / file) + std::chrono::seconds(5));
    }
}

} // namespace

TEST(FolderLoading, OnlyPhotosWithoutAValidCachedRecordAreRead)
{
    StoreHarness harness;
    const fs::path folder = harness.makePhotoFolder("Card", 500);
    auto store = harness.makeStore();
    // The first load finds no cache, reads all 500 photos and leaves a record for each.
    store->addFolder(folder);
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));
    ASSERT_EQ(store->meta().size(), 500u);

    touchFiles(folder, 20); // the cache now holds valid records for 480 photos
    MetadataReadGate::shared().resetFigures();
    store->reloadFolder(folder);
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));
    // Of 500 photos, 480 still match their records, so only the 20 touched ones may pass the gate.
    EXPECT_EQ(MetadataReadGate::shared().admittedCount(), 20);
    EXPECT_EQ(store->meta().size(), 500u);
    EXPECT_EQ(store->searchIndex().size(), 500u);

    const fs::path cacheFile = library::metadataCacheFile(harness.cacheFolder, folder);
    const std::string cached = readText(cacheFile);
    // The time is kept as well as the text, because a rewrite with the same content would show in
    // the time alone.
    const auto cachedTime = fs::last_write_time(cacheFile);
    MetadataReadGate::shared().resetFigures();
    store->reloadFolder(folder);
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));
    EXPECT_EQ(MetadataReadGate::shared().admittedCount(), 0);
    EXPECT_EQ(readText(cacheFile), cached);
    EXPECT_EQ(fs::last_write_time(cacheFile), cachedTime);
    EXPECT_EQ(store->meta().size(), 500u);
}

TEST(FolderLoading, ThreeFoldersShareFourConcurrentReads)
{
    StoreHarness harness;
    const fs::path folders[] = {harness.makePhotoFolder("A", 150), harness.makePhotoFolder("B", 150),
                                harness.makePhotoFolder("C", 150)};
    auto store = harness.makeStore();
    MetadataReadGate& gate = MetadataReadGate::shared();
    gate.resetFigures();
    // Each read waits for company until the gate has once held all it admits, so that the limit
    // is reached however slowly the threads come; the gate must still never admit a fifth. One
    // wait that runs out (too few threads) ends the waiting for all: the count then tells.
    gate.setAdmissionHookForTesting([&gate, gaveUp = std::make_shared<std::atomic<bool>>(false)] {
        if (!*gaveUp && !testing_support::holdsWithin(
                [&gate] { return gate.peakConcurrentReads() == MetadataReadGate::kPermits; }, 10))
            *gaveUp = true;
    });
    for (const fs::path& folder : folders)
        store->addFolder(folder);
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));
    // The gate outlives this test, so the hook has to come off, or it would run for the reads of
    // later tests.
    gate.setAdmissionHookForTesting({});
    EXPECT_EQ(MetadataReadGate::shared().admittedCount(), 450);
    EXPECT_EQ(MetadataReadGate::shared().peakConcurrentReads(), MetadataReadGate::kPermits);
    EXPECT_EQ(store->meta().size(), 450u);
}

TEST(MetadataCache, OneBadOrStaleRecordMeansReading)
{
    StoreHarness harness;
    const fs::path folder = harness.makePhotoFolder("Cache", 3);
    std::vector<core::Photo> photos;
    for (const auto& entry : fs::directory_iterator(folder))
        photos.push_back(*core::Photo::fromDirectoryEntry(entry.path(), folder));
    // No known records are passed in, so all three photos are read, and the call also writes the
    // cache file that the rest of the test damages.
    const auto records = library::readMissingMetadataFiles(harness.cacheFolder, folder, {}, photos, nullptr);
    ASSERT_EQ(records.size(), 3u);
    const fs::path file = library::metadataCacheFile(harness.cacheFolder, folder);
    EXPECT_EQ(file.filename().string(), core::md5Hex(folder.string()) + ".json");
    EXPECT_EQ(library::readMetadataCache(harness.cacheFolder, folder, photos).toRead.size(), 0u);

    const nlohmann::json good = nlohmann::json::parse(readText(file));
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> damage;
        std::size_t toRead;
    };
    // The damage falls into two kinds. A missing width or a wrong outer shape makes the whole file
    // useless, so all 3 photos are read again. An old or missing schema version, another size or a
    // time off by as little as 1e-6 costs just the one photo concerned.
    const Case cases[] = {
        {"a record without width", [](nlohmann::json& j) { j["IMG_0001.jpg"].erase("width"); }, 3},
        {"not an object", [](nlohmann::json& j) { j = nlohmann::json::array(); }, 3},
        {"schema 3", [](nlohmann::json& j) { j["IMG_0001.jpg"]["schemaVersion"] = 3; }, 1},
        // Read before maker notes were consulted: a CRW's shutter, ISO and focal length are wrong.
        {"schema 4", [](nlohmann::json& j) { j["IMG_0001.jpg"]["schemaVersion"] = 4; }, 1},
        {"no schema", [](nlohmann::json& j) { j["IMG_0001.jpg"].erase("schemaVersion"); }, 1},
        {"another size", [](nlohmann::json& j) { j["IMG_0002.jpg"]["size"] = 1; }, 1},
        {"another time", [](nlohmann::json& j) { j["IMG_0002.jpg"]["mtime"] = j["IMG_0002.jpg"]["mtime"].get<double>() + 1e-6; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a copy of the intact records, so the damage does not add up from
        // case to case.
        nlohmann::json damaged = good;
        c.damage(damaged);
        testing_support::writeText(file, damaged.dump());
        EXPECT_EQ(library::readMetadataCache(harness.cacheFolder, folder, photos).toRead.size(), c.toRead);
    }
}

TEST(MetadataCache, CancelledReadsWriteNothing)
{
    StoreHarness harness;
    const fs::path folder = harness.makePhotoFolder("Cancelled", 2);
    std::vector<core::Photo> photos;
    for (const auto& entry : fs::directory_iterator(folder))
        photos.push_back(*core::Photo::fromDirectoryEntry(entry.path(), folder));
    auto cancellation = core::Cancellation::make();
    // Cancelled before the call, so the outcome does not depend on how far the reading got: there
    // are no records, and no cache file that a later load could take for a full one.
    cancellation->cancel();
    const auto records = library::readMissingMetadataFiles(harness.cacheFolder, folder, {}, photos, cancellation);
    EXPECT_TRUE(records.empty());
    EXPECT_FALSE(fs::exists(library::metadataCacheFile(harness.cacheFolder, folder)));
}
