#include "export/DevelopmentScale.h"

#include "core/CropGeometry.h"
#include "export/PixelResize.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace exporting {

namespace {

/// JPEG's DCT scaling stops at 1/8; RAW reduced development would go further, but a smaller base would only
/// save work on photos that are already tiny to develop.
constexpr double kSmallestScale = 1.0 / 8.0;

} // namespace

double developmentScale(const core::Adjustments& recipe, double width, double height,
                        std::optional<int> longEdge, double borderFraction, pipeline::NativeReductions steps)
{
    if (!longEdge || *longEdge < 1 || !(width >= 1) || !(height >= 1))
        return 1;
    const core::Adjustments clean = recipe.sanitized();
    // The crop as the render will make it, in full-resolution pixels.
    const double angle = -clean.straighten * std::numbers::pi / 180;
    core::Rect crop = core::cropRect(clean, width, height);
    if (!core::cropRectFits(crop, width, height, angle))
        crop = core::fitCropRect(crop, width, height, angle);
    const double croppedLongSide = std::max(crop.width, crop.height);
    const double wanted = pictureLongSide(*longEdge, borderFraction);
    // One pixel to spare: the crop is fitted again at the reduced size, where rounding differs.
    const double needed = (wanted + 1) / croppedLongSide;
    if (steps == pipeline::NativeReductions::eighths) {
        int eighths = 8;
        while (eighths > 1 && (eighths - 1) / 8.0 >= needed)
            --eighths;
        return eighths / 8.0;
    }
    double scale = 1;
    while (scale / 2 >= needed && scale / 2 >= kSmallestScale)
        scale /= 2;
    return scale;
}

} // namespace exporting
