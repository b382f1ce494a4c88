/*
 * Keeps the start times of successive test clocks apart and moves a clock on frame by frame.
 */
#include "TestClock.h"

#include "platform/MainQueue.h"

#include <algorithm>

namespace panels_testing {

double TestClock::s_nextStart = 1000.0;

TestClock::TestClock() : m_clock(s_nextStart)
{
    // The override is already installed here, so leftover work runs on this test's time.
    platform::mainQueue().drain();
}

TestClock::~TestClock()
{
    reached(m_clock.now());
}

void TestClock::reached(double time)
{
    // Taking the maximum keeps the next start from ever moving back.
    s_nextStart = std::max(s_nextStart, time + 60.0);
}

void TestClock::advance(double seconds)
{
    constexpr double kFrameSeconds = 1.0 / 120.0;
    // The last step takes what remains; the tolerance stops rounding residue from adding another
    // one.
    for (double remaining = seconds; remaining > 1e-12; remaining -= kFrameSeconds) {
        m_clock.advance(std::min(kFrameSeconds, remaining));
        platform::mainQueue().drain();
    }
}

} // namespace panels_testing
