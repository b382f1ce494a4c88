#pragma once

#include <cstdint>
#include <filesystem>

namespace pipeline {

inline constexpr std::uintmax_t kThumbnailDiskLimitBytes = std::uintmax_t(1) << 30;

/// Deletes the oldest ".jpg" files of `folder` (its own entries, extension compared exactly, so
/// "X.JPG" is neither counted nor deleted) until their total is at most `limitBytes`. A failed
/// deletion is skipped and the walk goes on; a folder that cannot be listed is left alone.
/// Files are never touched when read, so the modification date is the time a file was written.
/// Any thread; two trims at once only race to delete the same old files. Returns the total size
/// of the ".jpg" files left (0 when the folder cannot be listed).
std::uintmax_t trimThumbnailFolder(const std::filesystem::path& folder,
                                   std::uintmax_t limitBytes = kThumbnailDiskLimitBytes);

} // namespace pipeline
