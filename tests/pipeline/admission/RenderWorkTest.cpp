/*
 * Exercises the gate that decides when a render job may start, given the running jobs and their
 * bytes, recent input, urgent work and memory pressure. Calls that block run on a second thread:
 * the test waits until the gate counts the waiter, changes one condition and then expects the
 * release. Time is virtual, so a quiet period passes only when the test advances the clock. An
 * admitted job holds its slot and bytes until `finish` is called with the same estimate.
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

using namespace pipeline;
using platform::MemoryPressureLevel;

namespace {

using testing_support::kGiB;
// A released waiter returns within the hang limit: a bound load cannot reach, not a timing assertion.
constexpr auto kReleasedWithin = testing_support::kHangLimit;

using Admission = std::expected<void, RenderWork::Refusal>;

class RenderWorkTest : public ::testing::Test {
protected:
    // Pressure changes post to the main queue; draining at both ends keeps them from running in
    // another test.
    void SetUp() override { platform::mainQueue().drain(); }
    void TearDown() override { platform::mainQueue().drain(); }

    /// Runs `admit` on another thread and returns once it blocks in the gate.
    std::future<Admission> admitBlocked(std::int64_t estimate, RenderWork::Test isCancelled = {},
                                        RenderWork::Test isPromoted = {})
    {
        // Read before the thread starts; read later, the count might already include the new
        // waiter and the wait would be for one too many.
        const std::int64_t waitingBefore = m_gate->counters().waiting;
        // The arguments are captured by value because the thread goes on after this function
        // returns. Whatever the tests themselves refer to must live until the result is in.
        auto result = std::async(std::launch::async, [=, this] {
            return m_gate->admit(estimate, isCancelled, isPromoted);
        });
        waitForWaiters(waitingBefore + 1);
        return result;
    }

    std::future<bool> waitQuietBlocked(RenderWork::Test isCancelled = {})
    {
        // `waitQuiet` raises the same waiting count as `admit`, so the same handshake works.
        const std::int64_t waitingBefore = m_gate->counters().waiting;
        auto result = std::async(std::launch::async, [=, this] { return m_gate->waitQuiet(isCancelled); });
        waitForWaiters(waitingBefore + 1);
        return result;
    }

    // Returns void because GoogleTest's fatal assertions can only be used in such functions.
    void waitForWaiters(std::int64_t count)
    {
        ASSERT_TRUE(testing_support::holdsWithin([&] { return m_gate->counters().waiting >= count; }))
            << "fewer than " << count << " admissions began to wait";
    }

    template <typename T>
    static bool isReleased(std::future<T>& result)
    {
        // Bounded in real time, since virtual time stands still by itself. Ask this before calling
        // `get`, which would wait without limit.
        return result.wait_for(kReleasedWithin) == std::future_status::ready;
    }

    void admitNow(std::int64_t estimate) { ASSERT_TRUE(m_gate->admit(estimate)); }

    // Declared ahead of the override and the gate, so it outlives both.
    platform::ManualClock m_clock{1000.0};
    platform::ScopedClockOverride m_override{m_clock};
    std::shared_ptr<platform::ManualMemoryPressureSource> m_source =
        std::make_shared<platform::ManualMemoryPressureSource>();
    std::shared_ptr<RenderWork> m_gate = RenderWork::make(8 * kGiB, m_source);
};

} // namespace

TEST(RenderWorkCaps, ByteCapIsAQuarterOfMemoryUpToThreeGiBAndHardCapIsHalf)
{
    struct Case {
        std::int64_t memory;
        std::int64_t byteCap;
        std::int64_t hardCap;
    };
    // At 12 GiB a quarter is exactly the 3 GiB ceiling. At 64 GiB a quarter would be 16 GiB, so
    // the byte cap stays at 3 while the hard cap goes on growing to 32.
    const Case cases[] = {
        {4 * kGiB, 1 * kGiB, 2 * kGiB},
        {8 * kGiB, 2 * kGiB, 4 * kGiB},
        {12 * kGiB, 3 * kGiB, 6 * kGiB},
        {64 * kGiB, 3 * kGiB, 32 * kGiB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memory);
        const auto gate = RenderWork::make(static_cast<std::uint64_t>(c.memory), nullptr);
        EXPECT_EQ(gate->byteCap(), c.byteCap);
        EXPECT_EQ(gate->hardCap(), c.hardCap);
    }
}

TEST_F(RenderWorkTest, JobLimitIsTwoOrOneWhileEditingOrUnderPressure)
{
    struct Case {
        const char* name;
        bool editing;
        bool pressure;
        int limit;
    };
    const Case cases[] = {
        {"idle", false, false, 2},
        {"editing", true, false, 1},
        {"pressure", false, true, 1},
        {"both", true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh gate for each case starts without jobs. It has no pressure source, so the
        // pressure is reported to it by hand.
        auto gate = RenderWork::make(8 * kGiB, nullptr);
        gate->setEditing(c.editing);
        gate->pressureChanged(c.pressure);
        // Even five jobs of a quarter GiB stay under the 2 GiB byte cap, so only the job limit can
        // stop the loop; the bound of 5 ends it if no limit applies.
        int admitted = 0;
        while (admitted < 5 && gate->canStartNow(kGiB / 4)) {
            ASSERT_TRUE(gate->admit(kGiB / 4));
            ++admitted;
        }
        EXPECT_EQ(admitted, c.limit);
        gate->finish(kGiB / 4);
        EXPECT_TRUE(gate->canStartNow(kGiB / 4)) << "a finished job frees its slot";
    }
}

TEST_F(RenderWorkTest, ByteCapAppliesFromTheSecondJobOn)
{
    // Alone, a job above the 2 GiB cap (but within the hard cap) passes.
    admitNow(3 * kGiB);
    // One of two slots is still free, so it is the bytes that refuse here: 3 GiB already run
    // against a cap of 2.
    EXPECT_FALSE(m_gate->canStartNow(1)) << "any second job would exceed the cap";
    m_gate->finish(3 * kGiB);

    admitNow(kGiB);
    // 1 + 1 GiB makes exactly 2; a single byte more is refused.
    EXPECT_TRUE(m_gate->canStartNow(kGiB)) << "exactly at the cap is within it";
    EXPECT_FALSE(m_gate->canStartNow(kGiB + 1));
    m_gate->finish(kGiB);
    EXPECT_EQ(m_gate->counters().jobs, 0);
    EXPECT_EQ(m_gate->counters().bytes, 0);
}

TEST_F(RenderWorkTest, JobAboveTheHardCapIsRefusedAsARenderFailureEvenWhenIdle)
{
    // Called on the test's own thread: a job over the 4 GiB hard cap has to be refused at once,
    // because no amount of waiting would make it fit.
    const Admission refused = m_gate->admit(4 * kGiB + 1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), RenderWork::Refusal::tooLarge);
    // A job that is too large becomes an error the user sees, while a cancelled one, checked at
    // the end, maps to no error at all.
    EXPECT_EQ(userError(refused.error()), core::ExportError::renderFailed);
    EXPECT_EQ(core::userText(*userError(refused.error())), "The photo couldn't be rendered.");
    EXPECT_FALSE(m_gate->tryStart(4 * kGiB + 1));
    EXPECT_FALSE(m_gate->admit(4 * kGiB + 1, {}, [] { return true; })) << "promotion does not help";
    EXPECT_EQ(m_gate->counters().jobs, 0);

    ASSERT_TRUE(m_gate->admit(4 * kGiB)) << "exactly half the memory still runs";
    m_gate->finish(4 * kGiB);

    EXPECT_EQ(userError(RenderWork::Refusal::cancelled), std::nullopt);
}

TEST_F(RenderWorkTest, InputHoldsJobsBackForTheQuietPeriod)
{
    struct Case {
        const char* name;
        bool editing;
        double quietSeconds;
    };
    // The quiet period after input is five times as long while editing.
    const Case cases[] = {{"browsing", false, 0.12}, {"editing", true, 0.6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_gate->setEditing(c.editing);
        m_gate->noteInput();
        EXPECT_FALSE(m_gate->canStartNow(1));
        EXPECT_FALSE(m_gate->isQuiet());

        // The two advances stop 5 ms before and 5 ms after the end of the period, for example at
        // 0.115 and 0.125 s, so rounding at the exact boundary cannot matter.
        m_clock.advance(c.quietSeconds - 0.005);
        EXPECT_FALSE(m_gate->canStartNow(1));
        EXPECT_FALSE(m_gate->isQuiet());

        m_clock.advance(0.01);
        EXPECT_TRUE(m_gate->canStartNow(1));
        EXPECT_TRUE(m_gate->isQuiet());
    }
}

TEST_F(RenderWorkTest, InputWithItsOwnTimeStampCountsFromThatStamp)
{
    // The input is already 0.1 s old, short of the 0.12 s needed; 0.03 s more makes 0.13. Counted
    // from the call itself, only 0.03 s would have passed.
    m_gate->noteInput(m_clock.now() - 0.1);
    EXPECT_FALSE(m_gate->canStartNow(1));
    m_clock.advance(0.03);
    EXPECT_TRUE(m_gate->canStartNow(1));
}

TEST_F(RenderWorkTest, UrgentWorkHoldsJobsBackUntilTheSurfaceLifetimeHasPassed)
{
    m_gate->beginUrgent();
    EXPECT_FALSE(m_gate->canStartNow(1));
    EXPECT_FALSE(m_gate->isQuiet());

    // Ending urgent work starts a second hold that applies to jobs but not to `isQuiet`. It is
    // still on after 1.19 s and over by 1.21 s.
    m_gate->endUrgent();
    EXPECT_TRUE(m_gate->isQuiet()) << "waitQuiet ignores the surface lifetime";
    EXPECT_FALSE(m_gate->canStartNow(1));
    m_clock.advance(1.19);
    EXPECT_FALSE(m_gate->canStartNow(1));
    m_clock.advance(0.02);
    EXPECT_TRUE(m_gate->canStartNow(1));
    EXPECT_EQ(m_gate->counters().urgent, 0);
}

TEST_F(RenderWorkTest, UrgentPreparationEndsWithoutHoldingJobsBack)
{
    m_gate->beginUrgent();
    auto waiter = admitBlocked(kGiB);

    // The clock does not move, so the release shows both that this ending leaves no further hold
    // and that it wakes the waiters itself.
    m_gate->endUrgentWithoutSurfaceLifetime();
    ASSERT_TRUE(isReleased(waiter));
    EXPECT_TRUE(waiter.get());
    EXPECT_EQ(m_gate->counters().urgent, 0);
    EXPECT_EQ(m_gate->counters().jobs, 1);
}

TEST_F(RenderWorkTest, WaitingJobIsAdmittedWhenARunningJobFinishes)
{
    // Two jobs of 1 GiB use up both slots and the whole 2 GiB cap, so the waiter lacks a slot as
    // well as bytes until one of them finishes.
    admitNow(kGiB);
    admitNow(kGiB);
    auto waiter = admitBlocked(kGiB / 2);

    m_gate->finish(kGiB);
    ASSERT_TRUE(isReleased(waiter));
    EXPECT_TRUE(waiter.get());
    EXPECT_EQ(m_gate->counters().jobs, 2);
    EXPECT_EQ(m_gate->counters().bytes, kGiB + kGiB / 2);
}

TEST_F(RenderWorkTest, WaitingJobNoticesQuietInputAsVirtualTimePasses)
{
    // Nothing else is running, so the recent input is the only thing holding the job back; 0.2 s
    // is past the 0.12 s of browsing.
    m_gate->noteInput();
    auto waiter = admitBlocked(kGiB);

    m_clock.advance(0.2); // no broadcast: the timed slice alone notices
    ASSERT_TRUE(isReleased(waiter));
    EXPECT_TRUE(waiter.get());
}

TEST_F(RenderWorkTest, CancelledWaitLeavesEveryCounterAtZero)
{
    // Atomic because the waiting thread reads it, and declared before the future so that it
    // outlives that thread's use of it.
    std::atomic<bool> cancelled{false};
    // Urgent work stays open throughout, so the waiter can come back only by being cancelled.
    m_gate->beginUrgent();
    auto waiter = admitBlocked(kGiB, [&] { return cancelled.load(); });

    cancelled = true;
    m_clock.advance(0.05); // cancellation is seen within one wait slice
    ASSERT_TRUE(isReleased(waiter));
    const Admission refused = waiter.get();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), RenderWork::Refusal::cancelled);

    // Balances `beginUrgent`, so any count left over below would come from the cancelled
    // admission.
    m_gate->endUrgent();
    const RenderWork::Counters counters = m_gate->counters();
    EXPECT_EQ(counters.jobs, 0);
    EXPECT_EQ(counters.bytes, 0);
    EXPECT_EQ(counters.urgent, 0);
    EXPECT_EQ(counters.waiting, 0);
}

TEST_F(RenderWorkTest, CancellationAtTheMomentOfAdmissionWins)
{
    // The gate is open, so the test is asked only once, right before counting.
    const Admission refused = m_gate->admit(kGiB, [] { return true; });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), RenderWork::Refusal::cancelled);
    // Neither a slot nor bytes may be taken for a job that is refused, since its caller will not
    // call `finish`.
    EXPECT_EQ(m_gate->counters().jobs, 0);
    EXPECT_EQ(m_gate->counters().bytes, 0);
}

TEST_F(RenderWorkTest, PromotedJobPassesUrgentWorkAndPressureAtOnce)
{
    // This small job fills the single slot that pressure leaves, so the next one has to exceed the
    // limit to run.
    admitNow(kGiB / 8);
    m_gate->beginUrgent();
    m_source->deliver(MemoryPressureLevel::critical);
    // Held back four ways now: urgent work, pressure's limit of one job, the byte cap, the
    // surface lifetime to come.
    auto priority = std::make_shared<RenderWork::Priority>();
    // With 1/8 GiB running, 2.5 GiB more goes over the 2 GiB byte cap but stays below the 4 GiB
    // hard cap, which promotion cannot lift. The lambda shares ownership of the priority with the
    // other thread.
    auto waiter = admitBlocked(5 * kGiB / 2, {}, [priority] { return priority->isPromoted(); });

    // Promote first, then broadcast: a waiter woken earlier would find itself not promoted and,
    // with the clock still, go back to waiting.
    priority->promote();
    m_gate->broadcast(); // no clock movement: the broadcast alone releases it
    ASSERT_TRUE(isReleased(waiter));
    EXPECT_TRUE(waiter.get());
    EXPECT_EQ(m_gate->counters().jobs, 2) << "a promoted job is counted like any other";
    m_gate->endUrgent();
}

TEST_F(RenderWorkTest, WaitQuietWaitsForUrgentWorkAndCanBeCancelled)
{
    m_gate->beginUrgent();
    auto quiet = waitQuietBlocked();
    // No time passes, so the release also shows that `waitQuiet` does not sit out the surface
    // lifetime.
    m_gate->endUrgent();
    ASSERT_TRUE(isReleased(quiet));
    EXPECT_TRUE(quiet.get());
    EXPECT_EQ(m_gate->counters().jobs, 0) << "waiting for quiet takes no job slot";

    std::atomic<bool> cancelled{false};
    m_gate->noteInput();
    auto abandoned = waitQuietBlocked([&] { return cancelled.load(); });
    cancelled = true;
    // 0.05 s is less than the 0.12 s quiet period, so the wait can only have ended by
    // cancellation, which it reports as false.
    m_clock.advance(0.05);
    ASSERT_TRUE(isReleased(abandoned));
    EXPECT_FALSE(abandoned.get());
    EXPECT_EQ(m_gate->counters().waiting, 0);
}

TEST_F(RenderWorkTest, TryStartNeverWaitsAndRefusesUnderPressure)
{
    // Stricter than `admit`, which still lets one job through under pressure.
    m_source->deliver(MemoryPressureLevel::warning);
    EXPECT_FALSE(m_gate->tryStart(1)) << "even with no job running";
    EXPECT_EQ(m_gate->counters().jobs, 0);

    m_source->deliver(MemoryPressureLevel::normal);
    // Two jobs of 1 GiB fit exactly. A successful `tryStart` counts like an admission, so each
    // needs its own `finish`.
    EXPECT_TRUE(m_gate->tryStart(kGiB));
    EXPECT_TRUE(m_gate->tryStart(kGiB));
    EXPECT_FALSE(m_gate->tryStart(1)) << "two jobs already run";
    m_gate->finish(kGiB);
    m_gate->finish(kGiB);
    EXPECT_EQ(m_gate->counters().bytes, 0);
}
