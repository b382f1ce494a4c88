#pragma once

namespace core {

/// `n` steps of `step` from zero, written as the decimal number the step's own decimals give
/// (3 × 0.1 is 0.3, not 0.30000000000000004): a value reached by steps and a value typed or
/// stored as that number are the same double, and zero steps are exactly zero. A step with no
/// short decimal form (a third) gives n × step. `step` must be above zero.
double onStepGrid(long long n, double step);

/// The value `steps` steps of `step` away from `value`: the point of the grid of `step` nearest
/// to value + steps × step (halves away from zero), held inside [lower, upper]. A value off the
/// grid (left there by a drag) lands on it with its first step; a step never stays where it
/// started unless a bound holds it. A value that is not a number starts from `lower`; a `step`
/// that is not above zero leaves the value where it is (held inside the bounds).
double steppedValue(double value, long long steps, double step, double lower, double upper);

} // namespace core
