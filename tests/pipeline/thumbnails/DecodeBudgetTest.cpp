/*
 * Exercises a byte budget that limits how much decoding runs at once. A ticket takes its bytes
 * when built, blocking while they do not fit, and gives them back when destroyed. The tests queue
 * a second thread behind held tickets, wait until the budget reports it as waiting, then release
 * bytes to let it through.
 */
#include "pipeline/thumbnails/DecodeBudget.h"

#include "support/HoldsWithin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace {

using pipeline::DecodeBudget;

constexpr std::int64_t kMiB = 1 << 20;

// Starts a thread that takes `bytes` and reports when it holds them.
std::jthread taker(DecodeBudget& budget, std::int64_t bytes, std::atomic<bool>& holds)
{
    // The flag is set only once the ticket's constructor has returned. The ticket ends with the
    // lambda, so after a join the bytes are back.
    return std::jthread([&budget, bytes, &holds] {
        const DecodeBudget::Ticket ticket(budget, bytes);
        holds = true;
    });
}

TEST(DecodeBudget, DecodesBeyondTheCapacityWaitUntilBytesAreGivenBack)
{
    DecodeBudget budget(100 * kMiB);
    auto first = std::make_unique<DecodeBudget::Ticket>(budget, 48 * kMiB);
    { const DecodeBudget::Ticket second(budget, 48 * kMiB); } // fits beside the first
    auto second = std::make_unique<DecodeBudget::Ticket>(budget, 48 * kMiB);
    std::atomic<bool> thirdHolds = false;
    auto third = taker(budget, 48 * kMiB, thirdHolds);
    // Waits until the thread is queued; checked sooner, the flag could be false merely because the
    // thread had not started.
    ASSERT_TRUE(testing_support::holdsWithin([&] { return budget.waiting() == 1; }));
    EXPECT_FALSE(thirdHolds) << "three 48 MiB decodes exceed 100 MiB";
    EXPECT_EQ(budget.inUse(), 96 * kMiB);
    // Leaves 48 MiB in use, so the third's 48 make 96 and fit.
    second.reset();
    third.join();
    EXPECT_TRUE(thirdHolds);
    first.reset();
    EXPECT_EQ(budget.inUse(), 0);
}

TEST(DecodeBudget, APhotoLargerThanTheWholeBudgetDecodesAlone)
{
    DecodeBudget budget(100 * kMiB);
    { const DecodeBudget::Ticket huge(budget, 300 * kMiB); } // must not wait forever
    auto small = std::make_unique<DecodeBudget::Ticket>(budget, 1 * kMiB);
    std::atomic<bool> hugeHolds = false;
    auto huge = taker(budget, 300 * kMiB, hugeHolds);
    ASSERT_TRUE(testing_support::holdsWithin([&] { return budget.waiting() == 1; }));
    EXPECT_FALSE(hugeHolds) << "an oversized decode waits until it is alone";
    small.reset();
    huge.join();
    EXPECT_TRUE(hugeHolds);
    EXPECT_EQ(budget.inUse(), 0);
}

TEST(DecodeBudget, WorkOfNoBytesNeverWaitsEvenBesideAnOversizedDecode)
{
    DecodeBudget budget(100 * kMiB);
    auto huge = std::make_unique<DecodeBudget::Ticket>(budget, 300 * kMiB);
    auto small = std::async(std::launch::async, [&budget] { const DecodeBudget::Ticket ticket(budget, 0); });
    // Recorded before the release, which would let a queued ticket through and hide the wait.
    const bool passed = small.wait_for(testing_support::kHangLimit) == std::future_status::ready;
    EXPECT_EQ(budget.inUse(), 300 * kMiB);
    huge.reset(); // lets a queued one finish either way
    small.wait();
    EXPECT_TRUE(passed) << "work of no bytes queued behind the oversized decode";
}

} // namespace
