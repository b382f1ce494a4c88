/*
 * Sends image pixels through the image-to-view transform and back through the layout's own
 * mapping, and expects to arrive where it started. The two are separate calculations, so a change
 * to the placement rules in just one of them shows up here.
 */
#include "canvas/LayoutTransforms.h"

#include <gtest/gtest.h>

namespace {

canvas::CanvasLayout placed()
{
    // The drawable is in pixels: 1200 × 800 at scale 2 is a view of 600 × 400 points.
    canvas::CanvasLayout layout;
    layout.drawable = {1200, 800};
    layout.pointScale = 2;
    layout.imageSize = {4000, 3000};
    layout.bottomInset = 90;
    return layout;
}

struct Case {
    const char* name;
    double straighten;
    double cropLeft;
    double cropBottom;
    std::optional<double> zoom;
    std::optional<canvas::Point> center;
    bool cropEditing;
};

TEST(LayoutTransforms, PixelToViewReversesImagePointUnderEveryPlacement)
{
    const Case cases[] = {
        {"fitted, uncropped", 0, 0, 0, std::nullopt, std::nullopt, false},
        {"straightened and cropped", 7.5, 0.2, 0.1, std::nullopt, std::nullopt, false},
        {"zoomed off centre", -4, 0.1, 0, 0.9, canvas::Point{1200, 900}, false},
        {"crop editing shows the whole photo", 12, 0.3, 0.2, std::nullopt, std::nullopt, true},
    };
    // The points stay within 500 pixels of the photo's middle, (2000, 1500), because imagePoint()
    // can come back empty.
    const canvas::Point pixels[] = {{2000, 1500}, {1700, 1300}, {2400, 1700}, {1500, 1600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas::CanvasLayout layout = placed();
        layout.shown.straighten = c.straighten;
        layout.shown.cropLeft = c.cropLeft;
        layout.shown.cropBottom = c.cropBottom;
        layout.zoom = c.zoom;
        layout.center = c.center;
        layout.cropEditing = c.cropEditing;
        const auto toView = canvas::pixelToViewTransform(layout);
        ASSERT_TRUE(toView);
        for (const canvas::Point p : pixels) {
            const QPointF view = toView->map(QPointF(p.x, p.y));
            // The transform yields view points while imagePoint() takes drawable pixels, so a view
            // x of 300 goes back in as 600.
            const auto back = layout.imagePoint({view.x() * layout.pointScale, view.y() * layout.pointScale});
            ASSERT_TRUE(back) << p.x << ", " << p.y;
            EXPECT_NEAR(back->x, p.x, 1e-6);
            EXPECT_NEAR(back->y, p.y, 1e-6);
        }
    }
}

TEST(LayoutTransforms, NothingWithoutAnImageOrAWideEnoughDrawable)
{
    canvas::CanvasLayout layout = placed();
    layout.imageSize = {};
    EXPECT_FALSE(canvas::pixelToViewTransform(layout));
    layout = placed();
    layout.drawable = {1, 800};
    EXPECT_FALSE(canvas::pixelToViewTransform(layout));
}

} // namespace
