#pragma once

#include <limits>

namespace testing_support {

// Values that parsers and clamps must turn away, shared by the tests of several files.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

} // namespace testing_support
