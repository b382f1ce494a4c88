#include "support/DrainUntil.h"

#include "platform/MainQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace testing_support {

bool drainUntil(const std::function<bool()>& done, double limitSeconds)
{
    const auto deadline = std::chrono::steady_clock::now()
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(limitSeconds));
    while (!done()) {
        if (platform::mainQueue().drain() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "background work did not finish";
            return false;
        }
    }
    return true;
}

} // namespace testing_support
