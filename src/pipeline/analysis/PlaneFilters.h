#pragma once

#include <vector>

namespace pipeline {

// Neighbourhood filters on float planes for the haze model. A plane is width × height floats,
// row-major (index y · width + x). Windows are squares of radius r clipped at the borders.
// Pure functions: any thread, each call allocates its own planes. The arithmetic order is fixed
// so that a haze model is reproducible bit for bit.

using Plane = std::vector<float>;

/// The minimum over each pixel's window, in two passes (rows, then columns). A NaN never
/// becomes the minimum; a window of NaN only gives the largest finite float. A plane with a
/// zero side is returned as it is.
Plane minFilter(const Plane& plane, int width, int height, int radius);

/// The mean over each pixel's clipped window, through a summed-area table of doubles; stored as
/// floats. Radius 0 returns the plane.
Plane boxMean(const Plane& plane, int width, int height, int radius);

/// The guided filter's smoothed coefficients: `p` modelled as a · guide + b in each window of
/// radius r (variance regularised by `eps`), then a and b each averaged over the same windows.
struct GuidedCoefficients {
    Plane a;
    Plane b;
};
GuidedCoefficients guidedFilterCoefficients(const Plane& p, const Plane& guide, int width, int height, int radius,
                                            float eps);

/// Reconstruction by dilation of min(seed, mask) under `mask` (8-connected): alternating forward
/// and backward raster sweeps until nothing changes, at most 64 passes. The result never exceeds
/// the mask and grows the seed's values across the mask's plateaus.
Plane reconstructByDilation(const Plane& seed, const Plane& mask, int width, int height);

} // namespace pipeline
