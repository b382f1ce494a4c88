#include "CanvasHarness.h"
#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

/// A photo shown through a grey stand-in, so that passes render without any file.
struct PacingFixture : ::testing::Test {
    CanvasHarness harness;
    core::Photo photo = [] {
        core::Photo p;
        p.url = "/photos/pacing.jpg";
        return p;
    }();

    void SetUp() override
    {
        const auto generation = harness.canvas->showPhoto(photo, {}, nullptr, std::nullopt);
        QImage grey(60, 40, QImage::Format_RGB32);
        grey.fill(QColor(128, 128, 128));
        harness.canvas->setLayoutInputs(grey, photo, generation, {600, 400});
        harness.advance(0.6); // edits are long past: requests are served at once
    }
    std::uint64_t passes() { return harness.canvas->frames().passCount(); }
};

/// Blocks the first render that reaches it until released, so a test can act during a pass.
struct PassGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;

    void enterAndWait()
    {
        std::unique_lock lock(mutex);
        if (entered)
            return;
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    }
    void waitEntered()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return entered; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

} // namespace

TEST_F(PacingFixture, TenRequestsWhileIdleGiveOnePass)
{
    // The render queue is held while the requests arrive: otherwise its thread may start the
    // first pass between two of them, and a request during a pass rightly asks for one more.
    auto gate = std::make_shared<PassGate>();
    harness.canvas->queue()->async([gate] { gate->enterAndWait(); });
    gate->waitEntered();
    const auto before = passes();
    for (int i = 0; i < 10; ++i)
        harness.canvas->requestFrame();
    gate->release();
    harness.settle();
    harness.advance(0.1);
    EXPECT_EQ(passes() - before, 1u);
}

TEST_F(PacingFixture, RequestsDuringAPassGiveExactlyOneMore)
{
    auto gate = std::make_shared<PassGate>();
    const auto before = passes();
    harness.canvas->frames().runDuringNextPass([gate] { gate->enterAndWait(); });
    harness.canvas->requestFrame();
    gate->waitEntered();
    for (int i = 0; i < 3; ++i)
        harness.canvas->requestFrame();
    gate->release();
    harness.settle();
    EXPECT_EQ(passes() - before, 1u); // the further pass waits for a refresh
    harness.advance(0.2);
    EXPECT_EQ(passes() - before, 2u);
}

TEST_F(PacingFixture, WhileEditingPassesStartAtLeastOneRefreshApart)
{
    // Pass starts, not ends: this thread moves the clock on while a pass may still be running.
    std::vector<double> starts;
    harness.canvas->presented()->setListener([&](const canvas::PresentedFrame& frame) {
        starts.push_back(frame.startedAt);
    });
    core::Adjustments edit;
    for (int i = 0; i < 30; ++i) {
        edit.brightness = i * 0.01;
        harness.canvas->setAdjustments(edit);
        canvasClock().advance(0.005);
        harness.settle();
    }
    harness.advance(0.2);
    harness.canvas->presented()->setListener({});
    ASSERT_GE(starts.size(), 5u);
    for (std::size_t i = 1; i < starts.size(); ++i)
        EXPECT_GE(starts[i] - starts[i - 1], 1.0 / 60.0 - 1e-6) << i;
}

TEST_F(PacingFixture, FramesInFlightNeverExceedTwo)
{
    // The main thread is busy (its queue is not drained): frames pile up unpresented.
    auto& render = static_cast<platform::SerialQueue&>(*harness.canvas->queue());
    core::Adjustments edit;
    int most = 0;
    for (int i = 0; i < 12; ++i) {
        edit.brightness = i * 0.02;
        harness.canvas->setAdjustments(edit);
        canvasClock().advance(1.0 / 60.0);
        render.sync([] {});
        most = std::max(most, harness.canvas->frames().framesInFlight());
    }
    EXPECT_EQ(most, 2);
    harness.settle();
    harness.advance(0.6);
    EXPECT_EQ(harness.canvas->frames().framesInFlight(), 0);
    // The held-back request still reached the screen once the main thread caught up.
    harness.canvas->requestFrame();
    harness.settle();
    EXPECT_EQ(harness.canvas->inputsSnapshot().busy, false);
}

TEST_F(PacingFixture, AnEditThatMustWaitRunsOneRefreshAfterThePreviousPass)
{
    std::vector<double> starts;
    harness.canvas->presented()->setListener([&](const canvas::PresentedFrame& frame) {
        starts.push_back(frame.startedAt);
    });
    core::Adjustments edit;
    edit.brightness = 0.1;
    harness.canvas->setAdjustments(edit);
    harness.settle();
    ASSERT_EQ(starts.size(), 1u);
    // Too soon for another pass: it waits for the pacing interval, not for a tick of the clock's own phase.
    canvasClock().advance(0.005);
    edit.brightness = 0.2;
    harness.canvas->setAdjustments(edit);
    for (int step = 0; step < 40 && starts.size() < 2; ++step) {
        canvasClock().advance(0.001);
        harness.settle();
    }
    harness.canvas->presented()->setListener({});
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_NEAR(starts[1] - starts[0], 1.0 / 60.0, 0.0015);
}
