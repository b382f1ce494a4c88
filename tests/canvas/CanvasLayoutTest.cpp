/*
 * Checks the geometry that maps between drawable pixels and photo pixels: margins, fit scale, zoom
 * limits, clamping and cropping. The layout is a plain value, so no canvas, queue or clock is
 * involved; a test fills in fields, calls a method and compares numbers. `zoomAround` only
 * proposes a zoom and centre, which the caller stores, while `clampCenter` changes the layout
 * itself. An absent zoom means the photo is shown fitted.
 */
#include "canvas/CanvasLayout.h"

#include <gtest/gtest.h>

#include <algorithm>

using canvas::CanvasLayout;
using canvas::Point;

namespace {

CanvasLayout layoutOf(double drawableW, double drawableH, double imageW, double imageH)
{
    CanvasLayout layout;
    layout.drawable = {drawableW, drawableH};
    layout.imageSize = {imageW, imageH};
    return layout;
}

} // namespace

TEST(CanvasLayout, MarginWidensOnlyInAssessmentOutsideCropping)
{
    struct Case {
        bool assess;
        bool cropEditing;
        // The last case sets both flags, and crop editing wins: the margin stays at 24.
        double margin;
    } cases[] = {{true, false, 96}, {false, false, 24}, {true, true, 24}};
    for (const Case& c : cases) {
        CanvasLayout layout = layoutOf(2000, 1200, 6000, 4000);
        layout.pointScale = 2;
        layout.assess = c.assess;
        layout.cropEditing = c.cropEditing;
        EXPECT_DOUBLE_EQ(layout.margin(), c.margin) << c.assess << c.cropEditing;
    }
}

TEST(CanvasLayout, ThePhotoFittedIntoTheDrawableLessTheReserveHasTheFitScale)
{
    // A session opened at that scale is drawn at fit pixel for pixel, whatever the insets; the
    // wide margin of assessment and crop editing's room stay out of the reserve.
    struct Case {
        const char* name;
        double right, bottomInset, top;
        bool assess;
        // The reserve is the insets plus a margin of 24 on both sides. For the second case that is
        // 300 + 48 = 348 across and 88 + 52 + 48 = 188 down.
        double reserveWidth, reserveHeight;
    } cases[] = {
        {"margins only", 0, 0, 0, false, 48, 48},
        {"insets", 300, 88, 52, false, 348, 188},
        {"assessment", 0, 0, 0, true, 48, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasLayout layout = layoutOf(2560, 1600, 6000, 4000);
        layout.pointScale = 2;
        layout.right = c.right;
        layout.bottomInset = c.bottomInset;
        layout.top = c.top;
        layout.assess = c.assess;
        const canvas::Size reserve = layout.fitReserve();
        EXPECT_DOUBLE_EQ(reserve.width, c.reserveWidth);
        EXPECT_DOUBLE_EQ(reserve.height, c.reserveHeight);
        // The reserve was taken with assessment still on, but `fitScale` would use its wide
        // margin, so the flag goes off before the two are compared.
        layout.assess = false;
        // The tighter direction decides. With margins only, 2512 / 6000 is about 0.419 and 1552 /
        // 4000 is 0.388, so the height sets the scale.
        const double fitted = std::min((2560 - reserve.width) / 6000, (1600 - reserve.height) / 4000);
        EXPECT_DOUBLE_EQ(fitted, layout.fitScale());
    }
}

TEST(CanvasLayout, WithoutImageSizeNothingMaps)
{
    const CanvasLayout layout = layoutOf(800, 600, 0, 0);
    // With no image to measure, the scale falls back to 1 and the mappings answer nothing.
    EXPECT_DOUBLE_EQ(layout.fitScale(), 1);
    EXPECT_FALSE(layout.fittedCropFrame());
    EXPECT_FALSE(layout.imagePoint({400, 300}));
    // Here the image has a size, but a drawable one pixel wide has no room left inside its
    // margins.
    EXPECT_FALSE(layoutOf(1, 600, 100, 100).fittedCropFrame());
}

TEST(CanvasLayout, ZoomAroundHoldsTargetBetweenFitAndFour)
{
    const CanvasLayout layout = layoutOf(1000, 800, 4000, 3000);
    // A target of 10 is cut to the upper limit of 4, and one below the fit scale is raised to it.
    EXPECT_DOUBLE_EQ(layout.zoomAround(10).zoom, 4.0);
    EXPECT_DOUBLE_EQ(layout.zoomAround(0.01).zoom, layout.fitScale());
}

TEST(CanvasLayout, ZoomAroundKeepsTheAnchoredImagePointInPlace)
{
    CanvasLayout layout = layoutOf(1000, 800, 4000, 3000);
    // The anchor is well off the middle, so the centre has to move for the photo point to stay
    // put. At the viewport's centre, a zoom that ignored the anchor would pass too.
    const Point anchor{730, 210};
    const auto before = layout.imagePoint(anchor);
    const auto [zoom, center] = layout.zoomAround(2, anchor);
    // Both values are stored without clamping, since a clamp could shift the centre and move the
    // anchored point.
    layout.zoom = zoom;
    layout.center = center;
    const auto after = layout.imagePoint(anchor);
    ASSERT_TRUE(before && after);
    EXPECT_NEAR(before->x, after->x, 1e-9);
    EXPECT_NEAR(before->y, after->y, 1e-9);
}

TEST(CanvasLayout, ClampSnapsToFitWithinTheFactorAndCentresNarrowImages)
{
    CanvasLayout layout = layoutOf(1000, 800, 4000, 3000);
    const double fit = layout.fitScale();
    // One part in ten thousand above fit counts as fit, so the zoom and centre are dropped. One
    // part in a thousand, tried below, is kept as a real zoom.
    layout.zoom = fit * 1.0001;
    layout.center = Point{0, 0};
    layout.clampCenter();
    EXPECT_FALSE(layout.zoom);
    EXPECT_FALSE(layout.center);

    layout.zoom = fit * 1.001;
    // Both coordinates start outside the 4000 by 3000 photo, so the clamp has to correct each of
    // them.
    layout.center = Point{-500, 99999};
    layout.clampCenter();
    ASSERT_TRUE(layout.zoom);
    // Still narrower than the viewport across: centred; taller: held inside the photo.
    EXPECT_DOUBLE_EQ(layout.center->x, 2000);
    EXPECT_LE(layout.center->y, 3000);
}

TEST(CanvasLayout, ImagePointIncludesLeftAndBottomEdgesOnly)
{
    CanvasLayout layout = layoutOf(1000, 1000, 1000, 1000);
    layout.zoom = 1.5; // any zoom: edges are edges
    layout.center = Point{500, 500};
    const Point v = layout.viewportCenter();
    // Half the photo is 500 pixels, or 750 drawable pixels at this zoom, so these probes sit
    // exactly on its edges. The range is half open: x = 0 belongs to the photo, while x = 1000
    // does not.
    const auto left = layout.imagePoint({v.x - 500 * 1.5, v.y});
    const auto right = layout.imagePoint({v.x + 500 * 1.5, v.y});
    const auto top = layout.imagePoint({v.x, v.y + 500 * 1.5});
    ASSERT_TRUE(left);
    EXPECT_NEAR(left->x, 0, 1e-9);
    EXPECT_FALSE(right);
    EXPECT_FALSE(top);
}

TEST(CanvasLayout, TinyCropStillShowsTwoPercent)
{
    CanvasLayout layout = layoutOf(1000, 800, 4000, 3000);
    // The two crops overlap, leaving 1 - 0.6 - 0.6 = -0.2 of the width. The floor of 0.02 applies
    // instead, which gives 80 of 4000 pixels.
    layout.shown.cropLeft = 0.6;
    layout.shown.cropRight = 0.6;
    EXPECT_NEAR(layout.displayedSize().width, 0.02 * 4000, 1e-9);
}

TEST(CanvasLayout, CropEditingShowsTheWholePhotoFitted)
{
    CanvasLayout layout = layoutOf(1000, 800, 4000, 3000);
    // Outside crop editing this crop would leave 3000 pixels of width. While editing, the full
    // 4000 is shown and the clamp discards the zoom of 3.
    layout.shown.cropLeft = 0.25;
    layout.cropEditing = true;
    layout.zoom = 3;
    layout.center = Point{10, 10};
    layout.clampCenter();
    EXPECT_FALSE(layout.zoom);
    EXPECT_DOUBLE_EQ(layout.displayedSize().width, 4000);
}
