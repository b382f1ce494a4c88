/*
 * Builds a coverage image for each local mask and uses it to apply that mask's adjustments to the
 * picture. `applyLocalMasks` takes the masks in order, each working on the result of the one
 * before. For each, `maskImage` folds the shapes from `componentImage` together, then applies the
 * mask's own invert and amount. Linear and radial shapes come from generator kernels, brush shapes
 * from the shared raster cache.
 */
#include "pipeline/masks/LocalMasks.h"

#include "pipeline/engine/ColorKernel.h"
#include "pipeline/graph/detail/StageHelpers.h"
#include "pipeline/kernels/Local.h"
#include "pipeline/kernels/Masks.h"
#include "pipeline/masks/BrushRaster.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pipeline {
namespace {

using core::MaskComponent;
using kernels::Vec4;
using pipeline::detail::orElse;

float flag(bool value)
{
    return value ? 1.0f : 0.0f;
}

// `qvMaskCombine` receives the mode as a float, so these numbers must agree with the ones it
// expects. A value outside the enumerators counts as add.
float modeValue(MaskComponent::Mode mode)
{
    switch (mode) {
    case MaskComponent::Mode::add:
        return 0;
    case MaskComponent::Mode::subtract:
        return 1;
    case MaskComponent::Mode::intersect:
        return 2;
    }
    return 0;
}


Image brushImage(const MaskComponent& shape, const Rect& e, double longSide)
{
    // The raster size follows the aspect alone: extents of 6000 × 4000 and 300 × 200 both give
    // 2048 × 1365 and so share a cache entry. The minimum of 1 keeps very thin extents from
    // rounding to 0, which `rasterize` refuses.
    const int w = std::max(static_cast<int>(std::lround(BrushRaster::kLongSide * e.width / longSide)), 1);
    const int h = std::max(static_cast<int>(std::lround(BrushRaster::kLongSide * e.height / longSide)), 1);
    const Image raster = BrushRaster::shared().rasterize(shape, w, h);
    // No raster counts as zero coverage, which an inverted shape turns into 1 everywhere.
    if (raster.isNull())
        return Image::constant({flag(shape.invert), flag(shape.invert), flag(shape.invert), 1}).cropped(e);
    // Clamping comes first so that sampling at the border meets edge pixels, not what lies
    // outside. The axes scale separately because w and h were rounded (6000/2048 ≈ 2.9297,
    // 4000/1365 ≈ 2.9304), and the translation comes last so that the offset is not scaled.
    const Image placed = raster.clampedToExtent()
                             .transformed(AffineTransform::scale(e.width / w, e.height / h)
                                              .then(AffineTransform::translation(e.x, e.y)))
                             .cropped(e);
    return applyColorKernel(kernels::qvMaskFinish(flag(shape.invert), 1.0f), e, std::array{placed});
}

} // namespace

bool isMaskEffective(const core::LocalMask& mask)
{
    // A mask without shapes is left out even when inverted, although `maskImage` would start it
    // from zero coverage and pass the invert on.
    return mask.enabled && mask.amount > 0 && mask.hasNonZeroLocalSlider() && !mask.components.empty();
}

Image componentImage(const MaskComponent& shape, const Rect& e)
{
    // Both axes use the longer side as their unit, so shapes keep their proportions: in a 6000 ×
    // 4000 extent at the origin, the point (0.5, 0.5) lies at (3000, 3000), not at the centre.
    const double longSide = std::max(e.width, e.height);
    const auto at = [&](const core::MaskPoint& point) {
        return std::pair{static_cast<float>(e.x + longSide * point.x), static_cast<float>(e.y + longSide * point.y)};
    };
    switch (shape.kind) {
    case MaskComponent::Kind::linear: {
        const auto [x0, y0] = at(shape.start);
        const auto [x1, y1] = at(shape.end);
        return applyGenerator(kernels::qvMaskLinear(Vec4{x0, y0, x1, y1}, flag(shape.invert)), e);
    }
    case MaskComponent::Kind::radial: {
        const auto [cx, cy] = at(shape.start);
        const double theta = shape.angle * std::numbers::pi / 180;
        // For a radial shape, `end` holds the two radii rather than a point, so it is scaled but
        // not offset by the extent's origin.
        const Vec4 ellipse{cx, cy, static_cast<float>(longSide * shape.end.x), static_cast<float>(longSide * shape.end.y)};
        const Vec4 rotation{static_cast<float>(std::cos(theta)), static_cast<float>(std::sin(theta)),
                            static_cast<float>(shape.feather / 100), flag(shape.invert)};
        return applyGenerator(kernels::qvMaskRadial(ellipse, rotation), e);
    }
    case MaskComponent::Kind::brush:
        return brushImage(shape, e, longSide);
    }
    return {};
}

Image maskImage(const core::LocalMask& mask, const Rect& e)
{
    // Null until a shape adds coverage: adding a shape to none gives the shape's own coverage
    // (every shape's lies in [0, 1], where the add's max with 0 changes no bit), so the first
    // shape costs no combine over a constant image.
    Image coverage;
    // List order matters: a subtract only takes from the shapes before it, and a later add can
    // cover the same place again.
    for (const auto& shape : mask.components) {
        const Image component = componentImage(shape, e);
        if (coverage.isNull() && shape.mode == MaskComponent::Mode::add && !component.isNull()) {
            coverage = component;
            continue;
        }
        // A leading subtract or intersect needs something to work on, so it starts from zero
        // coverage.
        if (coverage.isNull())
            coverage = Image::constant({0, 0, 0, 1}).cropped(e);
        const Image combined =
            applyColorKernel(kernels::qvMaskCombine(modeValue(shape.mode)), e, std::array{coverage, component});
        coverage = orElse(combined, coverage);
    }
    if (coverage.isNull())
        coverage = Image::constant({0, 0, 0, 1}).cropped(e);
    const auto amount = static_cast<float>(mask.amount / 100);
    // This invert acts on the combined coverage; each shape's own invert has already gone into its
    // component.
    return orElse(applyColorKernel(kernels::qvMaskFinish(flag(mask.invert), amount), e, std::array{coverage}), coverage);
}

Image applyLocalMasks(const Image& image, const std::vector<core::LocalMask>& masks, const Image& guide,
                      const Image& original)
{
    const Rect e = image.extent();
    Image result = image;
    for (const auto& mask : masks) {
        if (!isMaskEffective(mask))
            continue;
        // Exposure is passed as it stands, while the other sliders go from percent to fractions: a
        // contrast of 25 becomes 0.25.
        const Vec4 p{static_cast<float>(mask.exposure), static_cast<float>(mask.temperature / 100),
                     static_cast<float>(mask.tint / 100), static_cast<float>(mask.contrast / 100)};
        const Vec4 q{static_cast<float>(mask.highlights / 100), static_cast<float>(mask.shadows / 100),
                     guide.isNull() ? 0.0f : static_cast<float>(mask.clarity / 100),
                     static_cast<float>(mask.saturation / 100)};
        // Without a guide the kernel never reads it (clarity is 0): the original stands in,
        // since a chain read twice would be computed twice.
        const Image guideOrSelf = guide.isNull() ? original : guide;
        // `result` carries the earlier masks' changes, while `original` stays the same for every
        // mask.
        const Image local = applyColorKernel(kernels::qvLocal(p, q), e,
                                             std::array{result, maskImage(mask, e), guideOrSelf, original});
        result = orElse(local, result);
    }
    return result;
}

} // namespace pipeline
