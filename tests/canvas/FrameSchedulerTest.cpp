#include "CanvasHarness.h"
#include "canvas/FrameScheduler.h"
#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct SchedulerFixture : ::testing::Test {
    std::shared_ptr<platform::SerialQueue> queue =
        platform::SerialQueue::make("vellomarine.test-frames", platform::QualityOfService::userInteractive);
    std::shared_ptr<canvas::FrameScheduler> scheduler = canvas::FrameScheduler::make(queue, 60.0);

    void onQueue(const std::function<void()>& work) { queue->sync(work); }
    void refresh(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            canvasClock().advance(1.0 / 60.0);
            queue->sync([] {});
        }
    }
    bool ticking()
    {
        bool result = false;
        onQueue([&] { result = scheduler->isTicking(); });
        return result;
    }
};

} // namespace

TEST_F(SchedulerFixture, CallbacksRunPerRefreshUntilTheyDecline)
{
    int once = 0;
    int thrice = 0;
    onQueue([&] {
        scheduler->request(1, [&] { ++once; return false; });
        scheduler->request(2, [&] { return ++thrice < 3; });
    });
    refresh(5);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(thrice, 3);
}

TEST_F(SchedulerFixture, ReRegistrationInsideACallbackAndReplacementStand)
{
    std::vector<int> calls;
    onQueue([&] {
        scheduler->request(7, [&] { calls.push_back(1); return true; });
        scheduler->request(7, [&] {
            calls.push_back(2);
            scheduler->request(7, [&] { calls.push_back(3); return false; });
            return false;
        });
    });
    refresh(3);
    EXPECT_EQ(calls, (std::vector<int>{2, 3}));
}

TEST_F(SchedulerFixture, TicksStopJustOverATenthOfASecondAfterTheLastWork)
{
    onQueue([&] { scheduler->request(1, [] { return false; }); });
    refresh(1); // the callback runs here
    refresh(5); // 5/60 s idle: still ticking
    EXPECT_TRUE(ticking());
    refresh(2); // past 0.1 s
    EXPECT_FALSE(ticking());
    onQueue([&] { scheduler->request(2, [] { return false; }); });
    EXPECT_TRUE(ticking());
}
