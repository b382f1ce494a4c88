#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "support/UptimeStarts.h"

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

TEST(Clock, AManualCalendarMovesWithVirtualTimeAndCanBeSetWithoutFiringWork)
{
    ManualClock manual(50.0);
    EXPECT_EQ(manual.wallSeconds(), ManualClock::kDefaultWallStart) << "the same date at every run";
    ScopedClockOverride override(manual);
    bool fired = false;
    auto pending = mainQueue().after(1.0, [&] { fired = true; });

    manual.advance(0.5);
    EXPECT_EQ(wallSeconds(), ManualClock::kDefaultWallStart + 0.5);
    manual.setWallSeconds(1'800'000'000.0);
    EXPECT_EQ(manual.now(), 50.5) << "setting the date moves no wait along";
    mainQueue().drain();
    EXPECT_FALSE(fired);
    EXPECT_EQ(wallDateTime().toSecsSinceEpoch(), 1'800'000'000);

    manual.advance(0.5);
    mainQueue().drain();
    EXPECT_TRUE(fired);
    EXPECT_EQ(wallSeconds(), 1'800'000'000.5);
}

// Virtual time starts after the machine's uptime. In some binades (2048–4096 s, 32 768–65 536 s…)
// two half-frame steps sum a few ulps short of a frame added at once: a frame tick must still
// come after exactly two of them, whatever the start.
TEST(Clock, WorkDueAfterAFrameFiresAfterTwoHalfFramesAtAnyStart)
{
    for (const double start : testing_support::uptimeStarts()) {
        ManualClock manual(start);
        ScopedClockOverride override(manual);
        int fired = 0;
        for (int frame = 1; frame <= 12; ++frame) {
            auto pending = mainQueue().after(1.0 / 60.0, [&] { ++fired; });
            manual.advance(1.0 / 120.0);
            manual.advance(1.0 / 120.0);
            mainQueue().drain();
            ASSERT_EQ(fired, frame) << "start " << start;
        }
    }
}
