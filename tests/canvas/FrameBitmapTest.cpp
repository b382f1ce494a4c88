#include "canvas/FrameBitmap.h"
#include "pipeline/engine/RenderEngine.h"

#include <gtest/gtest.h>

namespace {

pipeline::Image flat(pipeline::Rgba colour) { return pipeline::Image::constant(colour).cropped({0, 0, 64, 48}); }

} // namespace

/// Bitmaps are reused only once nobody holds them: a frame still on screen keeps its pixels
/// while later frames are rendered into others.
TEST(FrameBitmap, AHeldFrameKeepsItsPixelsAndALetGoOneIsReused)
{
    const auto& context = *pipeline::RenderEngine::shared().context();
    canvas::FrameBitmap bitmaps;
    const QImage red = bitmaps.render(flat({1, 0, 0, 1}), context);
    QImage blue = bitmaps.render(flat({0, 0, 1, 1}), context);
    ASSERT_FALSE(red.isNull());
    EXPECT_EQ(red.pixelColor(10, 10), QColor(255, 0, 0));
    EXPECT_EQ(blue.pixelColor(10, 10), QColor(0, 0, 255));

    const uchar* reusable = blue.constBits();
    blue = QImage(); // the last holder lets go
    const QImage green = bitmaps.render(flat({0, 1, 0, 1}), context);
    EXPECT_EQ(green.constBits(), reusable);
    EXPECT_EQ(green.pixelColor(63, 47), QColor(0, 255, 0));
    EXPECT_EQ(red.pixelColor(10, 10), QColor(255, 0, 0)) << "still held, never written again";
}
