#pragma once

#include "canvas/CanvasInputs.h"
#include "core/Photo.h"
#include "pipeline/io/ImageProbe.h"

#include <QImage>

#include <optional>

namespace canvas {

/// A photo's quick preview: an image that covers its full-image pixel grid at `preview.scale`
/// preview pixels per full-image pixel, and the file's upright pixel size.
struct QuickPreview {
    ScaledImage preview;
    pipeline::io::PixelSize pixelSize;
};

/// The longest side a quick preview needs to reach, in pixels (a decoder's native reduction may
/// leave it somewhat longer).
inline constexpr int kQuickPreviewMaxSide = 2560;

/// The long edge a quick preview of a photo of `photo` pixels is decoded to: the photo fitted to
/// a canvas of `drawable` pixels (its session's display size), at most 2560; 2560 while the
/// canvas has no size yet.
int quickPreviewLongEdge(pipeline::io::PixelSize photo, Size drawable);

/// Decodes `photo` for a canvas of `drawable` pixels while its session opens: in the working
/// format at the smallest reduction its decoder makes natively (DCT scaling, block averaging, an
/// embedded thumbnail or RAW preview that is large enough) whose long edge still reaches
/// `quickPreviewLongEdge`, upright. Nothing when the file cannot be read, its header size is
/// beyond the decoders' caps, or it decodes to nothing. Any thread; a decode: the canvas runs it
/// on its preview queue.
std::optional<QuickPreview> quickPreview(const core::Photo& photo, Size drawable);

/// The preview of a decoded `bitmap` for a file of `pixelSize`: nothing when either has no
/// width or height (a preview of zero width would scale the photo by zero or by infinity).
std::optional<QuickPreview> quickPreviewOf(const QImage& bitmap, pipeline::io::PixelSize pixelSize);

} // namespace canvas
