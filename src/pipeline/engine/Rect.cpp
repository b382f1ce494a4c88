/*
 * Combines rectangles and turns fractional extents into whole pixels. The set operations work on
 * the four edges and convert back to origin and size at the end. Where no area is left they return
 * the default rectangle, so empty results from here compare equal whatever the inputs were.
 */
#include "pipeline/engine/Rect.h"

#include <cmath>

namespace pipeline {

namespace {

// Pixel rectangles stay well inside int so that x + width never overflows.
constexpr double kLargestPixelCoordinate = 1 << 29;
constexpr double kEdgeTolerance = 1.0e-3;

// Limiting each edge to ±2^29 also bounds the size: an infinite extent becomes -2^29 to 2^29, a
// width of 2^30, which still fits an int.
int clampedPixel(double v)
{
    return static_cast<int>(std::clamp(v, -kLargestPixelCoordinate, kLargestPixelCoordinate));
}

} // namespace

IntRect IntRect::intersected(const IntRect& other) const
{
    const int left = std::max(x, other.x);
    const int bottom = std::max(y, other.y);
    const int r = std::min(right(), other.right());
    const int t = std::min(top(), other.top());
    if (r <= left || t <= bottom) {
        return {};
    }
    return {left, bottom, r - left, t - bottom};
}

IntRect IntRect::united(const IntRect& other) const
{
    // An empty operand must not stretch the box: {0, 0, 0, 0} with {100, 100, 10, 10} gives the
    // second rectangle, not {0, 0, 110, 110}.
    if (isEmpty()) {
        return other;
    }
    if (other.isEmpty()) {
        return *this;
    }
    const int left = std::min(x, other.x);
    const int bottom = std::min(y, other.y);
    return {left, bottom, std::max(right(), other.right()) - left, std::max(top(), other.top()) - bottom};
}

Rect Rect::intersected(const Rect& other) const
{
    const double left = std::max(x, other.x);
    const double bottom = std::max(y, other.y);
    const double r = std::min(right(), other.right());
    const double t = std::min(top(), other.top());
    // Written as negations so that a NaN edge arriving here fails the test and yields the empty
    // rectangle.
    if (!(r > left) || !(t > bottom)) {
        return {};
    }
    return {left, bottom, r - left, t - bottom};
}

Rect Rect::united(const Rect& other) const
{
    if (isEmpty()) {
        return other;
    }
    if (other.isEmpty()) {
        return *this;
    }
    const double left = std::min(x, other.x);
    const double bottom = std::min(y, other.y);
    return {left, bottom, std::max(right(), other.right()) - left, std::max(top(), other.top()) - bottom};
}

IntRect Rect::integral() const
{
    // A NaN origin has no pixels; converting it to int would be undefined.
    if (isEmpty() || std::isnan(x) || std::isnan(y)) {
        return {};
    }
    // The tolerance shrinks the rectangle before rounding outwards: a left edge of 2.9995 becomes
    // 3, a right edge of 10.0005 becomes 10.
    const int left = clampedPixel(std::floor(x + kEdgeTolerance));
    const int bottom = clampedPixel(std::floor(y + kEdgeTolerance));
    const int r = clampedPixel(std::ceil(right() - kEdgeTolerance));
    const int t = clampedPixel(std::ceil(top() - kEdgeTolerance));
    // A sliver can vanish here although the source is not empty: from 3 to 3.0005 both edges round
    // to 3.
    if (r <= left || t <= bottom) {
        return {};
    }
    return {left, bottom, r - left, t - bottom};
}

} // namespace pipeline
