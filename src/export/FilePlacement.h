#pragma once

#include "export/ExportFormat.h"

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace exporting {

/// Prefix of the hidden temporary files an export writes before moving them into place.
inline constexpr std::string_view kTempFilePrefix = ".vellomarine-export-";

/// ".vellomarine-export-<UUID>.<ext>" in `output`'s folder: hidden, unique, on the same volume.
std::filesystem::path tempFileFor(const std::filesystem::path& output, ExportFormat format);

/// Creates `path` as a new empty file (never through a link, never over an existing entry) and
/// returns its descriptor, open for writing.
std::expected<int, std::error_code> createTempFile(const std::filesystem::path& path);

/// Moves `temp` to `output` without ever replacing what is at `output`: the rename refuses an
/// existing entry atomically. Where the file system cannot rename that way, a hard link (which
/// also refuses existing names) is made and the temporary name removed; where it has no hard
/// links either, the name is first claimed by creating it exclusively and then renamed over.
/// Fails with "file exists" when `output` is taken.
std::expected<void, std::error_code> moveWithoutReplacing(const std::filesystem::path& temp,
                                                         const std::filesystem::path& output);

/// Renames `temp` over `output`: the entry at `output` itself is replaced, never a link's target.
std::expected<void, std::error_code> moveReplacing(const std::filesystem::path& temp,
                                                  const std::filesystem::path& output);

/// Removes `path`, ignoring every error (also when there is nothing to remove).
void removeTempFile(const std::filesystem::path& path);

} // namespace exporting
