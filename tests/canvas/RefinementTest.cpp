/*
 * Checks when the canvas starts a refinement after an edit, how the wait grows when edits keep
 * overtaking it, and what becomes of a refinement that is stale before it runs. A virtual clock
 * drives the timing, while the after-frame state lives on the render queue and is read through
 * onRenderQueue. A finished refinement shows in the session as an exact base with the edit's
 * exposure, and the shared urgent count must be back at zero at the end.
 */
#include "CanvasHarness.h"
#include "canvas/AfterFrame.h"
#include "pipeline/admission/RenderWork.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>

namespace {

/// Reads after-frame state on the render queue, which owns it.
template <class Read>
auto onRenderQueue(CanvasHarness& harness, Read read)
{
    // `read` must return by value, of a type that can be default-constructed and assigned.
    // Capturing by reference works because sync returns after the closure has run.
    decltype(read(harness.canvas->frames().afterFrame())) value{};
    static_cast<platform::SerialQueue&>(*harness.canvas->queue()).sync([&] {
        value = read(harness.canvas->frames().afterFrame());
    });
    return value;
}

std::uint64_t started(CanvasHarness& harness)
{
    return onRenderQueue(harness, [](canvas::AfterFrame& after) { return after.refinementsStarted(); });
}

double backoff(CanvasHarness& harness)
{
    return onRenderQueue(harness, [](canvas::AfterFrame& after) { return after.refineBackoff(); });
}

/// Advances a refresh at a time until a refinement more than `before` has started; the time
/// from `from` to that moment, or infinity.
double untilStarted(CanvasHarness& harness, std::uint64_t before, double from, double limit = 3)
{
    // The clock moves before each check, so the result can be up to one refresh later than the
    // true start. Infinity on timeout makes the callers' upper bounds fail.
    while (canvasClock().now() - from < limit) {
        harness.advance(CanvasHarness::kRefresh);
        if (started(harness) > before)
            return canvasClock().now() - from;
    }
    return INFINITY;
}

} // namespace

TEST(CanvasRefinement, StartsJustAfterTheEditRestsAndLeavesAnExactBase)
{
    testing_support::TempFolder folder;
    const core::Photo photo = gradientDng(folder.path(), "rest.dng");
    const auto session = openSession(photo, 0.5);
    ASSERT_TRUE(session);
    CanvasHarness harness(600, 400);
    harness.canvas->showPhoto(photo, {}, session, std::nullopt);
    harness.advance(0.2);
    EXPECT_EQ(started(harness), 0u) << "an exact base needs no refinement";

    core::Adjustments edit;
    edit.exposure = 0.4;
    const double editedAt = canvasClock().now();
    harness.canvas->setAdjustments(edit);
    const double after = untilStarted(harness, 0, editedAt);
    EXPECT_GE(after, 0.46 - 1e-9) << "the timer fires 0.01 s after the edit is 0.45 s old";
    EXPECT_LT(after, 0.46 + CanvasHarness::kRefresh);
    harness.advance(0.1);
    EXPECT_TRUE(session->baseExact);
    EXPECT_EQ(session->baseParams->exposure, 0.4);
    EXPECT_FALSE(onRenderQueue(harness, [](canvas::AfterFrame& a) { return a.refinementFailure().has_value(); }))
        << "the exact base came from the refinement, not from a failed one";
    EXPECT_EQ(started(harness), 1u);
    EXPECT_EQ(pipeline::RenderWork::shared().counters().urgent, 0);
}

TEST(CanvasRefinement, EditsThatOvertakeRefinementsLengthenTheWait)
{
    testing_support::TempFolder folder;
    const core::Photo photo = gradientDng(folder.path(), "overtake.dng");
    const auto session = openSession(photo, 0.5);
    ASSERT_TRUE(session);
    CanvasHarness harness(600, 400);
    harness.canvas->showPhoto(photo, {}, session, std::nullopt);
    harness.advance(0.2);

    // Each refinement is overtaken by a new RAW edit 0.5 s after it started.
    core::Adjustments edit;
    edit.exposure = 0.1;
    double editedAt = canvasClock().now();
    harness.canvas->setAdjustments(edit);
    // The backoff after each overtaken round, levelling off at 1.05. A round waits 0.46 s plus the
    // previous entry, so the refinements start about 0.46, 0.91, 1.36 and 1.51 s after their
    // edits.
    const double expected[] = {0.45, 0.9, 1.05, 1.05};
    double wait = 0;
    for (std::uint64_t round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const double after = untilStarted(harness, round, editedAt);
        EXPECT_NEAR(after, 0.46 + wait, CanvasHarness::kRefresh + 1e-9);
        harness.advance(0.5);
        edit.exposure += 0.1;
        editedAt = canvasClock().now();
        harness.canvas->setAdjustments(edit);
        // The render queue needs this refresh to see the new edit before the backoff is read.
        harness.advance(CanvasHarness::kRefresh);
        EXPECT_DOUBLE_EQ(backoff(harness), expected[round]);
        wait = expected[round];
    }
    EXPECT_EQ(pipeline::RenderWork::shared().counters().urgent, 0);
}

TEST(CanvasRefinement, ARefinementOvertakenWhileItWaitsIsDroppedAndTheGateReleased)
{
    testing_support::TempFolder folder;
    const core::Photo photo = gradientDng(folder.path(), "stale.dng");
    const auto session = openSession(photo, 0.5);
    ASSERT_TRUE(session);
    CanvasHarness harness(600, 400);
    harness.canvas->showPhoto(photo, {}, session, std::nullopt);
    harness.advance(0.2);
    // The photo's quick preview is prepared up front, so no preparation holds a unit of its own
    // while the refinement is counted below.
    harness.canvas->setControlsIntent(true);
    harness.advance(0.3);
    core::Adjustments edit;
    edit.exposure = 0.3;
    harness.canvas->setAdjustments(edit);
    harness.advance(0.4);

    // Hold the refinement worker, let the refinement start behind it, then edit again.
    std::promise<void> release;
    auto held = release.get_future().share();
    harness.canvas->frames().afterFrame().refinement()->worker()->async([held] { held.wait(); });
    auto& render = static_cast<platform::SerialQueue&>(*harness.canvas->queue());
    for (int step = 0; step < 6 && started(harness) == 0; ++step) {
        // Stepped by hand so that nothing waits for the held worker. The first sync runs what the
        // clock made due, drain runs the main-queue work, and the second sync runs what that work
        // posted back.
        canvasClock().advance(CanvasHarness::kRefresh);
        render.sync([] {});
        platform::mainQueue().drain();
        render.sync([] {});
    }
    ASSERT_EQ(started(harness), 1u);
    EXPECT_EQ(pipeline::RenderWork::shared().counters().urgent, 1) << "the unit is held while the job waits";
    edit.exposure = 0.6;
    harness.canvas->setAdjustments(edit);
    release.set_value();
    harness.advance(CanvasHarness::kRefresh);

    EXPECT_EQ(pipeline::RenderWork::shared().counters().urgent, 0);
    EXPECT_FALSE(onRenderQueue(harness, [](canvas::AfterFrame& a) { return a.refinementFailure().has_value(); }))
        << "a stale result records nothing";
    // Long enough even with a first backoff added: 0.46 + 0.45 = 0.91 s.
    harness.advance(1.5);
    EXPECT_EQ(started(harness), 2u);
    EXPECT_TRUE(session->baseExact);
    EXPECT_EQ(session->baseParams->exposure, 0.6);
}
