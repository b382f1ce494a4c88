#pragma once

#include "pipeline/analysis/AnalysisFile.h"
#include "pipeline/analysis/AnalysisMap.h"
#include "pipeline/analysis/CostLimitedCache.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class SerialQueue;
}

namespace pipeline {

/// A value the memory tier holds: the caller's analysis snapshot. Callers derive their
/// snapshot type from it and treat an entry of another type as a miss (`as`).
class AnalysisEntry {
public:
    virtual ~AnalysisEntry() = default;

    template <class Snapshot>
    static std::shared_ptr<const Snapshot> as(const std::shared_ptr<const AnalysisEntry>& entry)
    {
        return std::dynamic_pointer_cast<const Snapshot>(entry);
    }
};

/// Finished tone analyses, kept so that the same photo and edit are analysed once: a memory tier
/// of ready snapshots (192 MiB of map rows, least recently used first) and a disk tier of one
/// ".bin" file per analysis key (see AnalysisFile.h) in a folder private to this build and system.
/// The callers build the keys and decide what an entry holds; nothing here interprets it.
///
/// The disk tier is trimmed oldest first: a write that takes the folder above `pruneAboveBytes`
/// (1 GiB) deletes the least recently used files (a load refreshes a file's date) until at most
/// `pruneToBytes` (768 MiB) remain. The first write of a process deletes every sibling folder
/// (other builds, other systems) and learns the folder's total; later writes keep it running.
///
/// Interrupted writes: files are replaced through hidden temporary files (".<name>.bin.XXXXXX"),
/// which a process that ends mid-write leaves behind. A new cache removes such leftovers from its
/// folder (on its queue, without creating the folder), and the shared cache finishes its queued
/// writes when the process exits (`finishWritesAtExit`).
///
/// Thread safety: `memory()`, `store` and `load` may be called from any thread. `load` reads on
/// the caller's thread; every change of the disk (writes, deletions, date updates) and the running
/// total belong to the serial queue "Vellomarine.AnalysisCache" (utility), so they never overlap,
/// and a reader sees a whole old or a whole new file. No operation reports an error: a damaged or
/// foreign file is a miss, a write that fails is skipped. Without a directory the disk tier is off.
class AnalysisCache {
public:
    static constexpr std::size_t kMemoryCostLimit = 192u << 20;
    static constexpr std::uint64_t kPruneAboveBytes = 1ull << 30;
    static constexpr std::uint64_t kPruneToBytes = 768ull << 20;

    struct Options {
        /// The version folder; its parent holds the folders of other versions. None: no disk tier.
        std::optional<std::filesystem::path> directory;
        std::size_t memoryCostLimit = kMemoryCostLimit;
        std::uint64_t pruneAboveBytes = kPruneAboveBytes;
        std::uint64_t pruneToBytes = kPruneToBytes;
    };

    /// The process's cache over `defaultAnalysisDirectory()`, made on first use; never destroyed,
    /// and registered with `finishWritesAtExit`.
    static AnalysisCache& shared();

    /// Queues the removal of temporary files that interrupted writes left in the folder.
    explicit AnalysisCache(Options options);
    /// Lets queued writes finish. Not to be called on the cache's own queue.
    ~AnalysisCache();
    AnalysisCache(const AnalysisCache&) = delete;
    AnalysisCache& operator=(const AnalysisCache&) = delete;

    using MemoryTier = CostLimitedCache<std::shared_ptr<const AnalysisEntry>>;
    MemoryTier& memory() { return m_memory; }

    /// Queues the disk write of `maps` and `values` under `key` and returns at once. The maps'
    /// pixels are immutable and shared, so the caller may drop its maps. A map that is not a whole
    /// float plane of ours makes the whole store write nothing.
    void store(const std::vector<std::optional<AnalysisMap>>& maps, std::vector<float> values, std::string key);

    /// The record stored under `key`, read now on the calling thread, or nothing. A hit refreshes
    /// the file's date (later, on the queue), moving it to the back of the prune order.
    std::optional<AnalysisRecord> load(const std::string& key);

    /// The file of `key` (lower-case MD5 hex of the key + ".bin"), or nothing without a directory.
    std::optional<std::filesystem::path> fileFor(std::string_view key) const;
    const std::optional<std::filesystem::path>& directory() const { return m_options.directory; }

    /// Waits until the disk work queued so far has run, so that no write is cut short: the app
    /// may call it as it quits. Harmless to repeat; does nothing on the cache's own queue.
    void waitForPendingWork();

    /// Has the process's exit (`std::exit`, or a return from `main`) end this cache's disk tier
    /// and wait for its queued writes, so that none is cut off half-written. For a cache that
    /// lives until the process ends (a leaked one); a destroyed cache is forgotten. Stores that
    /// arrive once the disk tier has ended (from later exit handlers) write nothing.
    void finishWritesAtExit();

private:
    struct FileListing {
        std::filesystem::path file;
        std::uint64_t size = 0;
        std::filesystem::file_time_type modified = std::filesystem::file_time_type::min();
    };

    static void finishRegisteredWrites();
    void endDiskTier();
    void removeInterruptedWrites();
    void write(const std::string& key, const AnalysisRecord& record);
    std::uint64_t scanDirectory();
    std::uint64_t prune();
    static void touch(const std::filesystem::path& file);
    std::vector<FileListing> listing() const;

    const Options m_options;
    MemoryTier m_memory;
    std::mutex m_endMutex; // guards m_diskTierEnded, held while a store queues its write
    bool m_diskTierEnded = false;
    // Owned by m_queue: the running byte total of the version folder and whether it is known.
    std::uint64_t m_diskTotal = 0;
    bool m_diskTotalKnown = false;
    // Last, so that it goes first: its destruction runs the queued work, which uses the above.
    std::shared_ptr<platform::SerialQueue> m_queue;
};

} // namespace pipeline
