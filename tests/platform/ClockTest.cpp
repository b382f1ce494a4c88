#include "platform/Clock.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Clock, SystemClockIsMonotonic)
{
    SystemClock system;
    const double a = system.now();
    const double b = system.now();
    EXPECT_LE(a, b);
}

TEST(Clock, OverrideReplacesTheProcessClockUntilItEnds)
{
    Clock* before = &processClock();
    {
        ManualClock manual(50.0);
        ScopedClockOverride override(manual);
        EXPECT_EQ(processClock().now(), 50.0);
        manual.advance(0.25);
        EXPECT_EQ(processClock().now(), 50.25);
    }
    EXPECT_EQ(&processClock(), before);
}
