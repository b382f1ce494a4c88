#pragma once

#include "pipeline/engine/Rgba.h"

#include <cstring>

namespace pipeline::detail {

/// One pixel's four channels as a SIMD register (GCC vector extension), for loops that weigh
/// and sum whole pixels. Each lane does exactly the float arithmetic the Rgba operators do, so
/// results match them bit for bit; the compiler only stops splitting the pixel into scalars.
using Lanes = float __attribute__((vector_size(4 * sizeof(float))));

inline Lanes loadLanes(const Rgba& pixel)
{
    Lanes lanes;
    std::memcpy(&lanes, &pixel.r, sizeof(lanes));
    return lanes;
}

inline void storeLanes(Rgba& pixel, Lanes lanes)
{
    std::memcpy(&pixel.r, &lanes, sizeof(lanes));
}

} // namespace pipeline::detail
