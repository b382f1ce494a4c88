// Folders large enough that listing, cache decoding and the cache split each spread their work
// over many tasks: the outcome must be what one pass in order gives.

#include "core/PhotoMeta.h"
#include "library/loading/FolderListing.h"
#include "library/metadata/MetadataCache.h"
#include "library/metadata/MetadataCacheDecoding.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>

using testing_support::TempFolder;
using testing_support::writeText;
namespace fs = std::filesystem;

namespace {

constexpr int kMany = 5000;

// The five-digit zero padding makes the order of the names the order of the indexes, so
// IMG_00042.jpg sorts before IMG_00100.jpg. The tests predict orders from that.
std::string photoName(int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%05d.jpg", index);
    return name;
}

// The record is a pure function of the index, so a test can rebuild the expected record instead of
// keeping it. Index 2, for one, gives width 1002, size 5002, a lens ending in 2 and ISO 100 << 2 =
// 400.
core::PhotoMeta recordAt(int index)
{
    core::PhotoMeta meta;
    meta.taken = core::Date{1262304000.0 + index * 3607.0};
    meta.width = 1000 + index;
    meta.height = 960;
    meta.mtime = 1600000000.0 + index;
    meta.size = 5000 + index;
    meta.schemaVersion = core::PhotoMeta::kSchemaVersion;
    meta.camera = index % 3 == 0 ? "Canon EOS 450D" : "NIKON Z 6";
    meta.lens = "EF70-200mm f/2.8L IS USM " + std::to_string(index % 7);
    meta.iso = 100 << (index % 5);
    return meta;
}

nlohmann::json manyRecords()
{
    // nlohmann::json keeps object keys sorted, so the dumped file lists the records by name, which
    // here means by index.
    nlohmann::json json = nlohmann::json::object();
    for (int i = 0; i < kMany; ++i)
        json[photoName(i)] = core::toJson(recordAt(i));
    return json;
}

} // namespace

TEST(LargeFolder, CacheRecordsDecodeInFileOrderAndOneBadRecordDiscardsTheFile)
{
    TempFolder temp;
    const fs::path file = temp / "cache.json";
    const nlohmann::json good = manyRecords();
    writeText(file, good.dump());
    const auto entries = library::decodeMetadataCacheFile(file);
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), std::size_t(kMany));
    for (int i = 0; i < kMany; ++i) {
        ASSERT_EQ((*entries)[std::size_t(i)].name, photoName(i));
        ASSERT_EQ((*entries)[std::size_t(i)].record, recordAt(i)) << photoName(i);
    }

    // Wherever the bad record lies, in the first task's share or the last one's.
    for (const int bad : {0, 2500, kMany - 1}) {
        SCOPED_TRACE(bad);
        // A fresh copy of the good records each round keeps the damage to one record at a time.
        nlohmann::json damaged = good;
        // Text in a numeric field leaves the file valid JSON, so the refusal has to come from
        // decoding the record, not from parsing the file.
        damaged[photoName(bad)]["width"] = "wide";
        writeText(file, damaged.dump());
        EXPECT_FALSE(library::decodeMetadataCacheFile(file).has_value());
    }
}

TEST(LargeFolder, CacheSplitKeepsEveryValidRecordAndTheOrderOfPhotosToRead)
{
    std::vector<library::MetadataCacheEntry> file;
    std::vector<core::Photo> photos;
    for (int i = 0; i < kMany; ++i) {
        const core::PhotoMeta record = recordAt(i);
        file.push_back({photoName(i), record});
        // Every third photo changed since its record was written; listed in reverse order.
        const std::int64_t size = i % 3 == 0 ? record.size + 1 : record.size;
        // The modification time is the record's own, so the size alone marks a changed photo:
        // index 3 is recorded with 5003 bytes but listed with 5004.
        photos.push_back(*core::Photo::fromDirectoryEntry(
            photoName(i), "/photos", core::EntryFacts{true, size, core::Date{record.mtime}, {}}));
    }
    // The photos now run against the order of the cache entries, so an output order taken from the
    // wrong input shows up.
    std::reverse(photos.begin(), photos.end());
    const library::MetadataCacheEntries entries(std::move(file));

    const library::CachedMetadata split = library::splitByCache(entries, photos);
    std::vector<std::string> valid, toRead, expectedValid, expectedToRead;
    for (const auto& [photo, record] : split.valid) {
        valid.push_back(photo.filename().string());
        // The five characters after "IMG_" are the index: "00042" gives 42, whose record is built
        // again for the comparison.
        EXPECT_EQ(record, recordAt(std::stoi(photo.filename().string().substr(4, 5)))) << photo.native();
    }
    for (const core::Photo& photo : split.toRead)
        toRead.push_back(photo.url.filename().string());
    for (int i = 0; i < kMany; ++i) {
        if (i % 3 != 0)
            expectedValid.push_back(photoName(i));
    }
    // Counting down follows the reversed photos: the first name expected is IMG_04998.jpg, since
    // 4999 is no multiple of 3, and the last is IMG_00000.jpg.
    for (int i = kMany - 1; i >= 0; --i) {
        if (i % 3 == 0)
            expectedToRead.push_back(photoName(i));
    }
    EXPECT_EQ(valid, expectedValid);
    EXPECT_EQ(toRead, expectedToRead);
}

TEST(LargeFolder, ListingHoldsEveryPhotoInTheDirectorysOrder)
{
    TempFolder temp;
    const fs::path folder = temp / "Photos";
    fs::create_directories(folder / "sub.jpg"); // a folder named like a photo is none
    for (int i = 0; i < 1500; ++i)
        std::ofstream(folder / photoName(i)) << std::string(std::size_t(i % 10), 'x');
    for (int i = 0; i < 200; ++i)
        std::ofstream(folder / ("notes" + std::to_string(i) + ".txt")) << "x";
    std::ofstream(folder / ".hidden.jpg") << "x";

    // Directory order is unspecified, so the expected names come from a plain walk of the same
    // folder. The walk has to come after the last file is made, as a change between it and the
    // listing could alter the order.
    std::vector<std::string> expected;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.ends_with(".jpg") && !name.starts_with("."))
            expected.push_back(name);
    }
    const auto listing = library::listFolder(folder, {});
    ASSERT_TRUE(listing.has_value());
    std::vector<std::string> listed;
    for (const core::Photo& photo : listing->photos) {
        listed.push_back(photo.url.filename().string());
        EXPECT_EQ(photo.url, folder / photo.url.filename());
        // std::stoi stops at the first character that is no digit, so IMG_01234 gives 1234 and,
        // modulo 10, the 4 bytes written above.
        EXPECT_EQ(photo.fileSize, std::stoi(photo.name.substr(4)) % 10) << photo.name;
    }
    EXPECT_EQ(listed.size(), 1500u);
    EXPECT_EQ(listed, expected);
}
