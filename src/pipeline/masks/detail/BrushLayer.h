#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace pipeline::detail {

/// The coverage one dab leaves at a squared distance from its centre: full inside the core,
/// a smoothstep fall-off over the soft ring, nothing from the radius out. The value never rises
/// with the distance, so the dabs of a stroke leave at each pixel the value of the nearest one.
struct DabProfile {
    double radius = 0;
    double soft = 1;
    double core = 0;
    double radius2 = 0;
    double core2 = 0;

    /// `inner`: where the soft ring starts; the ring is at least one pixel wide.
    static DabProfile of(double radius, double inner)
    {
        DabProfile p;
        p.radius = radius;
        p.soft = std::max(radius - inner, 1.0);
        p.core = std::max(radius - p.soft, 0.0);
        p.radius2 = radius * radius;
        p.core2 = p.core * p.core;
        return p;
    }

    bool reaches(double distance2) const { return distance2 < radius2; }

    /// Only for distances the dab reaches.
    std::uint8_t value(double distance2) const
    {
        if (distance2 <= core2)
            return 255;
        const double t = (std::sqrt(distance2) - core) / soft;
        return static_cast<std::uint8_t>(std::trunc((1 - t * t * (3 - 2 * t)) * 255 + 0.5));
    }
};

/// Each pixel of `row` keeps the higher of its value and the dab's at the squared distance
/// distance2[p] × scale: DabProfile::reaches and value without a branch, so that they run in
/// vectors. Clamping the way across the soft ring at 0 gives 255 inside the core, as `value`
/// does; at 1 it keeps the sums finite past the ring (below a pixel of radius the ring outlasts
/// the radius). In doubles the bytes are `value`'s; floats run twice the pixels a step and may
/// round a byte one unit off.
template <typename Real>
void shadeRow(const DabProfile& profile, const Real* distance2, Real scale, std::uint8_t* row, std::size_t count)
{
    const auto core = static_cast<Real>(profile.core);
    const auto soft = static_cast<Real>(profile.soft);
    const auto radius2 = static_cast<Real>(profile.radius2);
#pragma omp simd
    for (std::size_t p = 0; p < count; ++p) {
        const Real pixels2 = distance2[p] * scale;
        const Real t = std::min(std::max((std::sqrt(pixels2) - core) / soft, Real{0}), Real{1});
        const auto value = static_cast<int>((1 - t * t * (3 - 2 * t)) * 255 + Real{0.5}); // truncated, as value()
        row[p] = static_cast<std::uint8_t>(std::max<int>(row[p], pixels2 < radius2 ? value : 0));
    }
}

/// Inclusive pixel bounds in storage coordinates (row 0 at the top).
struct DirtyRect {
    int x0, y0, x1, y1;
};

inline void unite(std::optional<DirtyRect>& into, const DirtyRect& more)
{
    if (!into) {
        into = more;
        return;
    }
    into = DirtyRect{std::min(into->x0, more.x0), std::min(into->y0, more.y0), std::max(into->x1, more.x1),
                     std::max(into->y1, more.y1)};
}

/// The byte raster dabs are drawn into: `height` rows of `width` bytes, the top row first,
/// addressed here by upward rows as the strokes are.
struct LayerView {
    std::uint8_t* bytes = nullptr;
    int width = 0;
    int height = 0;

    std::uint8_t* rowUp(int y) const { return bytes + static_cast<std::size_t>(height - 1 - y) * width; }

    /// The dirty rectangle of upward rows [y0, y1] and columns [x0, x1].
    DirtyRect storageRect(int x0, int y0, int x1, int y1) const { return {x0, height - 1 - y1, x1, height - 1 - y0}; }
};

} // namespace pipeline::detail
