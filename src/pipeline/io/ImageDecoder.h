#pragma once

#include "pipeline/engine/Texture.h"
#include "pipeline/io/ImageFileError.h"
#include "pipeline/io/ImageFormat.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>

namespace pipeline::io {

struct DecodeOptions {
    /// 0 decodes every pixel. Otherwise the result may be smaller, but its long edge is never
    /// below this: JPEG through DCT scaling (down to 1/8), every format then by averaging whole
    /// blocks of pixels in linear light. Callers that need an exact size resample afterwards.
    int minimumLongEdge = 0;
    /// Decode the file's embedded thumbnail (JPEG EXIF, TIFF IFD1, HEIF thumbnail items) instead
    /// of the image when one reaches minimumLongEdge and has the image's aspect ratio.
    bool allowEmbeddedThumbnail = false;
    /// With allowEmbeddedThumbnail: a thumbnail of the image's shape stands in whatever its size
    /// (the largest, when there are several); minimumLongEdge then applies only to the image,
    /// decoded when the file has none.
    bool anyThumbnailSize = false;
    /// Called once right before the image itself is decoded, never when a thumbnail stands in:
    /// where a caller takes the memory a full decode holds (it returns before the decode ends).
    std::function<void()> beforeImageDecode;
};

/// A bitmap photo in the working format, upright.
struct DecodedImage {
    /// Half-float RGBA, premultiplied, extended linear sRGB, row 0 = bottom of the upright image.
    std::shared_ptr<Texture> texture;
    /// The upright size of the full image (the texture's size unless reduced or a thumbnail).
    int fullWidth = 0;
    int fullHeight = 0;
    ImageFormat format = ImageFormat::Unknown;
    bool fromEmbeddedThumbnail = false;
};

/// Decodes a JPEG (TurboJPEG), PNG (libpng; 8 and 16 bits), TIFF (libtiff; 8 and 16 bits, half
/// and single float) or HEIF (libheif) file into a texture, with its orientation applied and its
/// embedded ICC profile (or sRGB when none) converted to linear sRGB. Integer samples without a
/// profile are read as sRGB; float TIFF samples without one as linear sRGB.
///
/// Any thread; decodes of different files may run at once (each call owns its library handles).
/// Every failure (unreadable, not an image, damaged or truncated data, a size beyond the caps of
/// ImageLimits.h, out of memory) comes back as an error, logged with its detail.
std::expected<DecodedImage, ImageFileError> decodeImageFile(const std::filesystem::path& file,
                                                            const DecodeOptions& options = {});

} // namespace pipeline::io
