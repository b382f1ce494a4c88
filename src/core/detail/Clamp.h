#pragma once

#include <cmath>

namespace core::detail {

/// `fallback` when `value` is NaN or infinite, otherwise `value` brought into [lower, upper].
inline double finiteClamped(double value, double lower, double upper, double fallback)
{
    if (!std::isfinite(value))
        return fallback;
    return value < lower ? lower : (value > upper ? upper : value);
}

} // namespace core::detail
