/*
 * Relates positions in the drawable to positions in the displayed image, which is the crop, or the
 * whole picture while the crop is being edited. The insets leave a free viewport, the crop gives
 * the displayed size, and together they set the fit scale on which zooming and panning build.
 * Results are computed from the current fields on each call; here only clampCenter writes fields,
 * so a new zoom or centre is bounded once it has run.
 */
#include "canvas/CanvasLayout.h"

#include "core/CropGeometry.h"

#include <algorithm>
#include <cmath>

namespace canvas {

// The floor of one pixel keeps the size positive when the insets exceed the drawable.
double CanvasLayout::freeWidth() const { return std::max(drawable.width - right, 1.0); }

double CanvasLayout::freeHeight() const { return std::max(drawable.height - bottomInset - top - toolTop, 1.0); }

// The bottom inset is added, so y counts from the drawable's bottom edge.
Point CanvasLayout::viewportCenter() const { return {freeWidth() / 2, bottomInset + freeHeight() / 2}; }

double CanvasLayout::angle() const { return core::cropRotationRadians(shown.straighten); }

core::Rect CanvasLayout::cropRect() const
{
    const double w = imageSize.width;
    const double h = imageSize.height;
    if (cropEditing) {
        return {0, 0, w, h};
    }
    const core::Rect rect = core::cropRect(shown, w, h);
    // A crop that no longer fits inside the straightened picture is replaced by a fitted one.
    return core::cropRectFits(rect, w, h, angle()) ? rect : core::fitCropRect(rect, w, h, angle());
}

Size CanvasLayout::displayedSize() const
{
    if (!(imageSize.width > 0)) {
        return {};
    }
    if (cropEditing) {
        return imageSize;
    }
    const core::Rect rect = cropRect();
    return {rect.width, rect.height};
}

namespace {

constexpr double kMarginPoints = 12;

} // namespace

double CanvasLayout::margin() const
{
    if (assess && !cropEditing) {
        return std::max(28 * pointScale, 0.08 * std::min(freeWidth(), freeHeight()));
    }
    return kMarginPoints * pointScale;
}

Size CanvasLayout::fitReserve() const
{
    const double margins = 2 * kMarginPoints * pointScale;
    return {right + margins, bottomInset + top + margins};
}

double CanvasLayout::fitScale() const
{
    const Size shownSize = displayedSize();
    if (!(shownSize.width > 0)) {
        return 1;
    }
    const double m = margin();
    const double usableWidth = std::max(freeWidth() - 2 * m, 1.0);
    const double usableHeight = std::max(freeHeight() - 2 * m, 1.0);
    // The tighter axis wins: 952 x 752 usable pixels for a 4000 x 3000 image give min(0.238,
    // 0.251) = 0.238.
    return std::min(usableWidth / shownSize.width, usableHeight / shownSize.height);
}

Point CanvasLayout::effectiveCenter() const
{
    if (center) {
        return *center;
    }
    const Size shownSize = displayedSize();
    return {shownSize.width / 2, shownSize.height / 2};
}

void CanvasLayout::clampCenter()
{
    // A zoom within 0.01% of fit counts as fit; clearing both fields lets the view follow later
    // size changes.
    if (!zoom || cropEditing || !(*zoom > fitScale() * 1.0001)) {
        zoom.reset();
        center.reset();
        return;
    }
    const Point c = effectiveCenter();
    const Size shownSize = displayedSize();
    const double hx = freeWidth() * 0.5 / *zoom;
    const double hy = freeHeight() * 0.5 / *zoom;
    const auto clampAxis = [](double value, double extent, double half) {
        // An axis that fits entirely is centred. Otherwise the view stops at the edges: extent
        // 4000 and half 1000 keep the centre within 1000 to 3000.
        return extent <= 2 * half ? extent / 2 : std::min(extent - half, std::max(value, half));
    };
    center = Point{clampAxis(c.x, shownSize.width, hx), clampAxis(c.y, shownSize.height, hy)};
}

CanvasLayout::ZoomResult CanvasLayout::zoomAround(double target, std::optional<Point> anchor) const
{
    const double fit = fitScale();
    const double z0 = effectiveZoom();
    const Point c0 = effectiveCenter();
    const Point v = viewportCenter();
    const Point a = anchor.value_or(v);
    // This image point must stay under the anchor. With c0.x 2000, z0 0.5 and an anchor 100 pixels
    // right of centre it is 2200; at zoom 1 the new centre becomes 2100. That centre is not
    // clamped to the edges here.
    const Point under{c0.x + (a.x - v.x) / z0, c0.y + (a.y - v.y) / z0};
    const double z = std::min(maxZoom, std::max(fit, target));
    return {z, {under.x - (a.x - v.x) / z, under.y - (a.y - v.y) / z}};
}

std::optional<CanvasLayout::FittedFrame> CanvasLayout::fittedCropFrame() const
{
    const Size shownSize = displayedSize();
    if (!(shownSize.width > 0) || !(drawable.width > 1)) {
        return std::nullopt;
    }
    const double f = fitScale();
    // Dividing by pointScale turns drawable pixels into points.
    return FittedFrame{(freeWidth() / 2 - shownSize.width * f / 2) / pointScale,
                       (viewportCenter().y - shownSize.height * f / 2) / pointScale, f / pointScale};
}

std::optional<Point> CanvasLayout::imagePoint(Point p) const
{
    if (!(imageSize.width > 0)) {
        return std::nullopt;
    }
    const double z = effectiveZoom();
    const Point c = effectiveCenter();
    const Point v = viewportCenter();
    const Point q{c.x + (p.x - v.x) / z, c.y + (p.y - v.y) / z};
    const Size shownSize = displayedSize();
    if (!(q.x >= 0 && q.x < shownSize.width && q.y >= 0 && q.y < shownSize.height)) {
        return std::nullopt;
    }
    // Inverse of: move the image centre to the origin, rotate, move to the crop's frame.
    const double w = imageSize.width;
    const double h = imageSize.height;
    const core::Rect rect = cropRect();
    const double theta = angle();
    // Offset from the full image's centre, seen from the crop's origin. Without rotation, q.x 50
    // in a crop starting at 100 yields r.x 150.
    const double ux = q.x - (w / 2 - rect.x);
    const double uy = q.y - (h / 2 - rect.y);
    const double cosT = std::cos(theta);
    const double sinT = std::sin(theta);
    const Point r{cosT * ux + sinT * uy + w / 2, -sinT * ux + cosT * uy + h / 2};
    // With straightening, a displayed corner can lie outside the picture.
    if (!(r.x >= 0 && r.x < w && r.y >= 0 && r.y < h)) {
        return std::nullopt;
    }
    return r;
}

} // namespace canvas
