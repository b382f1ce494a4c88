/*
 * Exercises the serial, main and global work queues: order, overlap, cancellation, delays, and
 * what becomes of work when its queue goes away. Posted work writes to the test's locals by
 * reference, so a test usually waits for it, often with an empty sync, before it reads them. The
 * delay tests swap the process clock for one moved by hand, except for one that uses real time.
 * The main queue is shared by the tests, so work left in it would reach the next one.
 */
#include "platform/Clock.h"
#include "platform/GlobalQueues.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"
#include "support/HangLimit.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

using namespace platform;

namespace {

std::string currentThreadName()
{
    // Linux allows a thread name 15 characters and a terminator, so 16 bytes hold the longest one.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

} // namespace

TEST(SerialQueue, RunsWorkInPostingOrderOneAtATime)
{
    auto queue = SerialQueue::make("vellomarine.test-order", QualityOfService::utility);
    std::vector<int> seen;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    for (int i = 0; i < 200; ++i) {
        queue->async([&, i] {
            // fetch_add returns the count from before this item, so anything but 0 means another
            // item had started and not yet finished.
            if (running.fetch_add(1) != 0)
                overlapped = true;
            // The vector has no lock: it relies on the queue running one item at a time.
            seen.push_back(i);
            running.fetch_sub(1);
        });
    }
    // This waits behind the 200 items, so they have all run when it returns and the vector can be
    // read here.
    queue->sync([] {});

    // Stops the test on a wrong count, before the loop indexes past the end.
    ASSERT_EQ(seen.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
    EXPECT_FALSE(overlapped);
}

TEST(SerialQueue, NamesItsThreadAfterTheLastLabelSegmentAndKnowsItIsCurrent)
{
    auto queue = SerialQueue::make("vellomarine.raw-refinement", QualityOfService::userInitiated);
    std::string name;
    bool current = false;
    queue->sync([&] {
        name = currentThreadName();
        current = queue->isCurrent();
    });
    // Only the part after the dot is left; its 14 characters fit the 15 that Linux keeps.
    EXPECT_EQ(name, "raw-refinement");
    EXPECT_TRUE(current);
    EXPECT_FALSE(queue->isCurrent());
}

TEST(SerialQueue, DestructionFinishesQueuedWork)
{
    // Lives outside the block, because the queue still runs items that count here while it is
    // being destroyed.
    std::atomic<int> ran{0};
    {
        auto queue = SerialQueue::make("vellomarine.test-drain", QualityOfService::background);
        for (int i = 0; i < 50; ++i)
            queue->async([&] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 50);
}

TEST(SerialQueue, ReleasedByItsOwnWorkFinishesWhatWasQueuedInsteadOfAborting)
{
    std::atomic<int> ran{0};
    std::promise<void> lastRan;
    auto queue = SerialQueue::make("vellomarine.test-orphan", QualityOfService::background);
    // The future is shared because that makes the lambda copyable, which a std::function would
    // demand.
    std::promise<void> released;
    // The job holds the only reference once the caller lets go, as a job capturing its owner can.
    queue->async([held = queue, go = released.get_future().share()]() mutable {
        // Waits until the caller has let go, so the reset below drops the last reference on the
        // queue's own thread, which cannot join itself.
        go.wait();
        held.reset();
    });
    for (int i = 0; i < 20; ++i)
        queue->async([&] { ++ran; });
    queue->async([&] { lastRan.set_value(); });
    // This must come before the release. The other way round, the job could drop its reference
    // first and the queue would end on the test's thread, which is not the case under test.
    queue.reset();
    released.set_value();

    // The limit turns lost work into a failure instead of a hang. This item was queued last, so
    // once it has run the 20 before it have been counted.
    EXPECT_EQ(lastRan.get_future().wait_for(testing_support::kHangLimit), std::future_status::ready);
    EXPECT_EQ(ran.load(), 20);
}

TEST(WorkItem, CancelledBeforeItStartsNeverRuns)
{
    auto queue = SerialQueue::make("vellomarine.test-cancel", QualityOfService::utility);
    std::promise<void> gate;
    // Keeps the queue busy, so the item below is surely still waiting when it is cancelled.
    queue->async([&] { gate.get_future().wait(); });
    std::atomic<bool> ran{false};
    auto item = WorkItem::make([&] { ran = true; });
    queue->async(item);
    item->cancel();
    item->cancel(); // harmless to repeat
    gate.set_value();
    // Gets past the item's place in the queue; without it the flag could be false only because the
    // item's turn had not come.
    queue->sync([] {});
    EXPECT_FALSE(ran);
    EXPECT_TRUE(item->isCancelled());
}

class DelayedWork : public ::testing::Test {
protected:
    ManualClock m_clock;
    // Members are destroyed in reverse order, so the override ends before the clock it refers to.
    // Keep the clock first.
    ScopedClockOverride m_override{m_clock};
};

TEST_F(DelayedWork, RunsOnlyOnceItsDelayHasPassedOnTheClock)
{
    auto queue = SerialQueue::make("vellomarine.test-after", QualityOfService::utility);
    std::atomic<int> ran{0};
    queue->after(0.8, [&] { ++ran; });

    m_clock.advance(0.79);
    // Gives work that the advance may have made due the time to finish, so a count of 0 means it
    // was not due.
    queue->sync([] {});
    EXPECT_EQ(ran.load(), 0);

    // 0.79 and 0.01 add up to the delay of 0.8, so reaching the deadline is enough; it need not be
    // passed.
    m_clock.advance(0.01);
    queue->sync([] {});
    EXPECT_EQ(ran.load(), 1);

    m_clock.advance(10);
    queue->sync([] {});
    EXPECT_EQ(ran.load(), 1) << "delayed work runs once";
}

TEST_F(DelayedWork, CancelledDelayedWorkIsDropped)
{
    auto queue = SerialQueue::make("vellomarine.test-after-cancel", QualityOfService::utility);
    std::vector<std::string> ran;
    auto save = queue->after(0.8, [&] { ran.push_back("save"); });
    queue->after(0.3, [&] { ran.push_back("preload"); });
    save->cancel();

    // Both deadlines, 0.3 and 0.8, are now behind, so only the cancellation can keep "save" out.
    m_clock.advance(1.0);
    queue->sync([] {});
    EXPECT_EQ(ran, std::vector<std::string>{"preload"});
}

TEST_F(DelayedWork, ItemsDueTogetherRunInDeadlineThenSchedulingOrder)
{
    auto queue = SerialQueue::make("vellomarine.test-after-order", QualityOfService::utility);
    std::vector<int> ran;
    // The numbers give the expected place, not the order of the calls: 0.5 is scheduled first but
    // runs last, and the two items at 0.2 keep the order in which they were scheduled.
    queue->after(0.5, [&] { ran.push_back(3); });
    queue->after(0.2, [&] { ran.push_back(1); });
    queue->after(0.2, [&] { ran.push_back(2); });

    m_clock.advance(1.0);
    queue->sync([] {});
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(DelayedWork, WorkForAQueueThatIsGoneIsDropped)
{
    std::atomic<bool> ran{false};
    {
        auto queue = SerialQueue::make("vellomarine.test-after-gone", QualityOfService::utility);
        queue->after(0.1, [&] { ran = true; });
    }
    m_clock.advance(1.0);
    EXPECT_FALSE(ran);
}

TEST(DelayedWorkOnRealTime, RunsAfterAShortRealDelay)
{
    auto queue = SerialQueue::make("vellomarine.test-real", QualityOfService::utility);
    std::promise<double> ranAt;
    // Read before the work is scheduled, so the measured span cannot come out shorter than the
    // delay itself.
    const double start = processClock().now();
    queue->after(0.02, [&] { ranAt.set_value(processClock().now()); });
    auto future = ranAt.get_future();
    ASSERT_EQ(future.wait_for(testing_support::kHangLimit), std::future_status::ready);
    EXPECT_GE(future.get() - start, 0.02);
}

TEST(MainQueue, UnboundWorkWaitsForDrainAndRunsInOrderAsTheCurrentQueue)
{
    std::vector<int> ran;
    bool current = false;
    auto producer = SerialQueue::make("vellomarine.test-producer", QualityOfService::utility);
    // Posts from another thread, and sync returns only when both items are posted, so the empty
    // list below shows that they wait for the drain.
    producer->sync([&] {
        mainQueue().async([&] { ran.push_back(1); });
        mainQueue().async([&] {
            ran.push_back(2);
            current = mainQueue().isCurrent();
            mainQueue().async([&] { ran.push_back(3); }); // added during the drain
        });
    });
    EXPECT_TRUE(ran.empty());

    // Two items were posted beforehand and the second adds one more while it runs; drain runs and
    // counts that one too.
    EXPECT_EQ(mainQueue().drain(), 3u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(current);
    EXPECT_EQ(mainQueue().drain(), 0u);
}

TEST(MainQueue, RunNextRunsOneItemAtATime)
{
    std::vector<int> ran;
    mainQueue().async([&] {
        ran.push_back(1);
        // Posted only when the first item runs, by which time 2 is already queued, so 3 comes
        // last.
        mainQueue().async([&] { ran.push_back(3); });
    });
    mainQueue().async([&] { ran.push_back(2); });
    EXPECT_TRUE(mainQueue().runNext());
    EXPECT_EQ(ran, (std::vector<int>{1}));
    EXPECT_TRUE(mainQueue().runNext());
    EXPECT_TRUE(mainQueue().runNext());
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3})) << "in posting order, work added meanwhile last";
    EXPECT_FALSE(mainQueue().runNext());
}

TEST(MainQueue, BoundWorkRunsOnTheEventLoopThread)
{
    // QCoreApplication keeps referring to argc and argv, so they are declared before it and
    // outlive it.
    int argc = 1;
    char name[] = "platform_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    bool early = false;
    mainQueue().async([&] { early = true; }); // queued before binding, still delivered
    mainQueue().bindToEventLoop();

    const auto mainThread = std::this_thread::get_id();
    std::thread::id ranOn;
    // Takes the way through a worker thread, so the inner item is posted from a thread other than
    // the one that must run it.
    globalQueue(QualityOfService::userInitiated).async([&] {
        mainQueue().async([&] {
            ranOn = std::this_thread::get_id();
            QCoreApplication::quit();
        });
    });
    // Ends a stuck loop with status 1, while quit makes exec return 0; the status thus tells
    // whether the work arrived.
    QTimer::singleShot(testing_support::kHangLimitMilliseconds, &application, [] { QCoreApplication::exit(1); });
    const int status = QCoreApplication::exec();
    mainQueue().unbindFromEventLoop();

    EXPECT_EQ(status, 0) << "the posted work never arrived";
    EXPECT_TRUE(early);
    EXPECT_EQ(ranOn, mainThread);
}

TEST(GlobalQueue, RunsEightItemsSideBySideOnAnyMachine)
{
    // Items that each wait for all the others prove that the queue runs them side by side: as
    // many as the thumbnails' fast lane keeps running, however few cores the machine has.
    constexpr int kItems = 8;
    for (const QualityOfService qos : {QualityOfService::userInitiated, QualityOfService::utility}) {
        SCOPED_TRACE(int(qos));
        std::mutex mutex;
        std::condition_variable changed;
        // These plain counters are shared by the items and the test, and are touched only under
        // the mutex.
        int started = 0;
        bool gaveUp = false; // one item waited in vain: the others need not wait again
        int sawAll = 0;
        int finished = 0;
        for (int i = 0; i < kItems; ++i) {
            globalQueue(qos).async([&] {
                std::unique_lock lock(mutex);
                ++started;
                changed.notify_all();
                // Waiting gives the mutex up, so the other items can start. The count is tested
                // again because the wait also ends when another item has given up.
                if (changed.wait_for(lock, testing_support::kHangLimit, [&] { return started == kItems || gaveUp; })
                    && started == kItems)
                    ++sawAll;
                else
                    gaveUp = true;
                ++finished;
                // Notified with the lock still held, so the test cannot wake, leave the loop body
                // and destroy the condition variable before this call is made.
                changed.notify_all();
            });
        }
        std::unique_lock lock(mutex);
        // Needs no limit of its own, since an item that has started waits no longer than the hang
        // limit. The items refer to this round's locals, so all must finish before the next round.
        changed.wait(lock, [&] { return finished == kItems; });
        EXPECT_EQ(sawAll, kItems) << "an item waited for a thread until another had ended";
    }
}
