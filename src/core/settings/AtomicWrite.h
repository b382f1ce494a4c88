#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace core {

/// Replaces `file` with `bytes` so that readers see either the old content or the new one,
/// never a mix: the bytes go to a temporary file in the same folder, are synced to disk, and the
/// temporary file is then renamed over `file`. The folder must exist. The new file keeps the
/// permissions of the one it replaces; a new file gets the usual ones (0666 less the umask). On failure `file` is left
/// as it was, the temporary file is removed, and the error says which step failed and why.
std::expected<void, std::string> writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

} // namespace core
