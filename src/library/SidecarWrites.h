#pragma once

#include "core/Adjustments.h"
#include "core/Date.h"
#include "core/Sidecar.h"
#include "library/FavoritesFile.h"
#include "library/loading/FolderLoad.h"

#include <expected>
#include <filesystem>
#include <map>

namespace library {

/// The device each folder's last good listing saw; copied to the sidecar queue with each batch.
using FolderDevices = PathMap<dev_t>;
/// The file system each folder's last good listing saw, where it could be told; copied to the
/// sidecar queue with each batch. Unlike the device, it is kept across mounts: it is what tells
/// a card from another card of the same camera.
using FolderVolumes = PathMap<platform::VolumeIdentity>;

/// Whether each folder of a batch of writes is on the file system its last listing saw, so that
/// changes made there may be written into it: true when nothing was remembered, or when the
/// folder is gone (the writers' own refusal reports that); false when another file system, or
/// one that cannot be told, is there now. Asks once per folder.
/// Lives on the sidecar queue for one batch.
class RememberedVolumeCheck {
public:
    RememberedVolumeCheck(const LoadServices& services, const FolderVolumes& volumes)
        : m_services(services)
        , m_volumes(volumes)
    {
    }

    bool holds(const std::filesystem::path& folder);

private:
    const LoadServices& m_services;
    const FolderVolumes& m_volumes;
    PathMap<bool> m_answers;
};

/// Writes (or deletes) a photo's edit file, refusing, as a missing folder, a folder that is not
/// the one last listed (see `checkFolderAvailable`): edits never land on the root disk under the
/// empty mount point of an unplugged drive. Runs on the sidecar queue.
std::expected<core::SidecarWritten, core::SidecarError> writeEditGuarded(const LoadServices& services,
                                                                        const FolderDevices& devices,
                                                                        const core::Adjustments& recipe,
                                                                        const std::filesystem::path& photo,
                                                                        core::Date editedAt);


/// One edit written over a file that another program (another window of this one, say) may have
/// changed since this library read it.
struct CheckedEditWrite {
    enum class Conflict {
        none,
        keptNewerOnDisk,    ///< the file holds a newer edit than ours: it stays, ours is dropped
        replacedOlderOnDisk ///< the file had changed, but ours is newer: ours replaced it
    };
    std::expected<core::SidecarWritten, core::SidecarError> written;
    Conflict conflict = Conflict::none;
    /// The file's edit date afterwards; nothing when there is no file.
    std::optional<core::Date> onDiskAfter;
    /// The edit kept on disk, for `keptNewerOnDisk`.
    std::optional<core::Sidecar::StoredEdit> kept;
    /// Nothing written, as nothing can be: the photo is gone from its folder.
    bool photoGone = false;
};

/// `writeEditGuarded` that first reads the file again when the ledger knows what it held: a
/// file changed elsewhere since is never replaced silently. Writes nothing, and succeeds, for a
/// photo gone from its folder (`photoFileGone`). The newer of the two edits (by edit
/// date) stays, and the result says which. The ledger learns what the file holds afterwards.
CheckedEditWrite writeEditChecked(const LoadServices& services, const FolderDevices& devices,
                                  const core::Adjustments& recipe, const std::filesystem::path& photo,
                                  core::Date editedAt);

/// Writes a folder's favourites file over whatever it holds now: the file is read again, under a
/// lock that other processes of this program respect, and this library's changes since it last
/// read or wrote the file (additions and removals relative to the ledger's copy) are applied to
/// it, so that favourites added or removed elsewhere meanwhile are kept; without a copy, nothing
/// is removed. Gives the set written. The same guard as `writeEditGuarded`.
std::expected<PhotoSet, core::SidecarError> writeFavoritesGuarded(const LoadServices& services,
                                                                  const FolderDevices& devices,
                                                                  const PhotoSet& favorites,
                                                                  const std::filesystem::path& folder);

/// Our favourites laid over the file's: what `ours` added to `base` is added to `onDisk`, what
/// it removed from `base` is removed.
PhotoSet mergedFavorites(const PhotoSet& onDisk, const PhotoSet& base, const PhotoSet& ours);

} // namespace library
