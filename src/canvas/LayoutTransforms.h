#pragma once

#include "canvas/CanvasLayout.h"

#include <QTransform>

#include <optional>

namespace canvas {

/// Full-image pixels to view points (origin bottom-left, y up) as `layout` places the photo:
/// the image turned about its centre by the straighten angle, shifted so the crop rectangle's
/// corner is the origin, centred on the zoom centre, scaled to drawable pixels, placed in the
/// middle of the free area and divided by the point scale. The exact reverse of
/// `CanvasLayout::imagePoint`, without its bounds checks. Nothing without an image size or with
/// a drawable one pixel wide or less.
std::optional<QTransform> pixelToViewTransform(const CanvasLayout& layout);

} // namespace canvas
