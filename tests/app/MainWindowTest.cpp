#include "app/MainWindow.h"

#include <QApplication>

#include <gtest/gtest.h>

TEST(MainWindow, OpensTitledVellomarineWithItsMinimumSize)
{
    int argc = 1;
    char name[] = "app_tests";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);

    app::MainWindow window;
    window.show();

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Vellomarine"));
    EXPECT_EQ(window.objectName(), QStringLiteral("main"));
    EXPECT_GE(window.width(), 960);
    EXPECT_GE(window.height(), 620);
}
