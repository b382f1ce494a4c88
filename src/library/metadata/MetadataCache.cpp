#include "library/metadata/MetadataCache.h"

#include "core/Digest.h"
#include "core/settings/AtomicWrite.h"
#include "core/settings/RunMode.h"
#include "library/detail/LibraryLog.h"
#include "library/metadata/MetadataReadGate.h"
#include "library/metadata/PhotoMetaReader.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <fstream>
#include <optional>
#include <sstream>

namespace library {

namespace {

std::string folderPathText(const std::filesystem::path& folder)
{
    std::string text = folder.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    if (stream.bad())
        return std::nullopt;
    return std::move(bytes).str();
}

/// The decoded file, or nothing when any part of it does not decode.
std::optional<std::map<std::string, core::PhotoMeta>> decodeCache(const std::string& bytes)
{
    const nlohmann::json json = nlohmann::json::parse(bytes, nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    std::map<std::string, core::PhotoMeta> entries;
    for (const auto& [name, value] : json.items()) {
        auto record = core::photoMetaFromJson(value);
        if (!record)
            return std::nullopt;
        entries.emplace(name, std::move(*record));
    }
    return entries;
}

// JSON holds only UTF-8 keys; a photo named otherwise (old cards) is simply read at every load.
bool isUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8().toStdString() == text;
}

using core::isCancelled;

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
/// ties up the render arena's workers.
tbb::task_arena& metadataArena()
{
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

MetadataCacheEntries readMetadataCacheEntries(const std::filesystem::path& cacheFolder,
                                              const std::filesystem::path& folder)
{
    const auto bytes = readWholeFile(metadataCacheFile(cacheFolder, folder));
    if (!bytes)
        return {};
    return decodeCache(*bytes).value_or(MetadataCacheEntries{});
}

CachedMetadata splitByCache(const MetadataCacheEntries& entries, const std::vector<core::Photo>& photos)
{
    CachedMetadata result;
    for (const core::Photo& photo : photos) {
        const auto entry = entries.find(photo.url.filename().string());
        if (entry != entries.end() && isCachedRecordValid(entry->second, photo))
            result.valid.emplace(photo.url, entry->second);
        else
            result.toRead.push_back(photo);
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
        qCDebug(lcLibrary, "metadata cache of %s not written: %s", folder.c_str(), written.error().c_str());
    return records;
}

} // namespace library
