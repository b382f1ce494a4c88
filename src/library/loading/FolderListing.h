#pragma once

#include "core/Photo.h"
#include "library/loading/FolderAvailability.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace library {

struct FolderListing {
    std::vector<core::Photo> photos; ///< the folder's photos, in the order the listing gave
    dev_t device = 0;                ///< the device the folder was listed on
};

/// The photos directly in `folder` (never its subfolders), hidden entries (names beginning
/// with ".", so the sidecar folder too) left out. Nothing when the folder is unavailable (see
/// `checkFolderAvailable`) or the listing fails or breaks off; why is not reported.
std::optional<FolderListing> listFolder(const std::filesystem::path& folder, const FolderExpectation& expectation);

} // namespace library
