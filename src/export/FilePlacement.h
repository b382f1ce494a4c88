#pragma once

#include "core/MoveWithoutReplacing.h"
#include "core/RegularFile.h"
#include "export/ExportFormat.h"

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace exporting {

/// Prefix of the hidden temporary files an export writes before moving them into place.
inline constexpr std::string_view kTempFilePrefix = ".vellomarine-export-";

/// ".vellomarine-export-<UUID>.<ext>" in `output`'s folder: hidden, unique, on the same volume.
std::filesystem::path tempFileFor(const std::filesystem::path& output, ExportFormat format);

/// Creates `path` as a new empty file (never through a link, never over an existing entry) and
/// returns its descriptor, open for writing. The file gets the permissions of `replaced` when that
/// names an existing file (a replaced export keeps who may read it), else the usual ones (0666
/// less the umask).
///
/// The file is locked (an advisory lock of its open file, which the process's end releases
/// however it ends) for as long as any descriptor of it stays open: the mark that its writer is
/// still running, which `removeLeftoverTempFiles` in any process respects. Where the file system
/// keeps no locks the file is written unmarked.
std::expected<core::FileDescriptor, std::error_code> createTempFile(const std::filesystem::path& path,
                                                                    const std::filesystem::path& replaced = {});

/// Where an export's file is moved into place when it must not replace anything.
using core::moveWithoutReplacing;

/// Renames `temp` over `output`: the entry at `output` itself is replaced, never a link's target.
std::expected<void, std::error_code> moveReplacing(const std::filesystem::path& temp,
                                                  const std::filesystem::path& output);

/// Removes `path`, ignoring every error (also when there is nothing to remove).
void removeTempFile(const std::filesystem::path& path);

/// Whether `name` is exactly a temporary file name of `tempFileFor`: the prefix, an upper-case
/// UUID and the extension of one of the formats.
bool isTempFileName(std::string_view name);

/// How old a temporary file must be before it counts as left behind where the file system keeps
/// no locks to tell: no export writes one for anywhere near that long.
inline constexpr std::chrono::hours kStaleTempFileAge{24};

/// Removes the temporary files in `folder` whose writer is no longer running (killed outright,
/// with no chance to clean up), whatever their age: plain files of ours named exactly as
/// `tempFileFor` names them that no process holds locked (`createTempFile`). A file still being
/// written, by this process or another, stays. Where the file system keeps no locks, only files
/// last modified more than `kStaleTempFileAge` before `now` go. Anything else, a link or another
/// user's file among them, is left alone; errors are ignored. Returns how many were removed.
/// `now` is the real wall clock: the kernel dates the files by it, not by the process clock.
int removeLeftoverTempFiles(const std::filesystem::path& folder,
                            std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

} // namespace exporting
