#include "export/ReducedFraming.h"

#include "core/CropGeometry.h"

#include <algorithm>

namespace exporting {

namespace {

// Below this kept fraction the development widens a crop of its own accord.
constexpr double kSmallestKeptFraction = 0.02;

bool isWholePhoto(const core::Adjustments& recipe)
{
    return recipe.straighten == 0 && recipe.cropLeft == 0 && recipe.cropRight == 0 && recipe.cropTop == 0
        && recipe.cropBottom == 0;
}

} // namespace

std::optional<ReducedFraming> ReducedFraming::of(const core::Adjustments& recipe, double fullWidth,
                                                 double fullHeight, double scale)
{
    if (!(scale > 0 && scale < 1) || !(fullWidth >= 1) || !(fullHeight >= 1))
        return std::nullopt;
    const core::Adjustments clean = recipe.sanitized();
    if (isWholePhoto(clean))
        return std::nullopt;
    const double angle = core::cropRotationRadians(clean.straighten);
    core::Rect crop = core::cropRect(clean, fullWidth, fullHeight);
    if (!core::cropRectFits(crop, fullWidth, fullHeight, angle))
        crop = core::fitCropRect(crop, fullWidth, fullHeight, angle);
    if (crop.width / fullWidth < kSmallestKeptFraction || crop.height / fullHeight < kSmallestKeptFraction)
        return std::nullopt;

    // The crop as edge fractions of the photo: the same rectangle at every size (y grows upwards,
    // so the bottom fraction places it).
    core::Adjustments framed = recipe;
    framed.cropLeft = crop.x / fullWidth;
    framed.cropRight = std::max(1 - crop.maxX() / fullWidth, 0.0);
    framed.cropBottom = crop.y / fullHeight;
    framed.cropTop = std::max(1 - crop.maxY() / fullHeight, 0.0);
    // A full-size development rounds the crop's size to whole pixels, keeping its origin.
    const core::CropPixels kept = core::cropPixelSize(crop);
    return ReducedFraming{framed, pipeline::Rect{0, 0, static_cast<double>(kept.width) * scale,
                                                 static_cast<double>(kept.height) * scale}};
}

pipeline::Image ReducedFraming::apply(const pipeline::Image& developed) const
{
    if (developed.isNull())
        return developed;
    return developed.clampedToExtent().cropped(keep);
}

} // namespace exporting
