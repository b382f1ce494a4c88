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

/// The longest side of a quick preview, in pixels.
inline constexpr int kQuickPreviewMaxSide = 2560;

/// Decodes `photo` for the canvas while its session opens: a bitmap reduced to at most 2560
/// pixels a side (a RAW photo's embedded preview when it has a good one), upright. Nothing when
/// the file cannot be read, its header size is beyond the decoders' caps, or it decodes to
/// nothing. Any thread; slow (a decode): the canvas runs it on its preview queue.
std::optional<QuickPreview> quickPreview(const core::Photo& photo);

/// The preview of a decoded `bitmap` for a file of `pixelSize`: nothing when either has no
/// width or height (a preview of zero width would scale the photo by zero or by infinity).
std::optional<QuickPreview> quickPreviewOf(const QImage& bitmap, pipeline::io::PixelSize pixelSize);

} // namespace canvas
