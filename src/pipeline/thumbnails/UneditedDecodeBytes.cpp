/*
 * Estimates a decode's peak memory as the pixel count times a per-format cost, which stays zero
 * for JPEG and unknown formats.
 */
#include "pipeline/thumbnails/UneditedDecodeBytes.h"

#include <cmath>

namespace pipeline {

std::int64_t uneditedDecodeBytes(io::ImageFormat format, const io::PixelSize& size)
{
    if (!(size.width > 0 && size.height > 0))
        return 0;
    const double pixels = size.width * size.height;
    double bytesPerPixel = 0;
    switch (format) {
    case io::ImageFormat::Raw: bytesPerPixel = 2; break;
    case io::ImageFormat::Heif: bytesPerPixel = 6.5; break;
    case io::ImageFormat::Png:
    case io::ImageFormat::Tiff: bytesPerPixel = 8; break;
    case io::ImageFormat::Jpeg:
    case io::ImageFormat::Unknown: break;
    }
    // A 4000 by 3000 HEIF gives 12,000,000 * 6.5 = 78,000,000 bytes; a fractional product rounds
    // up.
    return static_cast<std::int64_t>(std::ceil(pixels * bytesPerPixel));
}

} // namespace pipeline
