#include "platform/BackgroundWork.h"
#include "platform/GlobalQueues.h"
#include "platform/SerialQueue.h"
#include "support/HangLimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kFinishWithin{testing_support::kHangLimitMilliseconds};

// Finishing is for good, so each case runs in a child process of its own.
class BackgroundWorkDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// A static whose destruction a late worker would run into.
struct Table {
    std::atomic<bool> alive{true};
    ~Table() { alive = false; }
};

Table& table()
{
    static Table instance;
    return instance;
}

TEST_F(BackgroundWorkDeathTest, QueuedRunningAndFollowUpWorkEndsBeforeStaticsGo)
{
    EXPECT_EXIT(
        {
            (void)table();
            static std::atomic<int> ran{0};
            auto queue = platform::SerialQueue::make("vellomarine.test-finish", platform::QualityOfService::utility);
            queue->async([] {
                std::this_thread::sleep_for(200ms);
                // Work that the running work posts is part of what finishes.
                platform::globalQueue(platform::QualityOfService::utility).async([] {
                    std::this_thread::sleep_for(100ms);
                    if (table().alive)
                        ++ran;
                });
                ++ran;
            });
            // A queue destroyed by its own work finishes its queued work on a thread left to itself.
            auto* orphan = new std::shared_ptr<platform::SerialQueue>(
                platform::SerialQueue::make("vellomarine.test-orphan", platform::QualityOfService::utility));
            // The deleting work waits until the second item is posted: run at once, it would
            // free the pointer the test still posts through.
            static std::atomic<bool> posted{false};
            (*orphan)->async([orphan] {
                while (!posted)
                    std::this_thread::sleep_for(1ms);
                delete orphan;
            });
            (*orphan)->async([] {
                std::this_thread::sleep_for(200ms);
                if (table().alive)
                    ++ran;
            });
            posted = true;
            const bool finished = platform::finishBackgroundWork(kFinishWithin);
            std::fprintf(stderr, "finished %d, ran %d\n", int(finished), ran.load());
            std::exit(finished && ran == 3 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "finished 1, ran 3");
}

TEST_F(BackgroundWorkDeathTest, LaterWorkIsRefusedDelayedWorkDroppedAndSyncRunsOnTheCaller)
{
    EXPECT_EXIT(
        {
            static std::atomic<int> strays{0};
            auto queue = platform::SerialQueue::make("vellomarine.test-finish", platform::QualityOfService::utility);
            (void)queue->after(0.2, [] { ++strays; });
            const bool finished = platform::finishBackgroundWork(kFinishWithin);
            queue->async([] { ++strays; });
            platform::globalQueue(platform::QualityOfService::background).async([] { ++strays; });
            bool synced = false;
            queue->sync([&] { synced = queue->isCurrent(); });
            std::this_thread::sleep_for(400ms); // past the delayed item's time
            std::fprintf(stderr, "finished %d, strays %d, synced %d\n", int(finished), strays.load(), int(synced));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "finished 1, strays 0, synced 1");
}

TEST_F(BackgroundWorkDeathTest, WorkStillRunningPastTheBoundEndsTheProcessWithItsStatus)
{
    EXPECT_EXIT(
        {
            platform::globalQueue(platform::QualityOfService::utility).async([] { std::this_thread::sleep_for(10s); });
            (void)table();
            // A normal exit would destroy the table under the sleeping worker; the status stays.
            (void)platform::endAfterBackgroundWork(3, 100ms);
            std::exit(0);
        },
        ::testing::ExitedWithCode(3), "still running");
}

// Waiting for idle sees the follow-up work too, gives up on work that does not end, and closes
// nothing: later work still runs.
TEST(BackgroundIdle, WaitsForWorkAndWhatItPostsWithoutRefusingLaterWork)
{
    std::atomic<int> ran{0};
    auto queue = platform::SerialQueue::make("vellomarine.test-idle", platform::QualityOfService::utility);
    queue->async([&] {
        std::this_thread::sleep_for(100ms);
        platform::globalQueue(platform::QualityOfService::utility).async([&] {
            std::this_thread::sleep_for(50ms);
            ++ran;
        });
        ++ran;
    });
    ASSERT_TRUE(platform::waitForBackgroundIdle(kFinishWithin));
    EXPECT_EQ(ran, 2);

    std::promise<void> release;
    platform::globalQueue(platform::QualityOfService::utility).async([&, held = release.get_future().share()] {
        held.wait();
        ++ran;
    });
    EXPECT_FALSE(platform::waitForBackgroundIdle(20ms)) << "an item still waiting is not idle";
    release.set_value();
    ASSERT_TRUE(platform::waitForBackgroundIdle(kFinishWithin));
    EXPECT_EQ(ran, 3);
}

} // namespace
