#pragma once

#include "core/Cancellation.h"
#include "core/Photo.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace library {

// Whether a photo's file is still the one the library described. Every cache of a photo
// (sessions, thumbnails, metadata records) is keyed by the `Photo` value, whose size and dates
// come from the file; a file replaced under its name must therefore come back as a new value
// before anything is shown or edited again. This is the one place that asks the file.

/// `photo` as its file is now, when the file's size, modification or creation date differs from
/// what `photo` holds; nothing when it is the same, or when the file cannot be read now (a file
/// gone is the folder listing's business: the next reload leaves it out). One `statx`, any thread.
std::optional<core::Photo> changedOnDisk(const core::Photo& photo);

/// Whether the photo at `photo` is gone from a folder that is there: deleted, or moved or
/// renamed away. A folder that is not there (its drive unplugged) is not the photo's going: its
/// photos may come back with the drive. One `lstat` each, any thread.
bool photoFileGone(const std::filesystem::path& photo);

/// A photo as the library held it and as its file is now.
struct FileChange {
    core::Photo before;
    core::Photo now;
};

/// Those of `photos` whose files changed, in the given order. Stops early, answering what it
/// found, once `cancellation` (may be null) is set.
std::vector<FileChange> changedOnDisk(const std::vector<core::Photo>& photos,
                                      const core::Cancellation* cancellation = nullptr);

} // namespace library
