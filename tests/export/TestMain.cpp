#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// Date stamps and borders are drawn with QPainter, which wants a GUI application; the offscreen
// platform needs no display.
int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
