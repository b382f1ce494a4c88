#pragma once

#include <expected>
#include <filesystem>
#include <system_error>

namespace core {

/// Moves `temp` to `output` without ever replacing what is at `output`: the rename refuses an
/// existing entry atomically. Where the file system cannot rename that way, a hard link (which
/// also refuses existing names) is made and the temporary name removed; where it has no hard
/// links either (a FAT memory card), the name is first claimed by creating it exclusively and
/// then renamed over. Fails with "file exists" when `output` is taken; `temp` then stays.
std::expected<void, std::error_code> moveWithoutReplacing(const std::filesystem::path& temp,
                                                         const std::filesystem::path& output);

} // namespace core
