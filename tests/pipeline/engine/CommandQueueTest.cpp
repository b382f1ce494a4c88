// Command queues, buffers and events: ordering, completion and waits.

#include "pipeline/engine/CommandBuffer.h"
#include "pipeline/engine/CommandQueue.h"
#include "pipeline/engine/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

using namespace pipeline;

TEST(CommandQueue, RunsBuffersInCommitOrderWithHandlersBeforeTheNext)
{
    const auto queue = CommandQueue::make("vellomarine.test-gpu");
    std::mutex mutex;
    std::vector<std::string> log;
    const auto note = [&](std::string s) {
        // Steps and handlers may run on a thread other than the test's, so appends to the log are
        // serialised.
        std::lock_guard lock(mutex);
        log.push_back(std::move(s));
    };
    std::vector<std::shared_ptr<CommandBuffer>> buffers;
    for (int i = 0; i < 3; ++i) {
        auto buffer = queue->commandBuffer();
        // The index is captured by value because the step can run after this loop iteration has
        // ended; the log and mutex are captured by reference and outlive the final wait.
        buffer->encode([&, i] { note("step " + std::to_string(i)); });
        buffer->addCompletedHandler([&, i](CommandBuffer& b) {
            EXPECT_EQ(b.status(), CommandBuffer::Status::completed);
            note("done " + std::to_string(i));
        });
        buffer->commit();
        buffers.push_back(buffer);
    }
    // Waiting for the last buffer is enough, since buffers run in commit order. The log is then
    // read without the lock, so the wait must also cover the last buffer's handler, or "done 2"
    // could be missing.
    buffers.back()->waitUntilCompleted();
    EXPECT_EQ(log, (std::vector<std::string>{"step 0", "done 0", "step 1", "done 1", "step 2", "done 2"}));
    EXPECT_EQ(queue->commandBuffersMade(), 3u);
}

TEST(CommandQueue, CommitNeverWaitsAndEventsOrderWorkAcrossQueues)
{
    const auto producer = CommandQueue::make("vellomarine.test-producer");
    const auto consumer = CommandQueue::make("vellomarine.test-consumer");
    const auto event = Event::make();
    std::atomic<int> value{0};

    auto reader = consumer->commandBuffer();
    // Holds back the steps encoded after it until the event reaches 1, which only the writer below
    // brings about.
    reader->encodeWait(event, 1);
    int seen = -1;
    reader->encode([&] { seen = value.load(); });
    reader->commit(); // returns although the event is not yet signalled
    // Nothing has signalled the event yet, so the reader cannot have finished, however the threads
    // are scheduled.
    EXPECT_NE(reader->status(), CommandBuffer::Status::completed);

    // The writer needs a queue of its own: committed behind the reader on the same queue, it would
    // wait for a buffer that is itself waiting for the writer's signal.
    auto writer = producer->commandBuffer();
    writer->encode([&] { value = 42; });
    // Encoded after the store, so a reader released by the signal finds 42 and not 0.
    writer->encodeSignal(event, 1);
    writer->commit();

    reader->waitUntilCompleted();
    EXPECT_EQ(seen, 42);
    EXPECT_EQ(event->signaledValue(), 1u);
}

TEST(CommandQueue, AFailingStepIsReportedAndLaterStepsStillRun)
{
    const auto queue = CommandQueue::make("vellomarine.test-gpu");
    const auto event = Event::make();
    auto buffer = queue->commandBuffer();
    buffer->encode([] { throw std::runtime_error("band failed"); });
    // The signal follows the throwing step on purpose: if a failure skipped the remaining steps,
    // anyone waiting for this event would never be released.
    buffer->encodeSignal(event, 5);
    buffer->commit();
    buffer->waitUntilCompleted();
    EXPECT_EQ(buffer->error(), "band failed");
    EXPECT_EQ(event->signaledValue(), 5u);
}

TEST(CommandQueue, EmptyBufferCompletesAfterEarlierWork)
{
    const auto queue = CommandQueue::make("vellomarine.test-gpu");
    std::atomic<bool> ran{false};
    auto work = queue->commandBuffer();
    work->encode([&] { ran = true; });
    work->commit();
    auto fence = queue->commandBuffer();
    fence->commit();
    // Only the empty buffer is waited for; the flag can be relied on because that buffer completes
    // after the work committed before it.
    fence->waitUntilCompleted();
    EXPECT_TRUE(ran);
}

TEST(CommandQueue, ShutDownQueueGivesNoBuffers)
{
    const auto queue = CommandQueue::make("vellomarine.test-gpu");
    // Taken before the shutdown but committed after it, to separate refusing new buffers from
    // running those already handed out.
    auto early = queue->commandBuffer();
    queue->shutDown();
    EXPECT_EQ(queue->commandBuffer(), nullptr);
    early->commit(); // buffers handed out before still run
    early->waitUntilCompleted();
    EXPECT_EQ(early->status(), CommandBuffer::Status::completed);
}

TEST(Event, NeverGoesBackAndTimesOut)
{
    Event event;
    event.signal(3);
    // A lower value leaves the event at 3, so waiters for 3 stay satisfied.
    event.signal(2);
    EXPECT_EQ(event.signaledValue(), 3u);
    // A value already reached succeeds even with a zero timeout, while 4 is never signalled and
    // the wait gives up with false.
    EXPECT_TRUE(event.waitUntilSignaled(3, 0.0));
    EXPECT_FALSE(event.waitUntilSignaled(4, 0.01));
}
