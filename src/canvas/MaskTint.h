#pragma once

#include "canvas/CanvasInputs.h"
#include "core/LocalMask.h"
#include "pipeline/engine/AffineTransform.h"
#include "pipeline/engine/Image.h"

#include <vector>

namespace canvas {

// The orange tint that shows a mask's coverage over the photo on the canvas while the mask tool
// is on. Pure functions building lazy images; any thread (the frame driver calls them on the
// render queue).

/// The masks of `masks` whose `enabled` flag is set, in their order.
std::vector<core::LocalMask> enabledMasks(const std::vector<core::LocalMask>& masks);

/// The masks whose coverage a frame of `state` tints: none without an overlay or while the
/// original is compared; for "all" every enabled mask of the edit; for one mask the mask with
/// that id, enabled or not (the user asked to see it).
std::vector<core::LocalMask> overlayMasks(const CanvasInputs& state);

/// The coverage of `masks`, combined by maximum, over the full image of `imageSize` pixels and
/// moved into drawable pixels by `fullGeometry` (full-image pixels to drawable pixels, as
/// `FrameComposition::fullGeometry`). `scale` is the drawable pixels per full-image pixel:
/// below 1 the coverage is evaluated at that resolution instead of the full image's, which
/// gives the same picture for a fraction of the work. Null without masks or image size.
pipeline::Image placedMaskCoverage(const std::vector<core::LocalMask>& masks, const Size& imageSize,
                                   const pipeline::AffineTransform& fullGeometry, double scale);

/// `image` tinted towards orange (55 % at full coverage) where the red channel of `coverage`
/// covers it; alpha kept. `image` itself when the tint cannot be built.
pipeline::Image tintMaskCoverage(const pipeline::Image& image, const pipeline::Image& coverage);

} // namespace canvas
