#pragma once

#include "pipeline/engine/Image.h"

namespace pipeline::detail {

/// A slider value (−100 … 100) as the kernels take it.
inline float sliderUnit(double value)
{
    return static_cast<float>(value / 100.0);
}

/// A stage whose kernel yields nothing leaves the image (or coverage) as it was.
inline Image orElse(const Image& result, const Image& fallback)
{
    return result.isNull() ? fallback : result;
}

} // namespace pipeline::detail
