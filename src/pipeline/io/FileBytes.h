#pragma once

#include "pipeline/io/ImageFileError.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <vector>

namespace pipeline::io {

/// Files larger than this are not read into memory whole (our choice: far above any photo that
/// passes the pixel caps, well below what would exhaust memory).
inline constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t(2) << 30;

// Both read regular files only (see RegularFile.h): a pipe or device is an error, never a wait.

/// Up to `maxBytes` leading bytes of the file (fewer when the file is shorter).
std::expected<std::vector<std::uint8_t>, ImageFileError> readFilePrefix(
    const std::filesystem::path& file, std::size_t maxBytes);

/// The whole file, refused when larger than kMaxFileBytes.
std::expected<std::vector<std::uint8_t>, ImageFileError> readWholeFile(const std::filesystem::path& file);

} // namespace pipeline::io
