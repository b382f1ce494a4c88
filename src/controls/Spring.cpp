/*
 * Integrates a damped spring in short sub-steps and reports whether it is still moving.
 */
#include "controls/Spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace controls {

bool Spring::step(double dt, double response, double damping, double epsilon)
{
    constexpr double kLongestStepSeconds = 0.05;
    constexpr double kSubStepSeconds = 1.0 / 240.0;
    // A late frame of 0.2 s is cut to 0.05 s, about 12 sub-steps.
    double remaining = std::min(dt, kLongestStepSeconds);
    const double omega = 2 * std::numbers::pi / std::max(response, 1e-6);
    while (remaining > 0) {
        const double h = std::min(remaining, kSubStepSeconds);
        velocity += h * (-omega * omega * (value - target) - 2 * damping * omega * velocity);
        value += h * velocity;
        remaining -= h;
    }
    // Both tests are needed: a spring crossing its target at speed is close but not settled.
    if (std::abs(value - target) < epsilon && std::abs(velocity) < 10 * epsilon) {
        value = target;
        velocity = 0;
        return false;
    }
    return true;
}

} // namespace controls
