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
/// 12 MP photos that libheif turns, mirrors or crops itself (its planes, their 4:4:4 upsampling
/// and the interleaved RGB live at once). Photos that are only rotated, the usual case, hold
/// about 3.5 (planar RGB, turned by us), but which kind a file is shows only once it is open,
/// so the bound is kept. PNG and TIFF: the stored image at 16-bit RGBA, the deepest the integer
/// decoders keep.
std::int64_t uneditedDecodeBytes(io::ImageFormat format, const io::PixelSize& size);

} // namespace pipeline
