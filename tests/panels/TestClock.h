#pragma once

#include "platform/Clock.h"

namespace panels_testing {

/// Virtual time for one test, installed as the process clock. Every test's clock starts after
/// the latest time any earlier test reached, so a frame tick an earlier test left scheduled comes
/// due at once instead of stalling this test's animations.
class TestClock {
public:
    TestClock();
    ~TestClock();
    /// Moves time on in frame-sized steps, running the main queue's work as it comes due.
    void advance(double seconds);
    double now() const { return m_clock.now(); }

    /// The start for a clock the test harness owns itself, and the time it reached at its end.
    static double nextStart() { return s_nextStart; }
    static void reached(double time);

private:
    static double s_nextStart;
    platform::ManualClock m_clock;
    platform::ScopedClockOverride m_override{m_clock};
};

} // namespace panels_testing
