/*
 * Computes crop rectangles from plain numbers, without reading editor state. A handle drag passes
 * through dragRect, which limits the sides to the unrotated image and holds a ratio through
 * lockRatio, and then through constrainDrag, which pulls the result back until it fits the rotated
 * image. aspectCropRect builds a crop from a ratio alone, and setCropRect turns pixels into the
 * fractions stored in the edit. With y up throughout, bottom is the smaller y.
 */
#include "editor/CropShapes.h"

#include "core/Adjustments.h"
#include "core/CropGeometry.h"

#include <algorithm>
#include <cmath>

namespace editor {

namespace {

constexpr double kMinimumSideFraction = 0.03;
constexpr int kConstrainSteps = 20;

// On a 4000-pixel side, 1 pixel is 0.00025 and becomes 0, while 40 pixels store 0.01. A rectangle
// reaching past the edge gives a negative value, which also ends at 0.
double cropFraction(double value)
{
    // Snapping what the eye cannot see to 0 keeps an untouched edge recognisable as uncropped.
    if (std::abs(value) < 0.0005)
        return 0;
    return std::clamp(value, 0.0, 0.98);
}

bool movesLeft(CropHandle h)
{
    return h == CropHandle::left || h == CropHandle::topLeft || h == CropHandle::bottomLeft;
}
bool movesRight(CropHandle h)
{
    return h == CropHandle::right || h == CropHandle::topRight || h == CropHandle::bottomRight;
}
bool movesTop(CropHandle h)
{
    return h == CropHandle::top || h == CropHandle::topLeft || h == CropHandle::topRight;
}
bool movesBottom(CropHandle h)
{
    return h == CropHandle::bottom || h == CropHandle::bottomLeft || h == CropHandle::bottomRight;
}

core::Rect lockRatio(CropHandle handle, double ratio, const core::Rect& start, double left, double right,
                     double bottom, double top)
{
    const double spanHeight = top - bottom;
    // An edge drag sets one side, and the other follows from the ratio, spreading evenly about the
    // start's centre. A height dragged to 200 at ratio 1.5 gives a width of 300 around the start's
    // midX.
    if (handle == CropHandle::top || handle == CropHandle::bottom) {
        const double w = spanHeight * ratio;
        return {start.midX() - w / 2, bottom, w, spanHeight};
    }
    if (handle == CropHandle::left || handle == CropHandle::right) {
        const double w = right - left;
        const double h = w / ratio;
        return {left, start.midY() - h / 2, w, h};
    }
    // For a corner, the side that is too long for the ratio is shortened, so the result stays
    // within the dragged box: 300 by 100 at ratio 1.5 becomes 150 by 100.
    double w = right - left;
    double h = spanHeight;
    if (w / h > ratio)
        w = h * ratio;
    else
        h = w / ratio;
    // The corner opposite the dragged one stays where it was.
    const bool rightSide = handle == CropHandle::topRight || handle == CropHandle::bottomRight;
    const bool bottomSide = handle == CropHandle::bottomLeft || handle == CropHandle::bottomRight;
    return {rightSide ? start.x : start.maxX() - w, bottomSide ? start.maxY() - h : start.y, w, h};
}

core::Rect interpolate(const core::Rect& a, const core::Rect& b, double t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.width + (b.width - a.width) * t,
            a.height + (b.height - a.height) * t};
}

} // namespace

core::Rect aspectCropRect(double ratio, double cx, double cy, double width, double height, double angle)
{
    // Full width is tried first, and full height when that would be too tall. In a 2000 by 2000
    // image, ratio 0.5 would need a height of 4000, so the crop becomes 1000 by 2000.
    double w = width;
    double h = width / ratio;
    if (h > height) {
        w = ratio * height;
        h = height;
    }
    const double x = std::min(width - w, std::max(cx - w / 2, 0.0));
    const double y = std::min(height - h, std::max(cy - h / 2, 0.0));
    return core::fitCropRect({x, y, w, h}, width, height, angle);
}

void setCropRect(core::Adjustments& edit, const core::Rect& rect, double width, double height)
{
    // Each fraction is the part cut away from its own side: a maxX of 3000 in a 4000-pixel width
    // stores a cropRight of 0.25. Width and height must be above 0, which EditorModel::setCrop
    // checks.
    edit.cropLeft = cropFraction(rect.x / width);
    edit.cropRight = cropFraction(1 - rect.maxX() / width);
    edit.cropBottom = cropFraction(rect.y / height);
    edit.cropTop = cropFraction(1 - rect.maxY() / height);
}

core::Rect dragRect(CropHandle handle, std::optional<double> ratio, const core::Rect& start, double dx, double dy,
                    double width, double height)
{
    if (handle == CropHandle::rotate)
        return start;
    if (handle == CropHandle::move) {
        return {std::min(std::max(start.x + dx, 0.0), width - start.width),
                std::min(std::max(start.y + dy, 0.0), height - start.height), start.width, start.height};
    }
    // A 4000 by 3000 image gives a minimum of 120 pixels for both sides.
    const double m = kMinimumSideFraction * std::max(width, height);
    double left = start.x, right = start.maxX(), bottom = start.y, top = start.maxY();
    // Each moving side is limited to the image edge first and to the minimum size last, so the
    // minimum wins if the two conflict. A corner handle satisfies two of these tests and moves two
    // sides.
    if (movesLeft(handle))
        left = std::min(std::max(start.x + dx, 0.0), start.maxX() - m);
    if (movesRight(handle))
        right = std::max(std::min(start.maxX() + dx, width), start.x + m);
    if (movesTop(handle))
        top = std::max(std::min(start.maxY() + dy, height), start.y + m);
    if (movesBottom(handle))
        bottom = std::min(std::max(start.y + dy, 0.0), start.maxY() - m);
    if (!ratio)
        return {left, bottom, right - left, top - bottom};
    return lockRatio(handle, *ratio, start, left, right, bottom, top);
}

core::Rect constrainDrag(const core::Rect& previous, const core::Rect& proposed, double width, double height,
                         double angle)
{
    if (core::cropRectFits(proposed, width, height, angle))
        return proposed;
    // lo marks the furthest point found to fit and hi one that does not, so returning lo stays on
    // the fitting side. Twenty halvings narrow the gap to about a millionth of the path. If no
    // midpoint fits, lo is still 0 and previous comes back.
    double lo = 0, hi = 1;
    for (int step = 0; step < kConstrainSteps; ++step) {
        const double mid = (lo + hi) / 2;
        if (core::cropRectFits(interpolate(previous, proposed, mid), width, height, angle))
            lo = mid;
        else
            hi = mid;
    }
    return interpolate(previous, proposed, lo);
}

} // namespace editor
