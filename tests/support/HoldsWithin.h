#pragma once

#include "support/HangLimit.h"

#include <functional>

namespace testing_support {

/// Waits on the calling thread until `condition` holds (work on other threads goes on meanwhile;
/// only what `condition` itself runs happens on this one); false after `limitSeconds` of real
/// time, so that a test fails rather than hangs.
bool holdsWithin(const std::function<bool()>& condition, double limitSeconds = kHangLimitSeconds);

} // namespace testing_support
