#include "library/metadata/MetadataCache.h"

#include "core/Digest.h"
#include "core/settings/AtomicWrite.h"
#include "core/settings/RunMode.h"
#include "library/detail/LibraryLog.h"
#include "library/metadata/MetadataReadGate.h"
#include "library/metadata/PhotoMetaReader.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <optional>
#include <string_view>

namespace library {

namespace {

std::string folderPathText(const std::filesystem::path& folder)
{
    std::string text = folder.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

/// The last path component of a photo's path: its file name, without building a path.
std::string_view fileNameOf(const std::filesystem::path& photo)
{
    const std::string_view text = photo.native();
    const std::size_t slash = text.rfind('/');
    return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

// JSON holds only UTF-8 keys; a photo named otherwise (old cards) is simply read at every load.
bool isUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8().toStdString() == text;
}

using core::isCancelled;

/// Enough photos that a task's work outweighs handing the task out.
constexpr std::size_t kPhotosPerTask = 1024;

/// One read: waits for a permit, then reads unless the load was cancelled meanwhile.
std::optional<core::PhotoMeta> readThroughGate(const core::Photo& photo,
                                               const std::shared_ptr<core::Cancellation>& cancellation)
{
    if (isCancelled(cancellation))
        return std::nullopt;
    MetadataReadPermit permit(MetadataReadGate::shared());
    if (isCancelled(cancellation))
        return std::nullopt;
    return readPhotoMeta(photo);
}

/// The arena of metadata reads: as many threads as permits, so that waiting on the gate never
/// ties up the render arena's workers. Reads wait on the drive more than they compute, so oneTBB
/// may keep that many workers even where it would keep fewer for the cores (none on one core).
tbb::task_arena& metadataArena()
{
    // Leaked: the limit holds until the process ends.
    [[maybe_unused]] static const auto* workers = new tbb::global_control(
        tbb::global_control::max_allowed_parallelism,
        std::max<std::size_t>(static_cast<std::size_t>(tbb::info::default_concurrency()),
                              MetadataReadGate::kPermits + 1));
    static tbb::task_arena arena(MetadataReadGate::kPermits, 0);
    return arena;
}

} // namespace

const std::filesystem::path& defaultMetadataCacheFolder()
{
    static const std::filesystem::path folder = [] {
        const auto& sandbox = core::sandboxRoot();
        const std::filesystem::path base = sandbox ? *sandbox : core::userCachesFolder();
        std::filesystem::path path = base / "Vellomarine" / "Metadata";
        std::error_code ignored;
        std::filesystem::create_directories(path, ignored);
        return path;
    }();
    return folder;
}

std::filesystem::path metadataCacheFile(const std::filesystem::path& cacheFolder, const std::filesystem::path& folder)
{
    return cacheFolder / (core::md5Hex(folderPathText(folder)) + ".json");
}

bool isCachedRecordValid(const core::PhotoMeta& record, const core::Photo& photo)
{
    return record.schemaVersion == core::PhotoMeta::kSchemaVersion && record.size == photo.fileSize
           && record.mtime == photo.modified.secondsSince1970;
}

MetadataCacheEntries::MetadataCacheEntries(std::vector<MetadataCacheEntry> entries)
    : m_entries(std::move(entries))
{
    const auto byName = [](const MetadataCacheEntry& a, const MetadataCacheEntry& b) { return a.name < b.name; };
    // Files this program writes list their names in order already; moving 50 000 records
    // through a sort regardless cost the first grid a tenth of a second.
    if (!std::is_sorted(m_entries.begin(), m_entries.end(), byName))
        std::stable_sort(m_entries.begin(), m_entries.end(), byName);
    // Keeps the last of each run of equal names.
    const auto last = std::unique(m_entries.rbegin(), m_entries.rend(),
                                  [](const MetadataCacheEntry& a, const MetadataCacheEntry& b) { return a.name == b.name; });
    m_entries.erase(m_entries.begin(), last.base());
}

const core::PhotoMeta* MetadataCacheEntries::find(std::string_view name) const
{
    const auto found = std::lower_bound(m_entries.begin(), m_entries.end(), name,
                                        [](const MetadataCacheEntry& entry, std::string_view key) { return entry.name < key; });
    return found != m_entries.end() && found->name == name ? &found->record : nullptr;
}

MetadataCacheEntries readMetadataCacheEntries(const std::filesystem::path& cacheFolder,
                                              const std::filesystem::path& folder)
{
    auto entries = decodeMetadataCacheFile(metadataCacheFile(cacheFolder, folder));
    if (!entries)
        return {};
    return MetadataCacheEntries(std::move(*entries));
}

const core::PhotoMeta* validCachedRecord(const MetadataCacheEntries& entries, const core::Photo& photo)
{
    const core::PhotoMeta* record = entries.find(fileNameOf(photo.url));
    return record != nullptr && isCachedRecordValid(*record, photo) ? record : nullptr;
}

CachedMetadata splitByCache(const MetadataCacheEntries& entries, const std::vector<core::Photo>& photos)
{
    // Lookups, the sort by path and the copies of the records run on all cores; only the
    // splicing of the finished nodes into one map, in key order, is left to one thread.
    std::vector<const core::PhotoMeta*> found(photos.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, photos.size(), kPhotosPerTask),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                          for (std::size_t i = range.begin(); i != range.end(); ++i)
                              found[i] = validCachedRecord(entries, photos[i]);
                      });
    CachedMetadata result;
    std::vector<std::pair<const core::Photo*, const core::PhotoMeta*>> valid;
    valid.reserve(photos.size());
    for (std::size_t i = 0; i < photos.size(); ++i) {
        if (found[i] != nullptr)
            valid.emplace_back(&photos[i], found[i]);
        else
            result.toRead.push_back(photos[i]);
    }
    tbb::parallel_sort(valid.begin(), valid.end(), [](const auto& a, const auto& b) {
        return a.first->url.native() < b.first->url.native();
    });
    // Each piece of the sorted records becomes a map of its own; in key order each node then
    // goes in at the end of the whole map: no search down the tree, no copy.
    const std::size_t pieces = (valid.size() + kPhotosPerTask - 1) / kPhotosPerTask;
    std::vector<MetaByPhoto> maps(pieces);
    tbb::parallel_for(std::size_t{0}, pieces, [&](std::size_t piece) {
        const std::size_t end = std::min(valid.size(), (piece + 1) * kPhotosPerTask);
        for (std::size_t i = piece * kPhotosPerTask; i < end; ++i)
            maps[piece].emplace_hint(maps[piece].end(), valid[i].first->url, *valid[i].second);
    });
    for (MetaByPhoto& map : maps) {
        while (!map.empty())
            result.valid.insert(result.valid.end(), map.extract(map.begin()));
    }
    return result;
}

CachedMetadata readMetadataCache(const std::filesystem::path& cacheFolder, const std::filesystem::path& folder,
                                 const std::vector<core::Photo>& photos)
{
    return splitByCache(readMetadataCacheEntries(cacheFolder, folder), photos);
}

std::map<std::string, core::PhotoMeta> metadataCacheEntries(const MetaByPhoto& records)
{
    std::map<std::string, core::PhotoMeta> entries;
    for (const auto& [url, record] : records)
        entries.emplace(url.filename().string(), record);
    return entries;
}

MetaByPhoto readMissingMetadataFiles(const std::filesystem::path& cacheFolder, const std::filesystem::path& folder,
                                     MetaByPhoto cached, const std::vector<core::Photo>& toRead,
                                     const std::shared_ptr<core::Cancellation>& cancellation)
{
    if (isCancelled(cancellation))
        return cached;

    // Each task writes only its own slot, so the outcomes need no lock.
    std::vector<std::optional<core::PhotoMeta>> outcomes(toRead.size());
    metadataArena().execute([&] {
        tbb::parallel_for(std::size_t{0}, toRead.size(), [&](std::size_t index) {
            outcomes[index] = readThroughGate(toRead[index], cancellation);
        });
    });
    if (isCancelled(cancellation))
        return cached;

    MetaByPhoto records = std::move(cached);
    for (std::size_t index = 0; index < toRead.size(); ++index) {
        if (outcomes[index])
            records.insert_or_assign(toRead[index].url, std::move(*outcomes[index]));
    }

    nlohmann::json json = nlohmann::json::object();
    for (const auto& [name, record] : metadataCacheEntries(records)) {
        if (isUtf8(name))
            json[name] = core::toJson(record);
    }
    if (isCancelled(cancellation))
        return records;
    if (auto written = core::writeFileAtomically(metadataCacheFile(cacheFolder, folder), json.dump()); !written)
        qCDebug(lcLibrary, "metadata cache of %s not written: %s", folder.c_str(), written.error().text.c_str());
    return records;
}

} // namespace library
