#pragma once

#include "core/Adjustments.h"
#include "core/Cancellation.h"
#include "core/Date.h"
#include "core/Photo.h"
#include "library/FavoritesFile.h"
#include "library/grid/ListingNameOrder.h"
#include "library/loading/FolderAvailability.h"
#include "library/metadata/MetadataCache.h"
#include "platform/VolumeIdentity.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class SerialQueue;
}

namespace library {

using RevisionMap = PathMap<std::int64_t>;

/// What this library last read or wrote of each sidecar folder's files, so that a write can
/// tell a file changed elsewhere since. Owned by the sidecar queue: read and changed only there.
struct SidecarLedger {
    /// Per photo, the edit file's date, or nothing when there was no file (or it had no date).
    PathMap<std::optional<core::Date>> editFiles;
    /// Folders whose edit files were all read: a photo there without an entry had no file.
    PathSet readFolders;
    /// Per folder, the favourites file's content.
    PathMap<PhotoSet> favorites;

    /// What the photo's edit file held when last read or written; nothing when not known.
    std::optional<std::optional<core::Date>> knownEditFile(const std::filesystem::path& photo) const;
    /// A folder's edit files as just read.
    void readFolder(const std::filesystem::path& folder, const core::Sidecar::FolderEdits& edits);
};

/// What the background phases of a folder load use besides their copies: immutable, shared.
struct LoadServices {
    std::shared_ptr<platform::SerialQueue> io; ///< the sidecar queue, where edit files are read
    std::shared_ptr<SidecarLedger> ledger = std::make_shared<SidecarLedger>(); ///< the sidecar queue's own
    core::Sidecar sidecar;
    FavoritesFile favoritesFile;
    std::filesystem::path metadataCacheFolder;
    /// The mount table now, with a folder's remembered device filled in by the caller.
    std::function<FolderExpectation(std::optional<dev_t>)> expectation;
    /// Which file system a folder lies on; null tells nothing (as for a tmpfs).
    std::function<std::optional<platform::VolumeIdentity>(const std::filesystem::path&)> volumeOf;

    std::optional<platform::VolumeIdentity> volumeAt(const std::filesystem::path& folder) const
    {
        return volumeOf ? volumeOf(folder) : std::nullopt;
    }
};

/// What the first phase of a load starts from: copies taken on the main thread.
struct FolderLoadRequest {
    std::filesystem::path folder;
    std::shared_ptr<core::Cancellation> cancellation;
    RevisionMap editRevisions;
    std::int64_t favoriteRevisionAtStart = 0;
    std::optional<dev_t> expectedDevice;
};

/// A folder's photos in listing order, shared by the store and the load's second phase; never
/// changed once made.
using FolderPhotos = std::shared_ptr<const std::vector<core::Photo>>;

/// What the first phase hands to the main thread, which takes it over.
struct FolderLoadResult {
    std::filesystem::path folder;
    std::shared_ptr<core::Cancellation> cancellation;
    FolderPhotos photos;                            ///< null: the folder could not be listed
    std::optional<dev_t> device;                    ///< where it was listed
    std::optional<platform::VolumeIdentity> volume; ///< which file system it was listed on
    std::optional<core::Sidecar::FolderEdits> sidecars;
    std::optional<PhotoSet> folderFavorites;
    std::optional<std::string> folderError;
    RevisionMap editRevisions;
    std::int64_t favoriteRevisionAtStart = 0;
    MetaByPhoto cachedMeta;
    /// The photos' name order, made beside the listing; null when not made.
    std::shared_ptr<const ListingNameOrder> nameOrder;
};

/// What the second phase starts from: its own, or shared and unchanging. It finds the cached
/// records in the decoded cache file rather than in `FolderLoadResult::cachedMeta`, which the
/// main thread takes over.
struct MetadataPhaseInput {
    std::filesystem::path folder;
    std::shared_ptr<core::Cancellation> cancellation;
    FolderPhotos photos;
    std::shared_ptr<const MetadataCacheEntries> cacheEntries;
    std::vector<core::Photo> toRead; ///< photos the cache held no valid record for
};

/// Both halves of a first phase's outcome.
struct FirstPhase {
    FolderLoadResult merge;
    MetadataPhaseInput metadata;
};

/// What the second phase hands to the main thread.
struct FolderMetadataResult {
    std::filesystem::path folder;
    std::shared_ptr<core::Cancellation> cancellation;
    /// The records read from their files in this phase; the cached ones reached the store with
    /// the first merge and are not handed over again.
    MetaByPhoto records;
    PathMap<std::string> searchTexts;
};

/// The first phase: lists the folder, reads its edit files and favourites on the sidecar queue
/// (waiting for it, so that the read sits between the writes in order), and splits the photos by
/// the metadata cache. Nothing when the load was cancelled at one of its checks.
std::optional<FirstPhase> runFirstPhase(const FolderLoadRequest& request, const LoadServices& services);

/// The second phase: reads the metadata the cache lacked (rewriting the cache file) and builds
/// the search texts from every record of the folder. A cancelled load gives an empty search
/// map; the merge drops it anyway.
FolderMetadataResult runSecondPhase(const MetadataPhaseInput& input, const LoadServices& services);

/// A photo's record, or null when it has none.
using RecordLookup = std::function<const core::PhotoMeta*(const core::Photo&)>;

/// The search texts of `photos`, keyed by path; empty when the load is cancelled midway (a
/// partial map is never returned).
PathMap<std::string> buildSearchTexts(const std::vector<core::Photo>& photos, const RecordLookup& recordOf,
                                      const std::shared_ptr<core::Cancellation>& cancellation);

} // namespace library
