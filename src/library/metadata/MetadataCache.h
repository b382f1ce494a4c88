#pragma once

#include "core/Cancellation.h"
#include "core/Photo.h"
#include "core/PhotoMeta.h"
#include "library/PathKeys.h"
#include "library/metadata/MetadataCacheDecoding.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace library {

// One JSON file per photo folder holds the capture records of its photos, keyed by file name, so
// that a photo file is read again only when it is new or changed. A pure accelerator: losing the
// file costs one full read of the folder and nothing else. No error leaves these functions.

using MetaByPhoto = PathMap<core::PhotoMeta>;

/// "Vellomarine/Metadata" under the sandbox root in a sandbox run, else under the user's caches
/// folder; chosen and created (with its parents) once per process. A failure to create it is
/// ignored: writes then fail quietly and every load reads all files.
const std::filesystem::path& defaultMetadataCacheFolder();

/// The cache file of `folder` inside `cacheFolder`: the lower-case hex MD5 of the folder's path
/// (UTF-8 bytes, no trailing separator) with ".json" appended.
std::filesystem::path metadataCacheFile(const std::filesystem::path& cacheFolder, const std::filesystem::path& folder);

/// Whether a cached record still describes `photo`: current schema, same size, and the same
/// modification time to the exact double.
bool isCachedRecordValid(const core::PhotoMeta& record, const core::Photo& photo);


struct CachedMetadata {
    MetaByPhoto valid;                 ///< valid records, keyed by photo path
    std::vector<core::Photo> toRead;   ///< the photos without one, in the order given
};

/// The records of one cache file by file name, for looking photos up by their name alone.
class MetadataCacheEntries {
public:
    MetadataCacheEntries() = default;
    /// Of entries with equal names the last counts, as in a JSON object.
    explicit MetadataCacheEntries(std::vector<MetadataCacheEntry> entries);

    /// The record stored under the file name `name`, or null.
    const core::PhotoMeta* find(std::string_view name) const;
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

private:
    std::vector<MetadataCacheEntry> m_entries; // sorted by name, names unique
};

/// The records of the folder's cache file; empty when the file is missing, unreadable or
/// undecodable (one bad record is enough).
MetadataCacheEntries readMetadataCacheEntries(const std::filesystem::path& cacheFolder,
                                              const std::filesystem::path& folder);

/// The record `entries` holds for `photo` under its file name when it is valid for the photo
/// (`isCachedRecordValid`), else null.
const core::PhotoMeta* validCachedRecord(const MetadataCacheEntries& entries, const core::Photo& photo);

/// Splits `photos` by whether `entries` holds a valid record under their file names. A photo is
/// looked up by its name alone and its record keyed by its path once, in path order.
CachedMetadata splitByCache(const MetadataCacheEntries& entries, const std::vector<core::Photo>& photos);

/// Splits `photos` into those with a valid record in the folder's cache file and those to read.
/// A missing, unreadable or undecodable file (one bad record is enough) holds nothing.
CachedMetadata readMetadataCache(const std::filesystem::path& cacheFolder, const std::filesystem::path& folder,
                                 const std::vector<core::Photo>& photos);

/// Reads the records of `toRead` in parallel through the process's metadata read gate, adds
/// them to `cached`, rewrites the folder's cache file atomically and returns every record of
/// the folder. A cancelled load (checked before, after the reads and before the write) returns
/// `cached` unchanged and writes nothing. Photos whose file yields no record get no entry.
MetaByPhoto readMissingMetadataFiles(const std::filesystem::path& cacheFolder, const std::filesystem::path& folder,
                                     MetaByPhoto cached, const std::vector<core::Photo>& toRead,
                                     const std::shared_ptr<core::Cancellation>& cancellation);

/// The records keyed by file name, ready for the cache file; of two paths with one file name
/// the first in path order keeps the key.
std::map<std::string, core::PhotoMeta> metadataCacheEntries(const MetaByPhoto& records);

} // namespace library
