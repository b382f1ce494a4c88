#pragma once

#include "core/Adjustments.h"
#include "core/Photo.h"
#include "pipeline/engine/Image.h"
#include "pipeline/thumbnails/Thumb.h"

#include <QImage>

#include <functional>
#include <optional>

namespace pipeline {

class RenderContext;
class RenderWork;

// Making a thumbnail from a photo file: the unedited road (embedded preview or a reduced
// decode, never the filter graph) and the edited road (development and filter graph under the
// render gate). Both answer a bitmap of at most `largestSize` on the long side, upright, with
// the photo's full-resolution size as edited. Any thread; each call owns what it opens.

/// `image` (working space) rendered into an 8-bit sRGB bitmap (RGBA, premultiplied, top row
/// first) over its extent rounded out to whole pixels, through the output gamut mapping, with
/// `context` or the engine's export context. Null for an empty or infinite extent.
QImage renderBitmap(const Image& image, const RenderContext* context = nullptr);

/// `image` scaled (Lanczos) so that its long side is at most `largestSize`; never enlarged.
Image fittedToLongEdge(const Image& image, int largestSize);

/// Which of a file's own thumbnails (RAW: LibRaw's thumbnail; JPEG: the EXIF thumbnail; TIFF:
/// IFD1; HEIC: libheif's thumbnail) an unedited picture is made from; only ones of the photo's
/// shape count.
enum class OwnThumbnail {
    anySize,       ///< whatever its size: the library's thumbnails
    coveringSize,  ///< only one that covers the wanted size: a picture shown large
};

/// An unedited photo's picture: the file's own thumbnail or preview as `use` allows, reduced to
/// `largestSize` when larger, never enlarged; else the file decoded, reduced (DCT scaling for
/// JPEG, reduced development for RAW) to the wanted size: `largestSize`, or the photo's own long
/// side when that is smaller. Nothing when the file cannot be probed or decoded.
std::optional<Thumb> decodeUneditedThumbnail(const core::Photo& photo, int largestSize,
                                             OwnThumbnail use = OwnThumbnail::anySize);

/// An edited photo's thumbnail: admitted by `gate` with the full image's estimate, developed at
/// the scale that brings the long side to `largestSize`, waiting twice for quiet input, run
/// through the filter graph and cropped; the size is the crop rectangle (fitted to the
/// straightened image when it does not fit). Nothing when abandoned (`isAbandoned` is asked
/// while waiting and between steps) or when anything fails.
std::optional<Thumb> renderEditedThumbnail(const core::Photo& photo, const core::Adjustments& edit,
                                           RenderWork& gate, const std::function<bool()>& isAbandoned,
                                           int largestSize);

} // namespace pipeline
