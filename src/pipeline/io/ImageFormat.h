#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace pipeline::io {

/// The bitmap container formats this layer decodes, chosen from the file's first bytes, never
/// from its name: a text file called ".jpg" is Unknown. `Raw` is never sniffed: the header probe
/// reports it for files LibRaw reads as RAW photos (many of them TIFF-shaped), which the RAW
/// decoder develops and the bitmap decoders refuse.
enum class ImageFormat { Unknown, Jpeg, Png, Tiff, Heif, Raw };

/// How many leading bytes `sniffImageFormat` looks at.
inline constexpr std::size_t kFormatSniffBytes = 64;

ImageFormat sniffImageFormat(std::span<const std::uint8_t> leadingBytes);

std::string_view formatName(ImageFormat format);

} // namespace pipeline::io
