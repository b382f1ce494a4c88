#include "platform/Clock.h"
#include "platform/ClockCondition.h"
#include "support/HangLimit.h"
#include "support/HoldsWithin.h"
#include "support/UptimeStarts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

using namespace platform;

namespace {

// A released thread ends within the hang limit: a bound load cannot reach, not a timing assertion.
constexpr auto kReleasedWithin = testing_support::kHangLimit;

class ClockConditionTest : public ::testing::Test {
protected:
    /// Blocks in `waitUntil(deadline)` on another thread; `m_waiting` tells when it sleeps.
    std::future<void> waitOnce(double deadline)
    {
        return std::async(std::launch::async, [this, deadline] {
            std::unique_lock lock(m_condition.mutex());
            m_waiting = true;
            m_condition.waitUntil(lock, deadline);
            m_waiting = false;
        });
    }

    void waitUntilAsleep()
    {
        ASSERT_TRUE(testing_support::holdsWithin([this] {
            std::lock_guard lock(m_condition.mutex());
            return m_waiting;
        })) << "the waiter never began to wait";
    }

    ManualClock m_clock{100.0};
    ScopedClockOverride m_override{m_clock};
    ClockCondition m_condition;
    bool m_waiting = false; // guarded by m_condition's mutex
};

} // namespace

TEST_F(ClockConditionTest, TimedWaitEndsWhenTheManualClockPassesTheDeadline)
{
    auto waiter = waitOnce(100.5);
    waitUntilAsleep();

    m_clock.advance(0.5);
    EXPECT_EQ(waiter.wait_for(kReleasedWithin), std::future_status::ready);
}

TEST_F(ClockConditionTest, BroadcastWakesAWaiterBeforeItsDeadline)
{
    auto waiter = waitOnce(1e9);
    waitUntilAsleep();

    m_condition.broadcast();
    EXPECT_EQ(waiter.wait_for(kReleasedWithin), std::future_status::ready);
}

TEST_F(ClockConditionTest, DeadlineInThePastReturnsAtOnce)
{
    std::unique_lock lock(m_condition.mutex());
    m_condition.waitUntil(lock, 99.0);
    EXPECT_TRUE(lock.owns_lock());
}

// A waiter that sleeps until a frame has passed, as render admission does, is let go by the two
// half-frame steps that make that frame, whatever uptime virtual time starts from.
TEST(ClockConditionAtAnyStart, AWaitForAFrameEndsAfterTwoHalfFrames)
{
    for (const double start : testing_support::uptimeStarts()) {
        ManualClock clock(start);
        ScopedClockOverride override(clock);
        ClockCondition condition;
        std::atomic<bool> asleep{false};
        const double deadline = clock.now() + 1.0 / 60.0;
        auto waiter = std::async(std::launch::async, [&] {
            std::unique_lock lock(condition.mutex());
            asleep = true;
            while (!isDue(deadline, clock.now()))
                condition.waitUntil(lock, deadline);
        });
        ASSERT_TRUE(testing_support::holdsWithin([&] { return asleep.load(); }));
        clock.advance(1.0 / 120.0);
        clock.advance(1.0 / 120.0);
        ASSERT_EQ(waiter.wait_for(kReleasedWithin), std::future_status::ready) << "start " << start;
    }
}
