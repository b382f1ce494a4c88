/*
 * Drives the analysis cache through stores and loads, then checks what it left in a temporary
 * folder. Writes, the clean-up at start and pruning run as pending work, so a test calls
 * waitForPendingWork before it inspects or changes files. The pruning tests build on file sizes
 * and write times: the total in bytes decides whether files go, and the oldest go first. The last
 * two tests cover the memory tier and the naming of version folders on their own.
 */
#include "pipeline/analysis/AnalysisCache.h"
#include "pipeline/analysis/AnalysisCacheFolder.h"
#include "pipeline/analysis/AnalysisKeys.h"

#include "support/FifoWatch.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

namespace pipeline {
namespace {
namespace fs = std::filesystem;
using testing_support::TempFolder;

// Builds a map one row high with the data flag set. A pixel is four floats, so each adds 16 bytes
// to the stored plane: 100 pixels give 1600 bytes.
std::optional<AnalysisMap> mapOfBytes(int pixels)
{
    return makeAnalysisMap(std::vector<Rgba>(static_cast<std::size_t>(pixels), Rgba{0.5f, 0.25f, 1, 1}), pixels, 1,
                           true);
}

std::vector<fs::path> binFiles(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; ++it) {
        if (it->path().extension() == ".bin")
            files.push_back(it->path());
    }
    return files;
}

std::uint64_t folderBytes(const fs::path& folder)
{
    std::uint64_t total = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        total += entry.file_size();
    return total;
}

// Moves the write time back so that the order of age is set by the test and not by how fast the
// stores ran. Call it after waitForPendingWork, since a write still queued would give the file a
// new time.
void setAge(const fs::path& file, int secondsAgo)
{
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

// Places the version folder two levels below a temporary one, so that tests can also put siblings
// beside it. The version folder is not created here, which lets tests see when the cache does it.
struct CacheFolder {
    TempFolder temp;
    // Initialised from `temp`, so it has to stay declared after it.
    fs::path directory = temp / "Analysis" / "1.0-Linux6";

    AnalysisCache::Options options(std::uint64_t pruneAbove = AnalysisCache::kPruneAboveBytes,
                                   std::uint64_t pruneTo = AnalysisCache::kPruneToBytes) const
    {
        return {directory, AnalysisCache::kMemoryCostLimit, pruneAbove, pruneTo};
    }
};

TEST(AnalysisCache, AStoreIsLoadedByALaterCacheOnTheSameFolder)
{
    CacheFolder folder;
    {
        // The inner scope destroys this cache before the second one starts, so the record can only
        // come back from disk.
        AnalysisCache first(folder.options());
        first.store({mapOfBytes(8), std::nullopt}, {1.5f, NAN}, "photo|post|false|x");
        first.waitForPendingWork();
    }
    const auto files = binFiles(folder.directory);
    ASSERT_EQ(files.size(), 1u);
    AnalysisCache second(folder.options());
    EXPECT_EQ(second.fileFor("photo|post|false|x"), files[0]);
    const auto record = second.load("photo|post|false|x");
    ASSERT_TRUE(record);
    ASSERT_EQ(record->maps.size(), 2u);
    EXPECT_EQ(record->maps[0]->pixels.width, 8);
    EXPECT_FALSE(record->maps[1]);
    // The second value is NaN, which never equals itself, so only the first is compared.
    EXPECT_EQ(record->values[0], 1.5f);
    EXPECT_FALSE(second.load("another key"));
}

TEST(AnalysisCache, DamagedFilesOnDiskAreMisses)
{
    CacheFolder folder;
    AnalysisCache cache(folder.options());
    cache.store({mapOfBytes(8)}, {}, "key");
    cache.waitForPendingWork();
    const fs::path file = *cache.fileFor("key");
    const auto size = fs::file_size(file);
    // Three bytes less cut into the end of the pixel plane, while two bytes in all are not even
    // enough for the four-byte header length.
    fs::resize_file(file, size - 3);
    EXPECT_FALSE(cache.load("key"));
    fs::resize_file(file, 2);
    EXPECT_FALSE(cache.load("key"));
    // Another key's file under this key's name.
    fs::copy_file(*cache.fileFor("key"), *cache.fileFor("other"), fs::copy_options::overwrite_existing);
    // This store replaces the two-byte copy just placed under the other key's name, so the final
    // load also shows that a damaged file does not block a new write.
    cache.store({mapOfBytes(8)}, {}, "other");
    cache.waitForPendingWork();
    // The copied file is whole; it is a miss because the key in its header is not the one asked
    // for.
    fs::copy_file(*cache.fileFor("other"), file, fs::copy_options::overwrite_existing);
    EXPECT_FALSE(cache.load("key"));
    EXPECT_TRUE(cache.load("other"));
}

TEST(AnalysisCache, APipeInPlaceOfAFileIsAMissWithoutWaiting)
{
    CacheFolder folder;
    AnalysisCache cache(folder.options());
    fs::create_directories(folder.directory);
    // Starts false so that the test also fails if the callback never runs. Opening a pipe for
    // reading normally waits for a writer, so the load has to turn it away without opening it.
    bool missed = false;
    testing_support::makeFifo(*cache.fileFor("key"));
    EXPECT_FALSE(testing_support::watchFifo(*cache.fileFor("key"), [&] { missed = !cache.load("key"); }).opened);
    EXPECT_TRUE(missed);
}

// File names are bytes: two Latin-1 names that differ in one byte get distinct, stable keys, and
// each stores and finds its own analysis.
TEST(AnalysisCache, PhotosWithNamesThatAreNotUtf8AreCachedApart)
{
    CacheFolder folder;
    const fs::path cafe = folder.temp / "caf\xe9.jpg";
    const fs::path cafe2 = folder.temp / "caf\xe8.jpg";
    testing_support::writeText(cafe, "photo");
    testing_support::writeText(cafe2, "photo");
    const std::string key = canonicalAnalysisKey(fileIdentity(cafe), false, {});
    const std::string key2 = canonicalAnalysisKey(fileIdentity(cafe2), false, {});
    EXPECT_NE(key, key2);
    EXPECT_EQ(key, canonicalAnalysisKey(fileIdentity(cafe), false, {}));

    AnalysisCache cache(folder.options());
    cache.store({mapOfBytes(4)}, {1}, key);
    cache.store({mapOfBytes(4)}, {2}, key2);
    cache.waitForPendingWork();
    EXPECT_EQ(binFiles(folder.directory).size(), 2u);
    ASSERT_TRUE(cache.load(key));
    ASSERT_TRUE(cache.load(key2));
    EXPECT_EQ(cache.load(key)->values, std::vector<float>{1});
    EXPECT_EQ(cache.load(key2)->values, std::vector<float>{2});
}

TEST(AnalysisCache, TemporaryFilesOfInterruptedWritesAreRemovedWhenACacheStarts)
{
    CacheFolder folder;
    fs::create_directories(folder.directory);
    // A temporary name is a dot, the final name, another dot and six characters. The two files of
    // that form go; the finished file, a hidden file of another form and a name without the
    // leading dot stay.
    const std::string name = "0123456789abcdef0123456789abcdef.bin";
    for (const std::string& file : std::vector<std::string>{"." + name + ".a1B2c3", "." + name + ".Zz9yY8", name,
                                                             ".hidden-note", "other.bin.a1B2c3"})
        testing_support::writeText(folder.directory / file, "x");
    AnalysisCache cache(folder.options());
    cache.waitForPendingWork();
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder.directory))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".hidden-note", name, "other.bin.a1B2c3"}));
}

// A process that exits right after a store must not cut the write off: the file is whole and no
// temporary file is left. The child process stores a plane of a few megabytes and exits at once.
TEST(AnalysisCache, QueuedWritesFinishWhenTheProcessExits)
{
    CacheFolder folder;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* cache = new AnalysisCache(folder.options()); // lives until exit, as the shared one
        // The cache is never deleted, so its destructor cannot finish the write; this call has to
        // come before the exit.
        cache->finishWritesAtExit();
        cache->store({makeAnalysisMap(std::vector<Rgba>(1 << 20, Rgba{0.5f, 0.5f, 0.5f, 1}), 1024, 1024, false)},
                     {1}, "key");
        // std::exit runs the exit handlers but does not unwind the stack, so the child's copy of
        // `folder` is not destroyed and the files remain for the parent to check.
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_TRUE(fs::exists(folder.directory)) << "the write never started";
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder.directory))
        files.push_back(entry.path().filename().string());
    // Created only after the listing, because a starting cache removes temporary files and would
    // hide one left by the child.
    AnalysisCache reader(folder.options());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fs::path(files[0]), reader.fileFor("key")->filename());
    ASSERT_TRUE(reader.load("key"));
    EXPECT_EQ(reader.load("key")->maps[0]->pixels.width, 1024);
}

TEST(AnalysisCache, AMapThatIsNotAWholeFloatPlaneWritesNothing)
{
    CacheFolder folder;
    AnalysisCache cache(folder.options());
    cache.store({mapOfBytes(4)}, {1}, "key");
    cache.waitForPendingWork();
    const auto before = fs::file_size(*cache.fileFor("key"));
    // Only the second map is unfit. The first has 16 pixels instead of 4 and the value is 2
    // instead of 1, so a partial write would show in the size or the loaded values.
    AnalysisMap foreign = *mapOfBytes(4);
    foreign.pixels.layout = 0x2101;
    cache.store({mapOfBytes(16), foreign}, {2}, "key");
    cache.waitForPendingWork();
    EXPECT_EQ(fs::file_size(*cache.fileFor("key")), before);
    EXPECT_EQ(cache.load("key")->values, std::vector<float>{1});
}

TEST(AnalysisCache, TheFirstWriteDeletesOtherVersionFoldersAndReadsDoNot)
{
    CacheFolder folder;
    const fs::path old = folder.temp / "Analysis" / "0.9-Linux5";
    fs::create_directories(old);
    std::ofstream(old / "stale.bin") << "x";
    std::ofstream(folder.temp / "Analysis" / ".hidden") << "x";
    AnalysisCache cache(folder.options());
    EXPECT_FALSE(cache.load("key"));
    EXPECT_TRUE(fs::exists(old));
    EXPECT_FALSE(fs::exists(folder.directory)) << "reads never create the folder";
    // A record without maps or values still writes a file, so this counts as the first write and
    // clears both siblings of the current folder.
    cache.store({}, {}, "key");
    cache.waitForPendingWork();
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(fs::exists(folder.temp / "Analysis" / ".hidden"));
    EXPECT_EQ(binFiles(folder.directory).size(), 1u);
}

// The size of the file that a store of a 100-pixel map under a four-letter key writes.
std::uint64_t sampleFileSize(const CacheFolder& folder)
{
    // The probe's key is as long as key0 to key3 because the key is part of the file. Its file is
    // removed again, so the caller starts without it.
    AnalysisCache probe(folder.options());
    probe.store({mapOfBytes(100)}, {}, "keyP");
    probe.waitForPendingWork();
    const auto size = fs::file_size(*probe.fileFor("keyP"));
    fs::remove(*probe.fileFor("keyP"));
    return size;
}

TEST(AnalysisCache, PruningKeepsTheMostRecentlyUsedWithinTheBudget)
{
    // Above 3.5 files' worth of bytes the folder is pruned down to 2.5 files, oldest first.
    CacheFolder folder;
    const std::uint64_t size = sampleFileSize(folder);
    AnalysisCache cache(folder.options(size * 7 / 2, size * 5 / 2));
    for (int i = 0; i < 3; ++i) {
        cache.store({mapOfBytes(100)}, {}, "key" + std::to_string(i));
        cache.waitForPendingWork();
        // The ages become 1000, 900 and 800 seconds, so without the later load key0 would be the
        // first to go.
        setAge(*cache.fileFor("key" + std::to_string(i)), 1000 - i * 100);
    }
    // key0 is the oldest, but a load makes it the most recent.
    ASSERT_TRUE(cache.load("key0"));
    cache.waitForPendingWork();
    EXPECT_EQ(binFiles(folder.directory).size(), 3u);
    // The fourth file brings the total to 4 sizes, above 3.5. Removing key1 leaves 3, still above
    // 2.5, so key2 goes as well and 2 remain.
    cache.store({mapOfBytes(100)}, {}, "key3");
    cache.waitForPendingWork();
    EXPECT_LE(folderBytes(folder.directory), size * 5 / 2);
    EXPECT_TRUE(fs::exists(*cache.fileFor("key0")));
    EXPECT_FALSE(fs::exists(*cache.fileFor("key1")));
    EXPECT_FALSE(fs::exists(*cache.fileFor("key2")));
    EXPECT_TRUE(fs::exists(*cache.fileFor("key3")));
}

TEST(AnalysisCache, ATotalExactlyAtTheLimitDoesNotPrune)
{
    CacheFolder folder;
    const std::uint64_t size = sampleFileSize(folder);
    {
        AnalysisCache earlier(folder.options());
        earlier.store({mapOfBytes(100)}, {}, "key0");
        earlier.waitForPendingWork();
        setAge(*earlier.fileFor("key0"), 1000);
    }
    // A fresh cache learns the total on its first write: two files, exactly the limit.
    AnalysisCache cache(folder.options(2 * size, size + 16));
    cache.store({mapOfBytes(100)}, {}, "key1");
    cache.waitForPendingWork();
    EXPECT_EQ(binFiles(folder.directory).size(), 2u);
    cache.store({mapOfBytes(100)}, {0}, "key1"); // a value more: a byte above the limit
    cache.waitForPendingWork();
    EXPECT_FALSE(fs::exists(*cache.fileFor("key0")));
    EXPECT_TRUE(fs::exists(*cache.fileFor("key1")));
    EXPECT_LE(folderBytes(folder.directory), size + 16);
}

TEST(AnalysisCache, WithoutAFolderTheDiskTierIsOff)
{
    AnalysisCache cache({std::nullopt});
    cache.store({mapOfBytes(4)}, {}, "key");
    cache.waitForPendingWork();
    EXPECT_FALSE(cache.load("key"));
    EXPECT_FALSE(cache.fileFor("key"));
}

TEST(AnalysisCache, TheMemoryTierEvictsTheLeastRecentlyUsedBeyondItsCost)
{
    struct Value final : AnalysisEntry {
        int number = 0;
    };
    struct Other final : AnalysisEntry {};
    AnalysisCache::MemoryTier tier(100);
    auto value = [](int n) {
        auto v = std::make_shared<Value>();
        v->number = n;
        return v;
    };
    tier.setObject("a", value(1), 40);
    tier.setObject("b", value(2), 40);
    ASSERT_TRUE(tier.object("a")); // a becomes the most recent
    // 40 + 40 + 40 is 120, above the limit of 100, so one entry has to go. Looking up a made b the
    // least recently used, and dropping it leaves 80.
    tier.setObject("c", value(3), 40);
    EXPECT_FALSE(tier.object("b"));
    EXPECT_EQ(AnalysisEntry::as<Value>(tier.object("a"))->number, 1);
    EXPECT_EQ(tier.totalCost(), 80u);
    tier.setObject("huge", value(4), 101);
    EXPECT_FALSE(tier.object("huge"));
    tier.setObject("o", std::make_shared<Other>(), 1);
    EXPECT_FALSE(AnalysisEntry::as<Value>(tier.object("o"))) << "another type is a miss";
    tier.removeAllObjects();
    EXPECT_EQ(tier.totalCost(), 0u);
}

TEST(AnalysisCacheFolder, VersionFolderNamesFilterTheSystemVersion)
{
    EXPECT_EQ(filteredSystemVersion("Linux 6.1.0-18-amd64 (#1 SMP Debian 6.1.76-1)"), "Linux6.1.018amd641SMPDebian6.1.761");
    EXPECT_EQ(analysisVersionFolderName(std::string("3"), "ignored", "Version 14.2 (Build 23C64)"),
              "3-Version14.2Build23C64");
    // Without a version the second argument takes its place. A slash in the version becomes an
    // underscore, so the result stays a single folder name.
    EXPECT_EQ(analysisVersionFolderName(std::nullopt, "1234-5678", "x"), "1234-5678-x");
    EXPECT_EQ(analysisVersionFolderName(std::string("a/b"), "", ""), "a_b-");
    EXPECT_EQ(buildStamp("/no/such/executable"), "0-0");
    TempFolder temp;
    std::ofstream(temp / "exe") << "12345";
    EXPECT_TRUE(buildStamp(temp / "exe").starts_with("5-"));
}

} // namespace
} // namespace pipeline
