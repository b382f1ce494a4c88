#include "pipeline/analysis/AnalysisCache.h"

#include "core/Digest.h"
#include "core/settings/AtomicWrite.h"
#include "pipeline/analysis/AnalysisCacheFolder.h"
#include "pipeline/io/FileBytes.h"
#include "platform/SerialQueue.h"

#include <algorithm>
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

} // namespace

AnalysisCache& AnalysisCache::shared()
{
    // Leaked on purpose: writes still queued at exit are dropped rather than run during static
    // destruction; every file is replaced atomically, so none is left half-written.
    static AnalysisCache* const cache = new AnalysisCache(Options{defaultAnalysisDirectory()});
    return *cache;
}

AnalysisCache::AnalysisCache(Options options)
    : m_options(std::move(options))
    , m_memory(m_options.memoryCostLimit)
    , m_queue(platform::SerialQueue::make("Vellomarine.AnalysisCache", platform::QualityOfService::utility))
{
}

AnalysisCache::~AnalysisCache() = default;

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
    m_queue->async([this, record = AnalysisRecord{maps, std::move(values)}, key = std::move(key)] {
        write(key, record);
    });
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
    m_queue->sync([] {});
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
