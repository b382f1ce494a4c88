#pragma once

#include "pipeline/io/ImageFileError.h"

#include <cstdint>
#include <expected>
#include <string>

namespace pipeline::io {

/// Decoding caps, checked against header dimensions before any pixel buffer is allocated, so a
/// file from an untrusted drive cannot ask for an absurd allocation. Our choices: 65535 per side
/// is the largest JPEG and ordinary TIFF/PNG photos reach; 2^28 pixels (268 MP) covers medium-
/// format cameras and large panoramas while bounding the half-float texture at 2 GiB.
inline constexpr std::int64_t kMaxImageSide = 65535;
inline constexpr std::int64_t kMaxImagePixels = std::int64_t(1) << 28;

/// Accepts width × height when both are positive and within the caps; otherwise an error whose
/// detail names `what` (usually the file) and the numbers.
inline std::expected<void, ImageFileError> checkImageSize(std::int64_t width, std::int64_t height,
                                                          const std::string& what)
{
    if (width <= 0 || height <= 0)
        return std::unexpected(ImageFileError{ImageFileError::Kind::Corrupt,
            what + ": empty image size " + std::to_string(width) + "x" + std::to_string(height)});
    if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels)
        return std::unexpected(ImageFileError{ImageFileError::Kind::TooLarge,
            what + ": size " + std::to_string(width) + "x" + std::to_string(height)
                + " exceeds the decoding cap (65535 per side, 2^28 pixels)"});
    return {};
}

} // namespace pipeline::io
