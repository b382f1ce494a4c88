#pragma once

#include "pipeline/engine/AffineTransform.h"
#include "pipeline/engine/Rect.h"
#include "pipeline/engine/Rgba.h"
#include "pipeline/engine/detail/PixelLanes.h"

#include <algorithm>

// Bilinear sampling along one axis at a time, shared by the general affine node and the axis
// enlargement so that both give the same pixels bit for bit.

namespace pipeline::detail {

/// The two input pixels either side of a mapped coordinate along one axis and their bilinear
/// weights. Indices are clamped into begin … end − 1 so reads stay in the buffer; a clamped
/// tap lies outside the input (transparent) and gets weight zero.
struct AxisTaps {
    int first;
    int second;
    float firstWeight;
    float secondWeight;
};

// Inlined: called per output pixel, and the call costs more than the arithmetic.
[[gnu::always_inline]] inline AxisTaps axisTaps(double coordinate, int begin, int end)
{
    // Clamped to just beyond the input first: taps out there weigh nothing either way, and the
    // conversion to int stays in range. The floor is by hand because the x86-64 baseline has no
    // rounding instruction, so std::floor would be a library call per pixel.
    const double f = std::clamp(coordinate - 0.5, double(begin) - 2, double(end) + 1);
    int i0 = static_cast<int>(f);
    i0 -= double(i0) > f ? 1 : 0;
    const float t = static_cast<float>(f - i0);
    const int first = std::clamp(i0, begin, end - 1);
    const int second = std::clamp(i0 + 1, begin, end - 1);
    const float firstInside = i0 == first ? 1.0f : 0.0f;
    const float secondInside = i0 + 1 == second ? 1.0f : 0.0f;
    return {first, second, (1 - t) * firstInside, t * secondInside};
}

/// Two pixels weighed by a pair of taps.
[[gnu::always_inline]] inline Lanes mix(Lanes a, Lanes b, const AxisTaps& taps)
{
    return a * taps.firstWeight + b * taps.secondWeight;
}

/// Bilinear interpolation of four pixels: rows `low` and `high`, each at columns x.first and
/// x.second. Columns are mixed from rows first, so an enlargement can mix each input column once.
[[gnu::always_inline]] inline Rgba blend(const Rgba* low, const Rgba* high, const AxisTaps& x, const AxisTaps& y)
{
    const Lanes left = mix(loadLanes(low[x.first]), loadLanes(high[x.first]), y);
    const Lanes right = mix(loadLanes(low[x.second]), loadLanes(high[x.second]), y);
    Rgba result;
    storeLanes(result, mix(left, right, x));
    return result;
}

inline Rect mappedExtent(const Rect& extent, const AffineTransform& transform)
{
    return extent.isInfinite() ? Rect::infinite() : transform.mapBounds(extent);
}

// Bilinear sampling reads the two pixel centres either side of each mapped point, so one
// pixel of margin around the mapped output is enough.
inline IntRect bilinearRegionOfInterest(const AffineTransform& inverse, const IntRect& output)
{
    if (output.isEmpty()) {
        return {};
    }
    return inverse.mapBounds(Rect::of(output)).integral().insetBy(-1, -1);
}

} // namespace pipeline::detail
