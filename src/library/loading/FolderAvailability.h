#pragma once

#include "platform/MountTable.h"

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace library {

/// What a folder must match to count as available: the device its last good listing saw (none
/// before the first), and the mount table as it is now.
struct FolderExpectation {
    std::optional<dev_t> device;
    platform::MountPoints mounted;    ///< mount points of the running system
    platform::MountPoints configured; ///< mount points the system is set up to use (fstab)
};

/// The mount table of the running system, for `FolderExpectation`.
FolderExpectation currentExpectation(std::optional<dev_t> device = std::nullopt);

/// The device of `folder` when it is available, else why not (for the log).
///
/// On Linux a drive's mount point is often a plain directory on the root disk that stays behind,
/// empty, when the drive is unmounted. Such a folder exists, yet it is not the user's folder:
/// listing it would show no photos instead of a missing folder, and writing edits there would
/// put them on the root disk. So a folder is unavailable when it is missing or no directory,
/// when it lies on another device than its last good listing saw, or when it is empty and lies
/// at or under a configured mount point that is not mounted now.
std::expected<dev_t, std::string> checkFolderAvailable(const std::filesystem::path& folder,
                                                       const FolderExpectation& expectation);

} // namespace library
