#pragma once

#include "pipeline/engine/Rect.h"
#include "pipeline/engine/Rgba.h"

#include <cmath>
#include <optional>

namespace pipeline {

/// A 2-D affine map of image space: (x, y) ↦ (a·x + c·y + tx, b·x + d·y + ty). Compose with
/// `then`, which applies this map first. A plain value; any thread.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    /// Counter-clockwise by `radians` in the y-up image space.
    static AffineTransform rotation(double radians)
    {
        const double cs = std::cos(radians);
        const double sn = std::sin(radians);
        return {cs, sn, -sn, cs, 0, 0};
    }

    /// This map followed by `next`.
    AffineTransform then(const AffineTransform& next) const
    {
        return {a * next.a + b * next.c,   a * next.b + b * next.d,
                c * next.a + d * next.c,   c * next.b + d * next.d,
                tx * next.a + ty * next.c + next.tx, tx * next.b + ty * next.d + next.ty};
    }

    double mapX(double x, double y) const { return a * x + c * y + tx; }
    double mapY(double x, double y) const { return b * x + d * y + ty; }

    /// The smallest rectangle holding the image of `r`'s four corners.
    Rect mapBounds(const Rect& r) const;

    /// The inverse map, or nothing when the map is singular or not finite.
    std::optional<AffineTransform> inverted() const;

    bool isFinite() const
    {
        return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d)
            && std::isfinite(tx) && std::isfinite(ty);
    }
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    /// A shift by whole pixels, which needs no resampling.
    bool isIntegralTranslation() const
    {
        return a == 1 && b == 0 && c == 0 && d == 1 && tx == std::round(tx) && ty == std::round(ty);
    }
};

inline Rect AffineTransform::mapBounds(const Rect& r) const
{
    if (r.isEmpty()) {
        return {};
    }
    const double xs[4] = {mapX(r.x, r.y), mapX(r.right(), r.y), mapX(r.x, r.top()), mapX(r.right(), r.top())};
    const double ys[4] = {mapY(r.x, r.y), mapY(r.right(), r.y), mapY(r.x, r.top()), mapY(r.right(), r.top())};
    double x0 = xs[0], x1 = xs[0], y0 = ys[0], y1 = ys[0];
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, xs[i]);
        x1 = std::max(x1, xs[i]);
        y0 = std::min(y0, ys[i]);
        y1 = std::max(y1, ys[i]);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

inline std::optional<AffineTransform> AffineTransform::inverted() const
{
    const double det = a * d - b * c;
    if (!isFinite() || !std::isfinite(det) || std::abs(det) < 1e-12) {
        return std::nullopt;
    }
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return AffineTransform{ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

} // namespace pipeline
