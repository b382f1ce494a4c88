// Values reached by key steps are the numbers a person would write: n steps of 0.1 are the
// double that "0.n" reads as, and stepping back lands on exactly zero.
#include "core/StepGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

/// The double the text of `n` × `step` at `decimals` reads as.
double written(long long n, double step, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(n) * step);
    return std::strtod(text, nullptr);
}

TEST(StepGrid, EveryStepUpAndBackIsTheNumberItsDecimalsWrite)
{
    struct Case {
        double step;
        int decimals;
        double lower, upper;
    };
    // The key steps of the program's sliders: EV rows, whole-number rows, 1 % of the straighten,
    // thumbnail and zoom ranges, and the zoom buttons' eighth.
    const Case cases[] = {{0.1, 1, -4, 4},      {1, 0, -150, 150},   {0.9, 1, -45, 45},
                          {3, 0, -420, 420},     {0.01, 2, 0, 1},     {0.125, 3, 0, 1}};
    for (const Case& c : cases) {
        for (const long long direction : {1LL, -1LL}) {
            SCOPED_TRACE("step " + std::to_string(c.step) + (direction > 0 ? " up" : " down"));
            const long long reach = std::llround((direction > 0 ? c.upper : -c.lower) / c.step);
            double value = 0;
            for (long long n = 1; n <= reach; ++n) {
                value = core::steppedValue(value, direction, c.step, c.lower, c.upper);
                ASSERT_EQ(value, written(direction * n, c.step, c.decimals)) << "after " << n << " steps";
            }
            for (long long n = reach - 1; n >= 0; --n) {
                value = core::steppedValue(value, -direction, c.step, c.lower, c.upper);
                ASSERT_EQ(value, written(direction * n, c.step, c.decimals)) << "back at " << n << " steps";
            }
            EXPECT_FALSE(std::signbit(value)) << "back at plain zero, never minus zero";
        }
    }
}

TEST(StepGrid, TenStepsOfATenthAreExactlyOne)
{
    double value = 0;
    for (int n = 0; n < 10; ++n)
        value = core::steppedValue(value, 1, 0.1, -4, 4);
    EXPECT_EQ(value, 1.0);
    EXPECT_EQ(core::steppedValue(0, 10, 0.1, -4, 4), 1.0) << "one page of ten steps, too";
}

TEST(StepGrid, AValueOffTheGridLandsOnItAndTheBoundsHold)
{
    struct Case {
        double from;
        long long steps;
        double step, lower, upper;
        double lands;
    };
    const Case cases[] = {
        {0.37, 1, 0.1, -4, 4, 0.5},    // nearest to 0.47
        {0.33, 1, 0.1, -4, 4, 0.4},    // nearest to 0.43
        {0.37, -1, 0.1, -4, 4, 0.3},
        {0.05, -1, 0.1, -4, 4, -0.1},  // half a step away: halves away from zero
        {0.02999999, 1, 0.01, 0, 1, 0.04}, // a fraction read back through the canvas's zoom
        {3.95, 1, 0.1, -4, 4, 4},
        {4, 1, 0.1, -4, 4, 4},         // held at the bound
        {98, 5, 1, 1, 100, 100},
        {4, -5, 1, 1, 100, 1},
        {37.3, 5, 1, 1, 100, 42},
        {121, 10, 3, 120, 420, 150},
        {std::numeric_limits<double>::quiet_NaN(), 5, 1, 1, 100, 6}, // a stored size that is no number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.steps) + " × " + std::to_string(c.step));
        EXPECT_EQ(core::steppedValue(c.from, c.steps, c.step, c.lower, c.upper), c.lands);
    }
}

TEST(StepGrid, ACountedStepIsWrittenWithTheStepsDecimals)
{
    EXPECT_EQ(core::onStepGrid(3, 0.1), 0.3);
    EXPECT_EQ(core::onStepGrid(-7, 0.9), -6.3);
    EXPECT_EQ(core::onStepGrid(33, 0.01), 0.33);
    EXPECT_EQ(core::onStepGrid(0, 0.1), 0.0);
    EXPECT_EQ(core::onStepGrid(3, 1.0 / 3), 1.0) << "a step with no short decimal form counts plainly";
}

} // namespace
