/*
 * Settles how far a RAW photo is reduced in decoding and the size it ends up at, both from the
 * clamped scale.
 */
#include "pipeline/raw/RawScale.h"

#include <algorithm>
#include <cmath>

namespace pipeline {

double clampedRawScale(double scale)
{
    if (std::isnan(scale))
        return 1.0;
    return std::min(std::max(scale, 0.01), 1.0);
}

float rawScaleFactorFor(double scale, double targetLongEdge, PixelSize fileSize)
{
    const double s = clampedRawScale(scale);
    const double longEdge = std::max(std::max(fileSize.width, fileSize.height), 1);
    const double r = std::min(targetLongEdge / longEdge, 1.0);
    // Target 1400 of 6000 gives r ≈ 0.233 and log2 ≈ −2.1, rounded up to −2, so f is 0.25; a scale
    // of 0.5 would win.
    const double f = std::exp2(std::ceil(std::log2(std::max(r, 1e-9))));
    return static_cast<float>(s <= f ? f : s);
}

PixelSize rawExtentSizeFor(double scale, PixelSize fileSize)
{
    const double s = clampedRawScale(scale);
    return {std::max(static_cast<int>(std::round(s * fileSize.width)), 1),
            std::max(static_cast<int>(std::round(s * fileSize.height)), 1)};
}

} // namespace pipeline
