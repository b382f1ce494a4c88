#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace core {

/// Why an atomic write failed: `text` says which step failed, on which file, and why, for logs;
/// `cause` is the system's own error text alone ("No space left on device"), for the user.
struct AtomicWriteError {
    std::string text;
    std::string cause;
    bool exists = false; ///< `createFileAtomically` found something at the name already
};

/// Replaces `file` with `bytes` so that readers see either the old content or the new one,
/// never a mix: the bytes go to a temporary file in the same folder, are synced to disk, and the
/// temporary file is then renamed over `file`. The folder must exist. The new file keeps the
/// permissions of the one it replaces; a new file gets the usual ones (0666 less the umask). On failure `file` is left
/// as it was, the temporary file is removed, and the error says which step failed and why.
std::expected<void, AtomicWriteError> writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

/// As `writeFileAtomically`, but never replaces anything: when an item exists at `file` it stays
/// as it is and the write fails with `exists` set. For files that must never be overwritten
/// (backups), also against another process creating the same name at the same moment.
std::expected<void, AtomicWriteError> createFileAtomically(const std::filesystem::path& file, std::string_view bytes);

/// Whether `name` is that of a temporary file `writeFileAtomically` makes: a dot, the target's
/// name, a dot and six letters or digits. With `target`, only one made for that file name.
bool isAtomicWriteTemporary(std::string_view name, std::optional<std::string_view> target = std::nullopt);

/// How old a temporary file must be before it counts as left by a killed write: no write takes
/// that long, so removing one never races with a write in progress, here or in another instance.
inline constexpr std::chrono::hours kStaleTemporaryAge{24};

/// Removes `file` when it is a regular file named as `isAtomicWriteTemporary` (for `target`, when
/// given) whose last change is older than `age`: what a write killed half-way left behind. True
/// when it was removed. Best effort, never throws.
bool removeIfStaleTemporary(const std::filesystem::path& file, std::optional<std::string_view> target = std::nullopt,
                            std::chrono::seconds age = kStaleTemporaryAge);

/// Removes from `folder` the regular files named as `isAtomicWriteTemporary` (for `target`, when
/// given) whose last change is older than `age`: what writes killed half-way left behind. Answers
/// how many went. Best effort: a folder that cannot be listed, or a file that cannot be removed,
/// is passed over in silence; never throws.
int removeStaleTemporaries(const std::filesystem::path& folder, std::optional<std::string_view> target = std::nullopt,
                           std::chrono::seconds age = kStaleTemporaryAge);

} // namespace core
