#pragma once

#include <algorithm>

namespace pipeline::detail {

/// How far sharpened luminance may pass its 3 × 3 neighbourhood's range: this fraction of the
/// range, and at most this fraction of the nearer extreme (our choice).
constexpr float kHaloAllowance = 0.02f;

/// `value` (a sharpened luminance) kept within the range [lo, hi] of its pixel's 3 × 3
/// neighbourhood, widened by kHaloAllowance: edges get steeper without halos beside them and
/// noise gets no new dark or bright specks. Scales with the image, so limiting a brighter copy
/// gives the brighter copy of the result.
inline float withinHaloLimit(float value, float lo, float hi)
{
    const float range = hi - lo;
    const float above = std::max(std::min(kHaloAllowance * range, kHaloAllowance * hi), 0.0f);
    const float below = std::max(std::min(kHaloAllowance * range, kHaloAllowance * lo), 0.0f);
    return std::min(std::max(value, lo - below), hi + above);
}

} // namespace pipeline::detail
