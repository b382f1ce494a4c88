#include "CanvasHarness.h"
#include "canvas/FrameScheduler.h"
#include "platform/SerialQueue.h"
#include "support/DrainUntil.h"
#include "support/HangLimit.h"
#include "support/UptimeStarts.h"

#include <gtest/gtest.h>

#include <future>
#include <iomanip>
#include <memory>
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

TEST_F(SchedulerFixture, TicksComeARefreshAfterThePreviousStartedWhateverItCost)
{
    // Each call stands for a render pass of 10 ms, the first for one of 20 ms that overruns a refresh.
    std::vector<double> at;
    onQueue([&] {
        scheduler->request(1, [&] {
            at.push_back(canvasClock().now());
            canvasClock().advance(at.size() == 1 ? 0.020 : 0.010);
            return at.size() < 5;
        });
    });
    for (int step = 0; step < 120; ++step) {
        canvasClock().advance(0.001);
        queue->sync([] {});
    }
    ASSERT_EQ(at.size(), 5u);
    constexpr double kInterval = 1.0 / 60.0;
    constexpr double kStep = 0.0015; // ticks are seen on the next millisecond step
    EXPECT_NEAR(at[1] - at[0], 0.020, kStep) << "the refresh passed during the overrun comes at once";
    for (std::size_t i = 2; i < at.size(); ++i)
        EXPECT_NEAR(at[i] - at[i - 1], kInterval, kStep) << "then a refresh apart, not a refresh after the work: " << i;
}

TEST_F(SchedulerFixture, AWorkThatKnowsWhenItMayRunIsNotHeldForTheNextTick)
{
    // The clock ticks with a phase of its own; work due 4 ms from now runs then, and the ticks
    // follow on from it, a refresh apart.
    std::vector<double> at;
    onQueue([&] { scheduler->request(1, [] { return false; }); });
    refresh(1);
    canvasClock().advance(0.005); // 5 ms into the refresh: the next tick is ~12 ms away
    const double due = canvasClock().now() + 0.004;
    onQueue([&] {
        scheduler->request(2, [&] {
            at.push_back(canvasClock().now());
            return at.size() < 3;
        }, due);
    });
    for (int step = 0; step < 60; ++step) {
        canvasClock().advance(0.001);
        queue->sync([] {});
    }
    ASSERT_EQ(at.size(), 3u);
    EXPECT_NEAR(at[0], due, 0.0015);
    EXPECT_NEAR(at[1] - at[0], 1.0 / 60.0, 0.0015);
    EXPECT_NEAR(at[2] - at[1], 1.0 / 60.0, 0.0015);
}

TEST(FrameSchedulerLifetime, AnOwnerThatLetsGoDuringATickDoesNotEndTheQueueOnItsOwnThread)
{
    // The tick's own reference is then the last one, and the scheduler holds its queue: a queue
    // that ended on its own thread would try to join itself.
    auto queue = platform::SerialQueue::make("vellomarine.test-frames", platform::QualityOfService::userInteractive);
    auto scheduler = canvas::FrameScheduler::make(queue, 60.0);
    const std::weak_ptr<platform::SerialQueue> watchedQueue = queue;
    bool ran = false;
    queue->sync([&] {
        scheduler->request(1, [&] {
            scheduler.reset();
            ran = true;
            return false;
        });
    });
    queue.reset();
    canvasClock().advance(1.0 / 60.0);
    EXPECT_TRUE(testing_support::drainUntil([&] { return watchedQueue.expired(); }));
    EXPECT_TRUE(ran);
}

namespace {

/// Runs everything queued on `queue` so far; false when it does not come back (a tick that
/// never ends), so the test fails instead of hanging.
bool fence(platform::SerialQueue& queue)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> reached = done->get_future();
    queue.async([done] { done->set_value(); });
    return reached.wait_for(testing_support::kHangLimit) == std::future_status::ready;
}

} // namespace

// Virtual time starts after the machine's uptime, and half-frame steps sum a few ulps short of a
// frame in some binades: every tick must still run on the step that reaches it, and schedule the
// next, whatever the start.
TEST(FrameSchedulerAtAnyStart, EveryTickRunsOnTheStepThatReachesItAndSchedulesTheNext)
{
    constexpr int kTicks = 8;
    constexpr double kInterval = 1.0 / 60.0;
    for (const double start : testing_support::uptimeStarts()) {
        SCOPED_TRACE(testing::Message() << "start " << std::setprecision(17) << start);
        platform::ManualClock clock(start);
        platform::ScopedClockOverride override(clock);
        auto queue =
            platform::SerialQueue::make("vellomarine.test-frames", platform::QualityOfService::userInteractive);
        auto scheduler = canvas::FrameScheduler::make(queue, 60.0);
        std::vector<double> at;
        queue->sync([&] {
            scheduler->request(1, [&] {
                at.push_back(clock.now());
                return at.size() < kTicks;
            });
        });
        for (int step = 0; step < 2 * (kTicks + 2); ++step) {
            clock.advance(kInterval / 2);
            ASSERT_TRUE(fence(*queue)) << "a tick never ended";
        }
        ASSERT_EQ(at.size(), std::size_t(kTicks));
        for (std::size_t i = 0; i < at.size(); ++i)
            EXPECT_NEAR(at[i] - start, (i + 1) * kInterval, 1e-6) << "tick " << i << " came a step late";
        queue->sync([&] { scheduler.reset(); });
    }
}
