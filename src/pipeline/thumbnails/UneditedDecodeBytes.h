#pragma once

#include "pipeline/io/ImageFormat.h"
#include "pipeline/io/ImageProbe.h"

#include <cstdint>

namespace pipeline {

/// The bytes an unedited thumbnail's decode of a `format` file of `size` (oriented pixels) holds
/// at its peak when the file's decoder cannot reduce before decoding: what it counts against the
/// DecodeBudget. 0 for decodes that stay small whatever the photo's size (JPEG, DCT-scaled) and
/// for sizes that are not positive.
///
/// RAW: LibRaw's whole mosaic, 16 bits a photosite. HEIF: 6.5 bytes a pixel, measured for 8-bit
/// 12 MP photos: the HEVC decoder's frame and block data, libheif's copy of the planes and the
/// rotated or cropped copy it makes of those, live at once; the interleaved RGB comes after and
/// holds less (10-bit images hold more; the header read does not tell them apart). PNG and TIFF:
/// the stored image at 16-bit RGBA, the deepest the integer decoders keep.
std::int64_t uneditedDecodeBytes(io::ImageFormat format, const io::PixelSize& size);

} // namespace pipeline
