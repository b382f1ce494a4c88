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

/// Writes (or deletes) a photo's edit file, refusing, as a missing folder, a folder that is not
/// the one last listed (see `checkFolderAvailable`): edits never land on the root disk under the
/// empty mount point of an unplugged drive. Runs on the sidecar queue.
std::expected<void, core::SidecarError> writeEditGuarded(const LoadServices& services, const FolderDevices& devices,
                                                         const core::Adjustments& recipe,
                                                         const std::filesystem::path& photo, core::Date editedAt);

/// The same guard around a folder's favourites file.
std::expected<void, core::SidecarError> writeFavoritesGuarded(const LoadServices& services, const FolderDevices& devices,
                                                              const PhotoSet& favorites,
                                                              const std::filesystem::path& folder);

} // namespace library
