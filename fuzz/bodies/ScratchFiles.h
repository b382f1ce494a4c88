#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

// Readers that take a path get the fuzz input as a real file. The folder is made once per
// process, in /dev/shm when there is one (no disk I/O per input), and removed at exit; each
// input overwrites the same files.
namespace fuzzing {

/// This process's scratch folder.
const std::filesystem::path& scratchFolder();

/// Writes `size` bytes to `file` (created or truncated). Aborts when it cannot: every later
/// result would be meaningless.
void writeScratchFile(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size);

/// `scratchFolder() / name`, holding exactly the given bytes.
std::filesystem::path scratchFileWith(std::string_view name, const std::uint8_t* data, std::size_t size);

} // namespace fuzzing
