/*
 * Polls a condition about once a millisecond, testing it before the clock, so one that already
 * holds succeeds even with a limit of zero.
 */
#include "support/HoldsWithin.h"

#include <chrono>
#include <thread>

namespace testing_support {

bool holdsWithin(const std::function<bool()>& condition, double limitSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace testing_support
