#pragma once

#include "core/Rect.h"

#include <cstdint>

namespace core {

struct Adjustments;

/// Crop geometry: turns a recipe's edge fractions into a pixel rectangle and keeps a rectangle
/// inside the straightened image. Pure functions, any thread.
///
/// Rectangles are in pixels of a W × H image, origin at the lower-left corner, y up. Angles are
/// in radians, counter-clockwise; use `cropRotationRadians` to turn a recipe's straighten
/// value into one.

/// The recipe's crop in pixels: x = min(cropLeft, 0.98) W, y = min(cropBottom, 0.98) H (y grows
/// upwards, so the bottom fraction places it), and each side at least 2 % of the image even
/// when opposite fractions add up to more than 0.98, and at least one pixel (the whole side of
/// an image narrower than that); a side widened to one pixel moves back inside the image.
Rect cropRect(const Adjustments& adjustments, double width, double height);

/// The whole pixels a crop rectangle yields: each side rounded to the nearest integer, halves away
/// from zero, and at least 1. The one rounding of a crop's size, wherever it is shown or written.
struct CropPixels {
    std::int64_t width = 0;
    std::int64_t height = 0;

    friend constexpr bool operator==(const CropPixels&, const CropPixels&) = default;
};
CropPixels cropPixelSize(const Rect& crop);

/// The rotation the crop functions expect for a straighten value in degrees: its sign reversed,
/// in radians.
double cropRotationRadians(double straightenDegrees);

/// Whether `rect` lies inside the W × H image rotated by `angle` about its centre, allowing
/// half a pixel on every side: within the image bounds, not empty, and (for a non-zero angle)
/// each corner, turned back by the angle, still inside the unrotated image.
bool cropRectFits(const Rect& rect, double width, double height, double angle);

/// `rect` when it fits; otherwise the rectangle shrunk and moved toward the image centre by the
/// smallest fraction t (found by 24 bisection steps) at which it fits. Sides never drop below
/// one pixel; when nothing fits the result is a 1 × 1 rectangle at the image centre. The result
/// fits (or is that last resort), so fitting it again returns it unchanged.
Rect fitCropRect(const Rect& rect, double width, double height, double angle);

} // namespace core
