/*
 * Follows a memory pressure report from its source into the render gate. A report sets the gate's
 * flag at once, may empty the brush rasters and changes how many jobs may run, while observers
 * hear of a changed flag through the main queue. `deliver` therefore drains that queue before a
 * test reads `m_heard`; tests that look at the moment in between talk to the source directly.
 */
#include "pipeline/admission/RenderWork.h"

#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "support/ByteSizes.h"
#include "support/HangLimit.h"
#include "support/HoldsWithin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace pipeline;
using platform::MemoryPressureLevel;

namespace {

using testing_support::kGiB;

/// A gate fed by a manual pressure source, with an observer that records the flag it reads
/// each time the notification arrives, and a counting brush raster emptier.
class RenderWorkPressureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs work left by earlier tests before the observer exists, so it cannot show up in
        // `m_heard`.
        platform::mainQueue().drain();
        m_gate->setBrushRasterEmptier([this] { ++m_emptied; });
        // The observer tests `m_gate` first because one test drops the gate while the observer is
        // still registered.
        m_observer = platform::NotificationCenter::defaultCenter().addObserver(
            kRenderMemoryPressureNotification,
            [this] { m_heard.push_back(m_gate && m_gate->isUnderPressure()); });
    }
    // Runs what is still queued while the members the callbacks use are alive.
    void TearDown() override { platform::mainQueue().drain(); }

    /// Delivers `level` and lets the main queue run what it posted.
    void deliver(MemoryPressureLevel level)
    {
        m_source->deliver(level);
        platform::mainQueue().drain();
    }

    // The override refers to this clock and the gate is made after both, so the gate lives
    // entirely on virtual time.
    platform::ManualClock m_clock{1000.0};
    platform::ScopedClockOverride m_override{m_clock};
    // The fixture keeps its own reference, which lets the source outlive the gate.
    std::shared_ptr<platform::ManualMemoryPressureSource> m_source =
        std::make_shared<platform::ManualMemoryPressureSource>();
    std::shared_ptr<RenderWork> m_gate = RenderWork::make(8 * kGiB, m_source);
    std::atomic<int> m_emptied{0};
    std::vector<bool> m_heard;
    // Declared last, so it is destroyed before the members its callback reads.
    platform::NotificationCenter::Token m_observer;
};

} // namespace

TEST_F(RenderWorkPressureTest, EachFlagChangePostsTheNotificationOnce)
{
    deliver(MemoryPressureLevel::warning);
    EXPECT_TRUE(m_gate->isUnderPressure());
    EXPECT_EQ(m_heard, (std::vector<bool>{true}));

    deliver(MemoryPressureLevel::critical); // still under pressure: the flag does not change
    deliver(MemoryPressureLevel::warning);
    EXPECT_EQ(m_heard, (std::vector<bool>{true}));

    deliver(MemoryPressureLevel::normal);
    EXPECT_FALSE(m_gate->isUnderPressure());
    EXPECT_EQ(m_heard, (std::vector<bool>{true, false}));

    // Repeating a level that leaves the flag as it is posts nothing, at the normal end as well.
    deliver(MemoryPressureLevel::normal);
    EXPECT_EQ(m_heard, (std::vector<bool>{true, false}));
}

TEST_F(RenderWorkPressureTest, NotificationIsPostedOnTheMainQueueNotOnTheReportingThread)
{
    // `deliver` would drain the queue and hide whether the notification was queued or called
    // straight from the report.
    m_source->deliver(MemoryPressureLevel::critical);
    EXPECT_TRUE(m_gate->isUnderPressure()) << "the flag is stored at once";
    EXPECT_TRUE(m_heard.empty());
    platform::mainQueue().drain();
    EXPECT_EQ(m_heard, (std::vector<bool>{true}));
}

TEST_F(RenderWorkPressureTest, BrushRastersAreEmptiedOnPressureNeverWhenItEnds)
{
    deliver(MemoryPressureLevel::warning);
    EXPECT_EQ(m_emptied, 1);
    // Emptying goes by report, not by flag change: the flag stays true here, yet the count rises
    // to 2.
    deliver(MemoryPressureLevel::critical); // harder pressure: whatever was rebuilt goes again
    EXPECT_EQ(m_emptied, 2);
    deliver(MemoryPressureLevel::normal);
    EXPECT_EQ(m_emptied, 2);
}

TEST_F(RenderWorkPressureTest, PressureLowersTheJobLimitAndItsEndRestoresItAndWakesWaiters)
{
    deliver(MemoryPressureLevel::warning);
    // Two jobs of 1 GiB would just fit the 2 GiB byte cap of an 8 GiB machine, so the refusal
    // below comes from the job limit, which pressure lowers to one.
    ASSERT_TRUE(m_gate->admit(kGiB));
    EXPECT_FALSE(m_gate->canStartNow(kGiB));

    auto waiter = std::async(std::launch::async, [this] { return m_gate->admit(kGiB); });
    // Pressure may end only once the other thread is waiting; otherwise it could be admitted
    // without ever having to be woken.
    ASSERT_TRUE(testing_support::holdsWithin([&] { return m_gate->counters().waiting >= 1; }))
        << "the admission never began to wait";

    deliver(MemoryPressureLevel::normal); // no clock movement: the broadcast releases it
    ASSERT_EQ(waiter.wait_for(testing_support::kHangLimit), std::future_status::ready);
    EXPECT_TRUE(waiter.get());
    // The first job was never finished, so it counts along with the released one.
    EXPECT_EQ(m_gate->counters().jobs, 2);
}

TEST_F(RenderWorkPressureTest, SourceOutlivingItsGateReachesNothing)
{
    // A weak pointer watches the gate without holding it, so expiry after the reset shows that the
    // fixture had the last reference.
    std::weak_ptr<RenderWork> weakGate = m_gate;
    m_gate.reset();
    EXPECT_TRUE(weakGate.expired()) << "the source must not keep the gate alive";
    m_source->deliver(MemoryPressureLevel::warning);
    platform::mainQueue().drain();
    EXPECT_TRUE(m_heard.empty());
}
