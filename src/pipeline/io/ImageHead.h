#pragma once

#include "pipeline/io/ImageFileError.h"
#include "pipeline/io/ImageFormat.h"
#include "pipeline/io/JpegHeader.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <vector>

namespace pipeline::io {

/// The leading bytes of an image file: enough to tell its format and, for a JPEG, every byte up
/// to its first scan, so that its frame size and EXIF block are at hand without the pixel data.
/// Move-only: `jpeg`'s spans point into `bytes`.
struct ImageHead {
    ImageFormat format = ImageFormat::Unknown; ///< sniffed from the first bytes
    std::vector<std::uint8_t> bytes;
    JpegHeader jpeg; ///< for a JPEG, the walk over `bytes`; empty otherwise

    ImageHead() = default;
    ImageHead(ImageHead&&) = default;
    ImageHead& operator=(ImageHead&&) = default;
    ImageHead(const ImageHead&) = delete;
    ImageHead& operator=(const ImageHead&) = delete;
};

/// How many bytes the first read takes: every camera header of the test photos fits.
inline constexpr std::size_t kImageHeadBytes = 64 * 1024;

/// Reads the head of a regular file through one descriptor: `kImageHeadBytes` first, then for a
/// JPEG whose segments before the first scan run longer, only as far as they reach. Read-ahead
/// is off for the descriptor: on a cold disk the kernel would otherwise fetch up to megabytes of
/// each file, nearly all of it pixel data nothing here looks at. Errors: the file cannot be
/// opened or read (a non-JPEG or damaged header is not an error: see `format` and `jpeg`).
std::expected<ImageHead, ImageFileError> readImageHead(const std::filesystem::path& file);

} // namespace pipeline::io
