#pragma once

#include "pipeline/engine/Texture.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace raw_tests {

/// CIE L*a*b* (D65 white) of a linear sRGB colour.
inline std::array<double, 3> labOf(double r, double g, double b)
{
    const double x = (0.412453 * r + 0.357580 * g + 0.180423 * b) / 0.950456;
    const double y = 0.212671 * r + 0.715160 * g + 0.072169 * b;
    const double z = (0.019334 * r + 0.119193 * g + 0.950227 * b) / 1.088754;
    const auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

inline std::array<double, 3> labOf(const pipeline::Rgba& p)
{
    return labOf(p.r, p.g, p.b);
}

/// CIE 1976 colour difference.
inline double deltaE(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

} // namespace raw_tests
