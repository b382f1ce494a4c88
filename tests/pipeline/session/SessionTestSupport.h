#pragma once

#include "platform/MainQueue.h"
#include "support/DrainUntil.h"

#include <functional>

namespace session_tests {

/// Runs the main queue until `done` holds, while queue threads work (a failed test after the hang limit),
/// then once more, for work the last step posted.
inline bool pumpUntil(const std::function<bool()>& done)
{
    if (!testing_support::drainUntil(done))
        return false;
    platform::mainQueue().drain();
    return true;
}

} // namespace session_tests
