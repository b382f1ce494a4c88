#pragma once

#include "pipeline/io/ImageProbe.h"

#include <QImage>

#include <array>

namespace pipeline {

/// A thumbnail bitmap and the full-resolution pixel size of the photo as edited: the crop
/// rectangle's size for an edited photo, the file's upright size for an unedited one; never the
/// bitmap's own size. A value, cheap to copy (the bitmap's pixels are shared).
struct Thumb {
    QImage image; ///< 8-bit sRGB, upright, at most 640 pixels on the long side
    io::PixelSize pixelSize;
};

/// The bucket sizes callers ask for, ascending; every disk file is made at the largest.
inline constexpr std::array<int, 4> kThumbnailSizes{192, 320, 480, 640};
inline constexpr int kThumbnailMaxSize = 640;

} // namespace pipeline
