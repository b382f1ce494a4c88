#pragma once

#include "pipeline/engine/Image.h"

#include <cmath>

namespace pipeline::detail {

/// A slider value (−100 … 100) as the kernels take it. Recipes arrive sanitised; a stray value
/// that is not finite as a float still never reaches a kernel: it counts as 0.
inline float sliderUnit(double value)
{
    const auto unit = static_cast<float>(value / 100.0);
    return std::isfinite(unit) ? unit : 0.0f;
}

/// A stage whose kernel yields nothing leaves the image (or coverage) as it was.
inline Image orElse(const Image& result, const Image& fallback)
{
    return result.isNull() ? fallback : result;
}

} // namespace pipeline::detail
