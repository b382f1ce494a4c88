// Editor view tests share one offscreen QApplication and one virtual clock.
#include "ScreenHarness.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    platform::ScopedClockOverride clock(screenClock());
    return RUN_ALL_TESTS();
}
