#pragma once

#include <cstddef>

namespace library {

/// The most failures an error message lists, one a line.
inline constexpr std::size_t kMaxMessageLines = 10;

} // namespace library
