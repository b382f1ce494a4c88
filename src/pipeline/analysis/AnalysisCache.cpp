#include "pipeline/analysis/AnalysisCache.h"

#include "core/Digest.h"
#include "core/settings/AtomicWrite.h"
#include "pipeline/analysis/AnalysisCacheFolder.h"
#include "pipeline/io/FileBytes.h"
#include "platform/SerialQueue.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <system_error>

namespace pipeline {
namespace fs = std::filesystem;

namespace {

std::uint64_t sizeOrZero(const fs::path& file)
{
    std::error_code error;
    const auto size = fs::file_size(file, error);
    return error ? 0 : size;
}

// The name the atomic write gives its temporary file: "." + the file's name + "." + six
// characters (see writeFileAtomically).
bool isInterruptedWrite(const std::string& name)
{
    constexpr std::string_view kMiddle = ".bin.";
    constexpr std::size_t kSuffix = 6;
    if (name.size() < 1 + kMiddle.size() + kSuffix || name.front() != '.')
        return false;
    return std::string_view(name).substr(name.size() - kSuffix - kMiddle.size(), kMiddle.size()) == kMiddle;
}

// The caches whose writes finish at exit. Leaked: exit handlers and static destructors of any
// order may still reach it.
struct ExitRegistry {
    std::mutex mutex; // guards caches
    std::vector<AnalysisCache*> caches;
};

ExitRegistry& exitRegistry()
{
    static ExitRegistry* const registry = new ExitRegistry;
    return *registry;
}

} // namespace

AnalysisCache& AnalysisCache::shared()
{
    // Leaked on purpose: nothing is destroyed during static destruction; queued writes finish at
    // exit instead.
    static AnalysisCache* const cache = [] {
        auto* made = new AnalysisCache(Options{defaultAnalysisDirectory()});
        made->finishWritesAtExit();
        return made;
    }();
    return *cache;
}

AnalysisCache::AnalysisCache(Options options)
    : m_options(std::move(options))
    , m_memory(m_options.memoryCostLimit)
    , m_queue(platform::SerialQueue::make("Vellomarine.AnalysisCache", platform::QualityOfService::utility))
{
    if (m_options.directory)
        m_queue->async([this] { removeInterruptedWrites(); });
}

AnalysisCache::~AnalysisCache()
{
    std::lock_guard lock(exitRegistry().mutex);
    std::erase(exitRegistry().caches, this);
}

void AnalysisCache::finishWritesAtExit()
{
    static const bool registered = std::atexit(&AnalysisCache::finishRegisteredWrites) == 0;
    (void)registered;
    std::lock_guard lock(exitRegistry().mutex);
    if (std::find(exitRegistry().caches.begin(), exitRegistry().caches.end(), this) == exitRegistry().caches.end())
        exitRegistry().caches.push_back(this);
}

std::optional<fs::path> AnalysisCache::fileFor(std::string_view key) const
{
    if (!m_options.directory)
        return std::nullopt;
    return *m_options.directory / (core::md5Hex(key) + ".bin");
}

void AnalysisCache::store(const std::vector<std::optional<AnalysisMap>>& maps, std::vector<float> values,
                          std::string key)
{
    if (!m_options.directory)
        return;
    // The planes are immutable and shared: handing the maps over copies no pixels.
    auto work = [this, record = AnalysisRecord{maps, std::move(values)}, key = std::move(key)] { write(key, record); };
    // Queued under the lock, so that every write either comes before the exit's wait or not at all.
    std::lock_guard lock(m_endMutex);
    if (!m_diskTierEnded)
        m_queue->async(std::move(work));
}

std::optional<AnalysisRecord> AnalysisCache::load(const std::string& key)
{
    const auto file = fileFor(key);
    if (!file)
        return std::nullopt;
    // One read of the whole file (a hit is a few megabytes of planes), of a regular file only:
    // anything else at that name is a miss, never a wait.
    const auto bytes = io::readWholeFile(*file);
    if (!bytes)
        return std::nullopt;
    auto record = decodeAnalysisFile({reinterpret_cast<const char*>(bytes->data()), bytes->size()}, key);
    if (record)
        m_queue->async([file = *file] { touch(file); });
    return record;
}

void AnalysisCache::waitForPendingWork()
{
    if (m_queue->isCurrent())
        return;
    m_queue->sync([] {});
}

void AnalysisCache::finishRegisteredWrites()
{
    std::vector<AnalysisCache*> caches;
    {
        std::lock_guard lock(exitRegistry().mutex);
        caches.swap(exitRegistry().caches);
    }
    for (AnalysisCache* cache : caches)
        cache->endDiskTier();
}

void AnalysisCache::endDiskTier()
{
    {
        std::lock_guard lock(m_endMutex);
        m_diskTierEnded = true;
    }
    waitForPendingWork();
}

// A process that ended mid-write left a temporary file; none of ours is being written while the
// queue runs this. (Another process on the same folder may lose one write to it: that write is
// then skipped, as any failed write is.)
void AnalysisCache::removeInterruptedWrites()
{
    m_queue->assertOnQueue();
    std::error_code error;
    std::vector<fs::path> leftovers;
    for (fs::directory_iterator it(*m_options.directory, error), end; !error && it != end; it.increment(error)) {
        if (isInterruptedWrite(it->path().filename().string()))
            leftovers.push_back(it->path());
    }
    for (const fs::path& leftover : leftovers) {
        std::error_code ignored;
        fs::remove(leftover, ignored);
    }
}

void AnalysisCache::write(const std::string& key, const AnalysisRecord& record)
{
    m_queue->assertOnQueue();
    const auto bytes = encodeAnalysisFile(key, record);
    if (!bytes)
        return;
    std::error_code ignored;
    fs::create_directories(*m_options.directory, ignored);
    if (!m_diskTotalKnown) {
        m_diskTotal = scanDirectory();
        m_diskTotalKnown = true;
    }
    const fs::path file = *fileFor(key);
    const std::uint64_t oldSize = sizeOrZero(file);
    if (!core::writeFileAtomically(file, *bytes))
        return;
    // The total can read low after a prune that could not delete a file; never let it wrap.
    m_diskTotal = m_diskTotal + bytes->size() - std::min(oldSize, m_diskTotal + bytes->size());
    if (m_diskTotal > m_options.pruneAboveBytes)
        m_diskTotal = prune();
}

std::uint64_t AnalysisCache::scanDirectory()
{
    m_queue->assertOnQueue();
    const fs::path& folder = *m_options.directory;
    std::error_code error;
    std::vector<fs::path> others;
    for (fs::directory_iterator it(folder.parent_path(), error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename() != folder.filename())
            others.push_back(it->path());
    }
    for (const fs::path& other : others) {
        std::error_code ignored;
        fs::remove_all(other, ignored);
    }
    std::uint64_t total = 0;
    for (const FileListing& entry : listing())
        total += entry.size;
    return total;
}

std::uint64_t AnalysisCache::prune()
{
    m_queue->assertOnQueue();
    std::vector<FileListing> entries = listing();
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FileListing& a, const FileListing& b) { return a.modified < b.modified; });
    std::uint64_t total = 0;
    for (const FileListing& entry : entries)
        total += entry.size;
    for (auto oldest = entries.begin(); total > m_options.pruneToBytes && oldest != entries.end(); ++oldest) {
        std::error_code ignored;
        fs::remove(oldest->file, ignored);
        total -= oldest->size; // also when the deletion failed
    }
    return total;
}

void AnalysisCache::touch(const fs::path& file)
{
    std::error_code ignored; // the file may have been pruned in between
    fs::last_write_time(file, fs::file_time_type::clock::now(), ignored);
}

std::vector<AnalysisCache::FileListing> AnalysisCache::listing() const
{
    std::vector<FileListing> entries;
    std::error_code error;
    for (fs::directory_iterator it(*m_options.directory, error), end; !error && it != end; it.increment(error)) {
        std::error_code entryError;
        FileListing entry{it->path()};
        entry.size = sizeOrZero(it->path());
        const auto modified = fs::last_write_time(it->path(), entryError);
        if (!entryError)
            entry.modified = modified;
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace pipeline
