#pragma once

#include <cmath>
#include <vector>

namespace testing_support {

/// Starts for virtual time as a machine's uptime gives them: a few hundred, spread evenly on a
/// log scale from 1000 s to past 10⁷ s, each with a fraction of its own. Sums of fractional
/// steps round differently in every binade, so a wait on virtual time that holds at one start
/// can miss its deadline at another.
inline std::vector<double> uptimeStarts()
{
    constexpr int kCount = 300;
    constexpr double kFirst = 1000.0;
    constexpr double kLast = 2.0e7;
    std::vector<double> starts;
    starts.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
        const double whole = std::floor(kFirst * std::pow(kLast / kFirst, i / double(kCount - 1)));
        const double fraction = std::fmod(i * 0.6180339887498949, 1.0);
        starts.push_back(whole + fraction);
    }
    return starts;
}

} // namespace testing_support
