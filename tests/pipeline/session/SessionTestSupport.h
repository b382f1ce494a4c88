#pragma once

#include "platform/MainQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace session_tests {

/// Runs the main queue until `done` holds, while queue threads work; a failed test after 20 s.
/// The loop only hands the CPU to those threads: no test depends on how long anything takes.
inline bool pumpUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        platform::mainQueue().drain();
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "timed out waiting";
            return false;
        }
        std::this_thread::yield();
    }
    platform::mainQueue().drain();
    return true;
}

} // namespace session_tests
