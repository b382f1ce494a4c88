/*
 * Runs main-queue work on the calling thread until a test's condition holds, with one deadline
 * loop serving both public calls. They differ in the step they pass in: a whole drain, or a single
 * item. The step's result says whether it ran anything, which decides if the loop pauses.
 */
#include "support/DrainUntil.h"

#include "platform/MainQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace testing_support {
namespace {

/// Runs main-queue work in `step`s, testing `done` after each, until it holds or the limit passes.
bool runUntil(const std::function<bool()>& done, double limitSeconds, const std::function<bool()>& step)
{
    const auto deadline = std::chrono::steady_clock::now()
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(limitSeconds));
    // Tested before the first step, so a condition that already holds runs no queue work.
    while (!done()) {
        // An empty queue means waiting on other threads, so yield briefly instead of spinning.
        if (!step())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "background work did not finish";
            return false;
        }
    }
    return true;
}

} // namespace

bool drainUntil(const std::function<bool()>& done, double limitSeconds)
{
    return runUntil(done, limitSeconds, [] { return platform::mainQueue().drain() > 0; });
}

bool stepUntil(const std::function<bool()>& done, double limitSeconds)
{
    return runUntil(done, limitSeconds, [] { return platform::mainQueue().runNext(); });
}

} // namespace testing_support
