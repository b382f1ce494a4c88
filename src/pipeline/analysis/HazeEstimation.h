#pragma once

#include "pipeline/analysis/AnalysisMap.h"
#include "pipeline/analysis/PlaneFilters.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace pipeline {

class Image;
class RenderContext;

// The haze model after the dark-channel prior, computed on the CPU from a float copy of at most
// 512 pixels on the long side. Pure functions: any thread, at the same time; the renders use the
// caller's context. Pixel buffers are width × height × 4 floats (RGBA) in the engine's row
// order; index i is pixel i of that buffer.

/// The colour of the haze (working space) and the map from which the filter graph derives a
/// depth per pixel: red = slope a and green = offset b of a local linear model of the dark
/// channel against the haze guide, blue = an upper bound of the dark channel, alpha = 1.
struct HazeModel {
    std::array<float, 3> airlight{0, 0, 0};
    AnalysisMap hazeMap;
};

using Colour = std::array<float, 3>;

/// Red, green and blue of pixels first … end − 1; a component that is not finite or not above 0
/// becomes 0. Alpha is dropped.
std::vector<Colour> positivePixels(std::span<const float> buffer, std::size_t first, std::size_t end);

/// The airlight: among the brightest 0.1 percent of the dark channel (min filter of radius r
/// over min(r, g, b); at least one pixel), the mean colour of the tenth with the largest
/// r + g + b (at least one). Ties go to the lower pixel index. Black for an empty list.
Colour estimateAirlight(const std::vector<Colour>& colours, int width, int height, int radius);

/// The dark-channel radius for a copy of this size: 2.5 percent of the long side, halved and
/// rounded (halves away from zero); 1 when that is below 2.
int hazeRadius(int width, int height);

/// The haze model of a rendered buffer. Each airlight channel is at least max(floor, 1e-6).
/// Nothing when a side is below 1 or the buffer holds fewer than 4 × width × height floats.
std::optional<HazeModel> hazeModelFromPixels(std::span<const float> buffer, int width, int height,
                                             float airlightFloor);

/// `image` reduced to 512 pixels on the long side, rendered with `context` and modelled.
/// Nothing for a null or empty image or a render that cannot be started.
std::optional<HazeModel> estimateHaze(const Image& image, const RenderContext& context, float airlightFloor);

} // namespace pipeline
