#include "core/StepGrid.h"

#include <algorithm>
#include <cmath>

namespace core {

namespace {

constexpr int kMostDecimals = 9;

/// The fewest decimals that write `step` (to a millionth of their last digit: the rounding of a
/// decimal step into a double); none when even the most do not.
int decimalsOf(double step)
{
    double scale = 1;
    for (int decimals = 0; decimals <= kMostDecimals; ++decimals, scale *= 10) {
        const double scaled = step * scale;
        if (std::abs(scaled - std::round(scaled)) <= 1e-6)
            return decimals;
    }
    return -1;
}

} // namespace

double onStepGrid(long long n, double step)
{
    const int decimals = decimalsOf(step);
    if (decimals < 0)
        return static_cast<double>(n) * step;
    const double scale = std::pow(10.0, decimals);
    // A whole number of the step's smallest units, divided once: the division rounds to the
    // double nearest the decimal number, as reading its text would.
    const auto units = static_cast<long long>(std::llround(step * scale));
    return static_cast<double>(n * units) / scale;
}

double steppedValue(double value, long long steps, double step, double lower, double upper)
{
    if (!std::isfinite(value))
        value = lower;
    if (!(step > 0))
        return std::clamp(value, lower, upper);
    const long long n = std::llround(value / step + static_cast<double>(steps));
    return std::clamp(onStepGrid(n, step), lower, upper);
}

} // namespace core
