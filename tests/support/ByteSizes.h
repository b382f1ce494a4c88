/*
 * Names one gibibyte, 1,073,741,824 bytes, as a signed 64-bit constant.
 */
#pragma once

#include <cstdint>

namespace testing_support {

inline constexpr std::int64_t kGiB = std::int64_t{1} << 30;

} // namespace testing_support
