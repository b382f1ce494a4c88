/*
 * Runs a canvas through whole interactions on virtual time: an anchored zoom, painting through the
 * widget, and a scripted session of opening, dragging and zooming. The zoom test recomputes the
 * mapping between photo and screen from the layout after each refresh. The other two write
 * pictures to the artifacts folder and check that they are not blank. The widget test builds its
 * canvas without the harness and so has to step the clock and run the queues itself.
 */
#include "CanvasHarness.h"
#include "canvas/CanvasView.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(CanvasZoom, TheAnchorStaysUnderThePointerThroughoutTheAnimation)
{
    CanvasHarness harness(800, 600);
    const core::Photo photo = photoAt(kPhoto);
    harness.canvas->showPhoto(photo, {}, openSession(photo, 0.25), std::nullopt);
    harness.advance(0.3);

    const canvas::Point anchor{610, 190};
    const canvas::CanvasLayout start = harness.canvas->layout();
    const double z0 = start.effectiveZoom();
    const canvas::Point c0 = start.effectiveCenter();
    const canvas::Point v = start.viewportCenter();
    // Finds the photo point under the anchor: the distance from the viewport's centre, divided by
    // the zoom, is the distance from the photo point shown there. At a zoom of 0.5, for instance,
    // 200 drawable pixels span 400 photo pixels.
    const canvas::Point under{c0.x + (anchor.x - v.x) / z0, c0.y + (anchor.y - v.y) / z0};

    // The target of 10 is above the limit, so the animation has to end at exactly 4, as checked
    // last.
    harness.canvas->animateZoom(10, anchor);
    double worst = 0;
    for (int frame = 0; frame < 20; ++frame) {
        harness.advance(1.0 / 60.0);
        const canvas::CanvasLayout now = harness.canvas->layout();
        const double z = now.effectiveZoom();
        const canvas::Point c = now.effectiveCenter();
        // The inverse of the mapping above, using the current zoom and centre. The viewport's
        // centre from the start still holds, since neither the size nor the insets change here.
        const double sx = v.x + (under.x - c.x) * z;
        const double sy = v.y + (under.y - c.y) * z;
        // Keeping the largest error over all frames catches a drift midway that a check of the
        // last frame would miss.
        worst = std::max(worst, std::hypot(sx - anchor.x, sy - anchor.y));
    }
    EXPECT_LT(worst, 0.5);
    EXPECT_DOUBLE_EQ(harness.canvas->zoom().value_or(0), 4.0);
}

TEST(CanvasView, PaintsThePresentedFrameOffscreen)
{
    auto canvas = canvas::Canvas::make(60.0);
    {
        canvas::CanvasView view(canvas);
        view.resize(480, 320);
        view.show();
        const core::Photo photo = photoAt(kPhoto);
        canvas->showPhoto(photo, {}, openSession(photo, 0.25), std::nullopt);
        // Half a second of refreshes. The render queue is run before the main queue in each step,
        // so that what a pass posts there is delivered in the same step.
        for (int i = 0; i < 30; ++i) {
            canvasClock().advance(1.0 / 60.0);
            static_cast<platform::SerialQueue&>(*canvas->queue()).sync([] {});
            platform::mainQueue().drain();
        }
        const QImage shot = view.grab().toImage();
        ASSERT_TRUE(shot.save(QString::fromStdString((artifactsFolder() / "canvas-view.png").string())));
        EXPECT_TRUE(notBlank(shot, 7));

        // Grown before the next frame arrives: the old frame stays top-left, and the strips it
        // leaves uncovered show the background, not stale memory.
        view.resize(640, 480);
        // Neither the clock nor the queues have been run since the resize, so the view still has
        // the frame made for 480 by 320.
        const QImage grown = view.grab().toImage();
        const QColor grey = grown.pixelColor(2, 2);
        EXPECT_EQ(grey.red(), grey.green());
        // Column 620 lies beyond the old width of 480 and row 460 beyond the old height of 320.
        // The colour at (2, 2), in the old frame's margin, is the reference.
        EXPECT_EQ(grown.pixelColor(620, 100), grey) << "right of the old frame";
        EXPECT_EQ(grown.pixelColor(100, 460), grey) << "below the old frame";
        EXPECT_EQ(grown.pixelColor(620, 460), grey) << "the corner";
    }
    // The view has already been destroyed at the end of the block above, so it never outlives an
    // active canvas.
    canvas->deactivate();
}

/// Writes a few frames of a scripted session for a person to look at: open, drag exposure, zoom.
TEST(CanvasScriptedSession, WritesFramesOfOpenDragAndZoom)
{
    CanvasHarness harness(960, 640);
    const core::Photo photo = photoAt(kPhoto);
    const auto session = openSession(photo, 0.25);
    harness.canvas->showPhoto(photo, {}, session, std::nullopt);
    harness.advance(0.3);
    const auto save = [&](const std::string& name) {
        const auto frame = harness.canvas->presented()->latest();
        // This leaves just the lambda when no frame exists; the script goes on to its next step.
        ASSERT_TRUE(frame);
        EXPECT_TRUE(notBlank(frame->image, 7));
        frame->image.save(QString::fromStdString((artifactsFolder() / (name + ".png")).string()));
    };
    save("session-1-open");
    // Exposure is set rather than added to, so the twelve edits climb evenly from 0.12 to 1.44.
    harness.drag(12, [](core::Adjustments& e, int step) { e.exposure = step * 0.12; });
    harness.advance(0.5);
    save("session-2-exposure");
    harness.canvas->setShowClipping(true);
    harness.advance(0.1);
    save("session-3-clipping");
    // Marks go off before the zoom, so that the last picture shows the photo without them.
    harness.canvas->setShowClipping(false);
    harness.canvas->animateZoom(2.5, canvas::Point{520, 120});
    // 24 refreshes, more than the 20 within which the anchored zoom test expects its animation to
    // finish.
    harness.advance(0.4);
    save("session-4-zoomed");
}
