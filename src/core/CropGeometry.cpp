#include "core/CropGeometry.h"

#include "core/Adjustments.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace core {
namespace {

// Lets a crop edge sit up to half a pixel outside the image, so that rounding in the tool's
// drags or in the angle never rejects a rectangle that looks flush with the edge.
constexpr double kEdgeTolerancePixels = 0.5;
constexpr double kMaxEdgeFraction = 0.98;
constexpr double kMinSideFraction = 0.02;
constexpr int kBisectionSteps = 24;

bool isInsideBounds(const Rect& rect, double width, double height)
{
    return rect.x >= -kEdgeTolerancePixels && rect.y >= -kEdgeTolerancePixels
           && rect.maxX() <= width + kEdgeTolerancePixels
           && rect.maxY() <= height + kEdgeTolerancePixels && rect.width > 0 && rect.height > 0;
}

// The corner (x, y) turned back by the angle about the image centre lies inside the unrotated
// image, with the same tolerance.
bool isCornerInsideRotatedImage(double x, double y, double centreX, double centreY, double cosine,
                                double sine)
{
    const double dx = x - centreX;
    const double dy = y - centreY;
    return std::abs(cosine * dx + sine * dy) <= centreX + kEdgeTolerancePixels
           && std::abs(cosine * dy - sine * dx) <= centreY + kEdgeTolerancePixels;
}

// `rect` shrunk by t and moved from its centre toward the image centre by the same fraction.
// fmax keeps a side of at least one pixel even for a NaN side, and lerp lands exactly on the
// image centre at t = 1, so the last resort is always the promised 1 × 1 at the centre.
Rect shrunkCandidate(const Rect& rect, double width, double height, double t)
{
    const double candidateWidth = std::fmax(rect.width * (1 - t), 1.0);
    const double candidateHeight = std::fmax(rect.height * (1 - t), 1.0);
    const double centreX = std::lerp(rect.midX(), width / 2, t);
    const double centreY = std::lerp(rect.midY(), height / 2, t);
    return Rect{centreX - candidateWidth / 2, centreY - candidateHeight / 2, candidateWidth,
                candidateHeight};
}

// A crop side of less than one pixel (2 % of a tiny image) would yield no output pixel, and the
// canvas, its outlines and the written file would each round it their own way.
struct Span {
    double origin;
    double length;
};
Span atLeastOnePixel(double origin, double length, double imageSide)
{
    const double least = std::min(1.0, imageSide);
    if (!(length < least))
        return {origin, length};
    return {std::max(0.0, std::min(origin, imageSide - least)), least};
}

} // namespace

Rect cropRect(const Adjustments& adjustments, double width, double height)
{
    const double left = std::min(adjustments.cropLeft, kMaxEdgeFraction);
    const double bottom = std::min(adjustments.cropBottom, kMaxEdgeFraction);
    const double keptWidth =
        std::max(1 - adjustments.cropLeft - adjustments.cropRight, kMinSideFraction);
    const double keptHeight =
        std::max(1 - adjustments.cropTop - adjustments.cropBottom, kMinSideFraction);
    const auto [x, w] = atLeastOnePixel(left * width, keptWidth * width, width);
    const auto [y, h] = atLeastOnePixel(bottom * height, keptHeight * height, height);
    return Rect{x, y, w, h};
}

CropPixels cropPixelSize(const Rect& crop)
{
    // Below one (NaN included) is one pixel; the cap only keeps the conversion defined.
    const auto whole = [](double side) { return side >= 1 ? std::llround(std::min(side, 1e15)) : std::int64_t{1}; };
    return {whole(crop.width), whole(crop.height)};
}

double cropRotationRadians(double straightenDegrees)
{
    return -straightenDegrees * std::numbers::pi / 180;
}

bool cropRectFits(const Rect& rect, double width, double height, double angle)
{
    if (!isInsideBounds(rect, width, height))
        return false;
    if (angle == 0)
        return true;

    const double centreX = width / 2;
    const double centreY = height / 2;
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    const auto inside = [&](double x, double y) {
        return isCornerInsideRotatedImage(x, y, centreX, centreY, cosine, sine);
    };
    return inside(rect.x, rect.y) && inside(rect.maxX(), rect.y) && inside(rect.x, rect.maxY())
           && inside(rect.maxX(), rect.maxY());
}

Rect fitCropRect(const Rect& rect, double width, double height, double angle)
{
    if (cropRectFits(rect, width, height, angle))
        return rect;

    // Each corner moves along a straight line toward the centre as t grows, and the region a
    // corner may occupy is convex, so once a candidate fits every larger t fits: bisect for it.
    double lo = 0;
    double hi = 1;
    for (int step = 0; step < kBisectionSteps; ++step) {
        const double t = (lo + hi) / 2;
        if (cropRectFits(shrunkCandidate(rect, width, height, t), width, height, angle))
            hi = t;
        else
            lo = t;
    }
    return shrunkCandidate(rect, width, height, hi);
}

} // namespace core
