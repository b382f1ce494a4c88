#pragma once

#include "pipeline/io/ImageProbe.h"
#include "pipeline/thumbnails/Thumb.h"

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pipeline {

// The disk tier's file format: a baseline JPEG (quality 80) whose only metadata is an EXIF
// block with one IFD0 entry, the TIFF image description "<width>x<height>" of the photo's
// full-resolution size. Every function here is pure apart from its file reads: any thread.

/// Encodes `image` (any QImage; alpha is dropped) as a thumbnail file's bytes carrying
/// `pixelSize`, each side truncated to an integer. Nothing when the image is null or the
/// encoder fails.
std::optional<std::vector<std::uint8_t>> encodeThumbnailJpeg(const QImage& image, const io::PixelSize& pixelSize);

/// The size written in a description: the text split at "x" with empty pieces dropped, each
/// piece read whole as a decimal number and dropped when it does not read. Only exactly two
/// numbers, both finite and above 0, make a size; anything else is nothing, so a damaged or
/// foreign file is a miss instead of a thumbnail claiming an absurd size.
std::optional<io::PixelSize> parseSizeDescription(std::string_view description);

/// The TIFF image description (tag 270) of IFD0 in an EXIF block; bounds-checked, nothing when
/// absent or malformed.
std::optional<std::string> readImageDescription(std::span<const std::uint8_t> exif);

/// Decodes JPEG bytes to an upright-as-stored 8-bit bitmap whose long side is at most
/// `largestSize`: DCT scaling picks the smallest size at or above it, a smooth reduction does the
/// rest. Sizes beyond the decoding caps are refused before any allocation. Null on failure.
QImage decodeJpegReduced(std::span<const std::uint8_t> bytes, int largestSize);

/// A thumbnail file read back: its bitmap, at most `largestSize` on the long side, and the size
/// its description carries. Nothing when the file cannot be read or decoded, or its description
/// is missing or does not make a size.
std::optional<Thumb> loadDescribedThumbnail(const std::filesystem::path& file, int largestSize);

} // namespace pipeline
