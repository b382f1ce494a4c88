#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace pipeline::io {

/// The bitmap container formats this layer decodes. Chosen from the file's first bytes, never
/// from its name: a text file called ".jpg" is Unknown.
enum class ImageFormat { Unknown, Jpeg, Png, Tiff, Heif };

/// How many leading bytes `sniffImageFormat` looks at.
inline constexpr std::size_t kFormatSniffBytes = 64;

ImageFormat sniffImageFormat(std::span<const std::uint8_t> leadingBytes);

std::string_view formatName(ImageFormat format);

} // namespace pipeline::io
