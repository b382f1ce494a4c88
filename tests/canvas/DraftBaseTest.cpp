#include "CanvasHarness.h"
#include "canvas/CanvasPreparation.h"
#include "canvas/FrameComposition.h"
#include "pipeline/engine/CommandBuffer.h"
#include "pipeline/engine/CommandQueue.h"
#include "pipeline/engine/Event.h"
#include "pipeline/source/ImageSource.h"
#include "support/HangLimit.h"
#include "support/TempFolder.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

/// While a RAW white balance is dragged the canvas draws draft bases; once the edits rest a
/// frame of its own, with no further input, replaces the draft by an exact base.
TEST(CanvasDraftBase, AnExactBaseFollowsOnceTheDragRests)
{
    testing_support::TempFolder folder;
    const core::Photo photo = gradientDng(folder.path(), "drag.dng");
    const auto session = openSession(photo, 0.5);
    ASSERT_TRUE(session);

    CanvasHarness harness(600, 400);
    harness.canvas->showPhoto(photo, {}, session, std::nullopt);
    harness.advance(0.2);
    const core::Adjustments edit = harness.drag(6, [](core::Adjustments& e, int step) { e.temperature = step * 8.0; });
    EXPECT_FALSE(session->baseExact) << "a draft stands while the user drags";
    harness.advance(0.6);
    EXPECT_TRUE(session->baseExact);
    EXPECT_EQ(session->baseParams->temperature, edit.temperature);
}

/// Frames drawn during a drag are reduced to the canvas with a shorter filter: even a photo
/// whose base is always exact gets a frame of its own once the edits rest, and that frame is
/// the one a canvas opened on the final edit draws.
TEST(CanvasDraftBase, AFrameAtRestFollowsADragOfABitmap)
{
    testing_support::TempFolder folder;
    const auto file = folder / "stripes.jpg";
    QImage stripes(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixelColor(x, y, (x / 2 + y / 3) % 2 ? QColor(230, 200, 40) : QColor(30, 60, 160));
    ASSERT_TRUE(stripes.save(QString::fromStdString(file.string()), "JPEG", 98));
    const core::Photo photo = photoAt(file);
    const auto session = openSession(photo, 1.0);
    ASSERT_TRUE(session);

    CanvasHarness harness(400, 300);
    harness.canvas->showPhoto(photo, {}, session, std::nullopt);
    harness.advance(0.5);
    const core::Adjustments edit = harness.drag(6, [](core::Adjustments& e, int step) { e.exposure = step * 0.1; });
    harness.advance(0.1);
    const auto line = [](const CanvasHarness& canvas) {
        std::vector<QColor> colours;
        for (int x = 100; x < 300; ++x)
            colours.push_back(canvas.pixel(x, 150));
        return colours;
    };
    const std::vector<QColor> dragged = line(harness);
    const std::uint64_t afterDrag = harness.presentedSerial();
    harness.advance(0.6);
    EXPECT_GT(harness.presentedSerial(), afterDrag) << "a frame at rest, with no further input";
    EXPECT_NE(line(harness), dragged) << "the drag's frame was reduced with the shorter filter";

    CanvasHarness fresh(400, 300);
    fresh.canvas->showPhoto(photo, edit, openSession(photo, 1.0), std::nullopt);
    fresh.advance(0.5);
    EXPECT_EQ(line(harness), line(fresh));
}

/// An edit that must wait for the next refresh has its base staged while it waits, so that the
/// pass, when the refresh comes, only draws.
TEST(CanvasDraftBase, AnEditWaitingForItsRefreshIsStagedMeanwhile)
{
    testing_support::TempFolder folder;
    const core::Photo photo = gradientDng(folder.path(), "wait.dng");
    const auto session = openSession(photo, 0.5);
    ASSERT_TRUE(session);

    CanvasHarness harness(600, 400);
    harness.canvas->showPhoto(photo, {}, session, std::nullopt);
    harness.advance(0.6);
    core::Adjustments edit;
    edit.exposure = 0.5;
    harness.canvas->setAdjustments(edit);
    harness.settle(); // the first edit after a rest is drawn at once
    const std::uint64_t passes = harness.canvas->frames().passCount();

    edit.exposure = 0.7;
    harness.canvas->setAdjustments(edit);
    harness.settle(); // no time passes: the refresh has not come
    EXPECT_EQ(harness.canvas->frames().passCount(), passes) << "the pass waits for its refresh";
    ASSERT_TRUE(session->baseParams);
    EXPECT_EQ(session->baseParams->exposure, 0.7) << "its base is staged meanwhile";

    harness.advance(CanvasHarness::kRefresh);
    EXPECT_EQ(harness.canvas->frames().passCount(), passes + 1);
}

/// A RAW photo that has settled on the canvas is readied for an exposure drag: every base of the
/// drag, the first included, renders from the kept planes, into a slot made beforehand.
TEST(CanvasDraftBase, ASettledRawPhotoIsReadiedForAnExposureDrag)
{
    testing_support::TempFolder folder;
    const core::Photo photo = gradientDng(folder.path(), "settled.dng");
    const auto session = openSession(photo, 0.5);
    ASSERT_TRUE(session);

    CanvasHarness harness(600, 400);
    harness.canvas->showPhoto(photo, {}, session, std::nullopt);
    harness.advance(0.2);
    EXPECT_FALSE(session->slots[static_cast<std::size_t>(1 - session->current)].has_value())
        << "nothing before the photo settles";
    harness.advance(canvas::CanvasPreparation::kSettleDelay);
    ASSERT_TRUE(session->slots[static_cast<std::size_t>(1 - session->current)].has_value());
    const auto planeRenders = session->display->cleanedRenderCount();
    const auto revision = session->baseRevision;
    harness.drag(4, [](core::Adjustments& e, int step) { e.exposure = 0.1 * step; });
    EXPECT_GT(session->baseRevision, revision);
    EXPECT_EQ(session->display->cleanedRenderCount() - planeRenders,
              static_cast<std::uint64_t>(session->baseRevision - revision));
}

/// A histogram or thumbnail queued on the session's queue before a drag's stage reads the base
/// shown before: the frame of a base developed straight into its slot goes ahead while that job
/// still waits. A stage that renders its base on the queue is waited for.
TEST(CanvasDraftBase, ADragFrameDoesNotWaitForJobsQueuedBeforeItsStage)
{
    testing_support::TempFolder folder;
    const auto session = openSession(gradientDng(folder.path(), "queued.dng"), 0.5);
    ASSERT_TRUE(session);
    session->baseShown = true;
    const auto gate = pipeline::Event::make();
    const auto reader = session->queue->commandBuffer();
    ASSERT_TRUE(reader);
    reader->encodeWait(gate, 1);
    reader->commit();

    canvas::CanvasInputs state;
    state.adjustments.exposure = 0.4;
    std::promise<bool> staged;
    std::future<bool> done = staged.get_future();
    std::thread frame([&] {
        try {
            canvas::FrameComposition(state, 600, 400).stageBase(*session, 0, true);
            staged.set_value(true);
        } catch (const std::exception&) {
            staged.set_value(false);
        }
    });
    const bool whileQueued = done.wait_for(testing_support::kHangLimit) == std::future_status::ready;
    gate->signal(1); // lets a frame that did wait finish, so that the test ends either way
    frame.join();
    EXPECT_TRUE(whileQueued);
    EXPECT_TRUE(done.get());
    EXPECT_EQ(session->current, 1);

    // A new white balance misses the linear cache: the draft is rendered into the slot on the
    // session's queue, and the frame waits for that render.
    state.adjustments.temperature = 40;
    canvas::FrameComposition(state, 600, 400).stageBase(*session, 0, true);
    EXPECT_EQ(session->baseEventValue, session->stagedEventValue);
    EXPECT_GE(session->event->signaledValue(), session->baseEventValue);
}
