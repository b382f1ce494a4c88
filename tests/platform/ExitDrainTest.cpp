/*
 * Checks when registered drains run: with an application object, during its destruction and last
 * registered first; without one, at process exit. The first test puts the application in an inner
 * block so that it can look at the results after its end. The second needs a process that really
 * exits, so it runs as a death test.
 */
#include "platform/ExitDrain.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(ExitDrain, RunsWhileTheApplicationObjectIsDestroyedInReverseOrderAndOnce)
{
    std::vector<std::string> ran;
    bool applicationAlive = false;
    {
        int argc = 1;
        char name[] = "platform_tests";
        char* argv[] = {name, nullptr};
        QCoreApplication application(argc, argv);
        platform::drainBeforeTeardown([&] { ran.push_back("first"); });
        platform::drainBeforeTeardown([&] {
            ran.push_back("second");
            applicationAlive = QCoreApplication::instance() != nullptr;
        });
        EXPECT_TRUE(ran.empty()) << "nothing runs before the end";
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"second", "first"}));
    EXPECT_TRUE(applicationAlive) << "before the application object (and Qt's thread pool) went";
}

TEST(ExitDrainDeathTest, WithoutAnApplicationRunsAtExitWhileQtsThreadPoolStillWorks)
{
    // This style starts the test program afresh for the child instead of going on from a bare
    // fork, so the child has no leftovers of earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::drainBeforeTeardown([] {
                bool ran = false;
                QThreadPool::globalInstance()->start([&ran] { ran = true; });
                QThreadPool::globalInstance()->waitForDone();
                std::fputs(ran ? "drained with the pool\n" : "pool gone\n", stderr);
            });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "drained with the pool");
}

} // namespace
