#include "CanvasHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

double distance(canvas::Point a, canvas::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST(CanvasAnimation, AZoomThatTheClampMovesBlendsTheCorrectionInsteadOfJumping)
{
    CanvasHarness harness(800, 600);
    const core::Photo photo = photoAt(kPhoto);
    harness.canvas->showPhoto(photo, {}, openSession(photo, 0.25), std::nullopt);
    harness.advance(0.3);

    // Near the photo's corner, keeping the anchored point in place would show past the edge.
    const canvas::Point anchor{60, 60};
    canvas::CanvasLayout expected = harness.canvas->layout();
    const auto [zoom, center] = expected.zoomAround(1.25, anchor);
    expected.zoom = zoom;
    expected.center = center;
    expected.clampCenter();
    ASSERT_TRUE(expected.center);

    harness.canvas->animateZoom(1.25, anchor);
    const canvas::Point start = harness.canvas->layout().effectiveCenter();
    canvas::Point last = start;
    double lastStep = 0;
    for (int frame = 0; frame < 20; ++frame) {
        harness.advance(1.0 / 60.0);
        const canvas::Point now = harness.canvas->layout().effectiveCenter();
        if (distance(now, last) > 0)
            lastStep = distance(now, last);
        last = now;
    }
    const canvas::CanvasLayout end = harness.canvas->layout();
    EXPECT_NEAR(end.zoom.value_or(0), 1.25, 1e-9);
    EXPECT_LT(distance(end.effectiveCenter(), *expected.center), 1e-6);
    // The ease settles: the last frame moves the centre by a sliver of the way, with no jump
    // to the clamped centre at the end.
    EXPECT_LT(lastStep, 0.01 * distance(start, *expected.center));
}

TEST(CanvasAnimation, TheBottomInsetEasesOverAThirdOfASecondAndAnEqualValueEndsIt)
{
    CanvasHarness harness(800, 600);
    const core::Photo photo = photoAt(kPhoto);
    harness.canvas->showPhoto(photo, {}, openSession(photo, 0.25), std::nullopt);
    harness.advance(0.3);

    harness.canvas->setToolInset(40, true); // 80 drawable pixels at a point scale of 2
    harness.advance(0.15);
    const double midway = harness.canvas->layout().bottomInset;
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 80);

    harness.canvas->setToolInset(midway / 2, false); // its current value: nothing moves on
    harness.advance(0.3);
    EXPECT_DOUBLE_EQ(harness.canvas->layout().bottomInset, midway);

    harness.canvas->setToolInset(40, true);
    harness.advance(0.35);
    EXPECT_DOUBLE_EQ(harness.canvas->layout().bottomInset, 80);

    harness.canvas->setToolInset(0, false);
    EXPECT_DOUBLE_EQ(harness.canvas->layout().bottomInset, 0);
}

} // namespace
