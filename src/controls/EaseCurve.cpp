/*
 * Evaluates a timing curve in two steps: `progress` solves the x polynomial for the curve
 * parameter found at the elapsed fraction, then feeds that parameter to the y polynomial.
 */
#include "controls/EaseCurve.h"

#include <algorithm>
#include <cmath>

namespace controls {
namespace {

double bezier(double t, double p1, double p2)
{
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

double bezierSlope(double t, double p1, double p2)
{
    const double u = 1 - t;
    return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
}

} // namespace

double EaseCurve::progress(double fraction) const
{
    const double x = std::clamp(fraction, 0.0, 1.0);
    // Newton on x(t) = x; x(t) is monotonic for control x in 0…1, bisection is the fallback.
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(t, m_x1, m_x2) - x;
        const double slope = bezierSlope(t, m_x1, m_x2);
        // Dividing by a nearly flat slope would throw `t` far off, so the loop stops and leaves
        // the rest to the bisection.
        if (std::abs(error) < 1e-7 || std::abs(slope) < 1e-6)
            break;
        t = std::clamp(t - error / slope, 0.0, 1.0);
    }
    if (std::abs(bezier(t, m_x1, m_x2) - x) > 1e-5) {
        double lo = 0, hi = 1;
        // Forty halvings narrow the interval from 1 to about 1e-12.
        for (int i = 0; i < 40; ++i) {
            t = (lo + hi) / 2;
            (bezier(t, m_x1, m_x2) < x ? lo : hi) = t;
        }
    }
    return bezier(t, m_y1, m_y2);
}

} // namespace controls
