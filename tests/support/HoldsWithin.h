#pragma once

#include <functional>

namespace testing_support {

/// Waits on the calling thread, running no queue work, until `condition` holds (work on other
/// threads goes on meanwhile); false after `limitSeconds` of real time, so that a test fails
/// rather than hangs.
bool holdsWithin(const std::function<bool()>& condition, double limitSeconds = 10);

} // namespace testing_support
