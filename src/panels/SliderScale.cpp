/*
 * Maps a slider value to a track position and back; both directions pick their branch by the same
 * zero test, so they undo each other within the range.
 */
#include "panels/SliderScale.h"

#include <algorithm>

namespace panels {
namespace {

// A bound of exactly zero fails the test, so neither half can divide by zero.
bool straddlesZero(const core::AdjustmentSpec::Range& range)
{
    return range.lower < 0 && range.upper > 0;
}

} // namespace

double sliderPosition(const core::AdjustmentSpec::Range& range, double value)
{
    const double v = range.clamp(value);
    if (straddlesZero(range))
        return v >= 0 ? 0.5 + 0.5 * v / range.upper : 0.5 * (v - range.lower) / -range.lower;
    const double span = range.upper - range.lower;
    return span > 0 ? (v - range.lower) / span : 0;
}

double sliderValueAt(const core::AdjustmentSpec::Range& range, double position)
{
    const double p = std::clamp(position, 0.0, 1.0);
    if (straddlesZero(range))
        return p >= 0.5 ? 2 * (p - 0.5) * range.upper : (1 - 2 * p) * range.lower;
    return range.lower + p * (range.upper - range.lower);
}

} // namespace panels
