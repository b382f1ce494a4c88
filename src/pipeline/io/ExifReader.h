#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace pipeline::io {

/// What the decoders need from an EXIF block: the orientation of the main image and where the
/// embedded JPEG thumbnail (IFD1) lies. A small bounds-checked reader of the TIFF structure, so a
/// JPEG probe stays a header read and no metadata library (with its exceptions) is involved.
struct ExifSummary {
    /// The orientation tag of IFD0 as stored; absent when the tag is missing or malformed.
    std::optional<int> orientation;
    /// Byte range of the IFD1 JPEG thumbnail inside the block; length 0 when there is none.
    std::size_t thumbnailOffset = 0;
    std::size_t thumbnailLength = 0;
};

/// Reads a TIFF-structured EXIF block (what follows "Exif\0\0" in a JPEG APP1 segment, or a PNG
/// eXIf chunk). Garbage gives an empty summary, never a fault.
ExifSummary readExif(std::span<const std::uint8_t> tiffBlock);

} // namespace pipeline::io
