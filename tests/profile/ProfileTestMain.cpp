// The profile tests share one offscreen QApplication. The process clock is a manual one that
// stands still before every test's own virtual time, so a frame tick a test left scheduled
// comes due at once in the next test that moves time (see controls::testing::VirtualTime).
#include "platform/Clock.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    platform::ManualClock standingClock(0.0);
    platform::ScopedClockOverride override(standingClock);
    return RUN_ALL_TESTS();
}
