#pragma once

#include <algorithm>
#include <cstdint>

namespace pipeline {

/// A rectangle of whole pixels: columns x … x + width − 1, rows y … y + height − 1 (row 0 at the
/// bottom). Tiles, regions of interest and texture areas are these. An empty rectangle has a
/// width or height of 0 or less; its position then means nothing.
struct IntRect {
    int x = 0, y = 0, width = 0, height = 0;

    bool isEmpty() const { return width <= 0 || height <= 0; }
    int right() const { return x + width; }
    int top() const { return y + height; }
    std::int64_t pixelCount() const
    {
        return isEmpty() ? 0 : static_cast<std::int64_t>(width) * static_cast<std::int64_t>(height);
    }
    bool contains(const IntRect& other) const
    {
        return other.isEmpty()
            || (other.x >= x && other.y >= y && other.right() <= right() && other.top() <= top());
    }
    IntRect intersected(const IntRect& other) const;
    IntRect united(const IntRect& other) const;
    IntRect insetBy(int dx, int dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }
    IntRect translated(int dx, int dy) const { return {x + dx, y + dy, width, height}; }

    friend constexpr bool operator==(const IntRect&, const IntRect&) = default;
};

/// An image-space rectangle in pixel units, origin at the lower left, y up. Extents of images
/// are these; they may be fractional (after a scale) or infinite (a clamped or constant image).
///
/// Coordinates are doubles so that an infinite extent and the positions of 16k-pixel images stay
/// exact; pixel arithmetic itself is float. `Rect::infinite()` is a very large finite square, so
/// that intersections and unions need no special cases.
struct Rect {
    double x = 0, y = 0, width = 0, height = 0;

    static constexpr double kInfiniteCoordinate = 1.0e12;
    static Rect infinite() { return {-kInfiniteCoordinate, -kInfiniteCoordinate, 2 * kInfiniteCoordinate, 2 * kInfiniteCoordinate}; }
    static Rect of(const IntRect& r) { return {double(r.x), double(r.y), double(r.width), double(r.height)}; }

    bool isEmpty() const { return !(width > 0) || !(height > 0); }
    bool isInfinite() const { return width >= kInfiniteCoordinate || height >= kInfiniteCoordinate; }
    double right() const { return x + width; }
    double top() const { return y + height; }
    Rect intersected(const Rect& other) const;
    Rect united(const Rect& other) const;
    Rect translated(double dx, double dy) const { return {x + dx, y + dy, width, height}; }
    Rect insetBy(double dx, double dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }

    /// The pixels the rectangle touches: edges rounded outwards to whole pixels. Edges within
    /// 1/1000 of a pixel of a whole number count as on it, so float noise in a scale never adds
    /// a column. An infinite rectangle gives a large but finite pixel rectangle; one with a NaN
    /// coordinate gives the empty rectangle.
    IntRect integral() const;

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

} // namespace pipeline
