/*
 * Picks the masks a frame should show and tints the picture by their coverage. overlayMasks
 * selects them, placedMaskCoverage merges their coverage into one image in drawable pixels, and
 * tintMaskCoverage colours the picture with it. No masks lead to a null coverage, which leaves the
 * picture as it was.
 */
#include "canvas/MaskTint.h"

#include "pipeline/engine/ColorKernel.h"
#include "pipeline/engine/Compositing.h"
#include "pipeline/kernels/Marks.h"
#include "pipeline/masks/LocalMasks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <variant>

namespace canvas {

std::vector<core::LocalMask> enabledMasks(const std::vector<core::LocalMask>& masks)
{
    std::vector<core::LocalMask> enabled;
    std::ranges::copy_if(masks, std::back_inserter(enabled), &core::LocalMask::enabled);
    return enabled;
}

std::vector<core::LocalMask> overlayMasks(const CanvasInputs& state)
{
    if (!state.maskOverlay || state.showOriginal)
        return {};
    const auto& masks = state.adjustments.masks;
    const auto* id = std::get_if<core::Uuid>(&state.maskOverlay->target);
    // A target that holds no id stands for all masks, of which only the enabled ones are shown.
    if (!id)
        return enabledMasks(masks);
    std::vector<core::LocalMask> named;
    // An id that matches no mask gives an empty list, hence no tint.
    std::ranges::copy_if(masks, std::back_inserter(named), [&](const core::LocalMask& mask) { return mask.id == *id; });
    return named;
}

pipeline::Image placedMaskCoverage(const std::vector<core::LocalMask>& masks, const Size& imageSize,
                                   const pipeline::AffineTransform& fullGeometry, double scale)
{
    if (masks.empty() || !(imageSize.width > 0) || !(imageSize.height > 0))
        return {};
    // Mask geometry is relative to the extent's longer side, so a smaller extent draws the same
    // coverage; the frame never needs more than its own resolution.
    const double k = std::isfinite(scale) && scale > 0 ? std::min(scale, 1.0) : 1.0;
    const pipeline::Rect extent{0, 0, imageSize.width * k, imageSize.height * k};
    pipeline::Image combined;
    for (const core::LocalMask& mask : masks) {
        const pipeline::Image coverage = pipeline::maskImage(mask, extent);
        if (coverage.isNull())
            continue;
        // The maximum keeps overlaps from adding up: 0.3 over 0.6 stays 0.6, whatever the order of
        // the masks.
        combined = combined.isNull() ? coverage : pipeline::maximumComposited(coverage, combined);
    }
    if (combined.isNull())
        return {};
    // The reduced size must be undone first, since fullGeometry expects full-image pixels: a
    // 4000-pixel width at scale 0.25 is evaluated at 1000, then enlarged by 4.
    return combined.transformed(pipeline::AffineTransform::scale(1 / k, 1 / k).then(fullGeometry));
}

pipeline::Image tintMaskCoverage(const pipeline::Image& image, const pipeline::Image& coverage)
{
    if (image.isNull() || coverage.isNull())
        return image;
    const pipeline::Image tinted = pipeline::applyColorKernel(pipeline::kernels::qvMaskOverlay{}, image.extent(),
                                                              std::array{image, coverage});
    return tinted.isNull() ? image : tinted;
}

} // namespace canvas
