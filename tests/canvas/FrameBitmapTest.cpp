#include "canvas/FrameBitmap.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/engine/detail/SpanVariants.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace {

pipeline::Image flatBitmap(pipeline::Rgba colour) { return pipeline::Image::constant(colour).cropped({0, 0, 64, 48}); }

} // namespace

/// Bitmaps are reused only once nobody holds them: a frame still on screen keeps its pixels
/// while later frames are rendered into others.
TEST(FrameBitmap, AHeldFrameKeepsItsPixelsAndALetGoOneIsReused)
{
    const auto& context = *pipeline::RenderEngine::shared().context();
    canvas::FrameBitmap bitmaps;
    const QImage red = bitmaps.render(flatBitmap({1, 0, 0, 1}), context);
    QImage blue = bitmaps.render(flatBitmap({0, 0, 1, 1}), context);
    ASSERT_FALSE(red.isNull());
    EXPECT_EQ(red.pixelColor(10, 10), QColor(255, 0, 0));
    EXPECT_EQ(blue.pixelColor(10, 10), QColor(0, 0, 255));

    const uchar* reusable = blue.constBits();
    blue = QImage(); // the last holder lets go
    const QImage green = bitmaps.render(flatBitmap({0, 1, 0, 1}), context);
    EXPECT_EQ(green.constBits(), reusable);
    EXPECT_EQ(green.pixelColor(63, 47), QColor(0, 255, 0));
    EXPECT_EQ(red.pixelColor(10, 10), QColor(255, 0, 0)) << "still held, never written again";
}

/// Opaque channels encode through the sRGB curve; NaN and negatives as black, 1 and above as
/// white; a translucent pixel keeps its premultiplied colour.
TEST(FrameBitmap, ChannelsEncodeThroughTheSrgbCurve)
{
    const auto& context = *pipeline::RenderEngine::shared().context();
    canvas::FrameBitmap bitmaps;
    struct Case {
        pipeline::Rgba linear;
        QColor encoded;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : {Case{{0.5f, 0.0f, 1.0f, 1}, QColor(188, 0, 255)}, Case{{nan, -1.0f, 2.0f, 1}, QColor(0, 0, 255)},
                          Case{{0.0031308f, 0.22f, 0.0f, 1}, QColor(10, 129, 0)},
                          Case{{0.25f, 0.25f, 0.0f, 0.5f}, QColor(188, 188, 0, 128)}}) {
        const QImage image = bitmaps.render(flatBitmap(c.linear), context);
        const QColor pixel = image.pixelColor(6, 3);
        // Qt unpremultiplies a translucent pixel on reading, which may round a code away.
        for (const auto& [got, want] : {std::pair{pixel.red(), c.encoded.red()}, std::pair{pixel.green(), c.encoded.green()},
                                        std::pair{pixel.blue(), c.encoded.blue()}, std::pair{pixel.alpha(), c.encoded.alpha()}})
            EXPECT_NEAR(got, want, c.linear.a < 1 ? 1 : 0) << c.linear.r << " " << c.linear.g << " " << c.linear.b;
    }
}

/// The vector road of the encode gives the codes of the pixel road for every table step, the
/// values between them, out-of-range and NaN channels, and rows whose translucent pixels and
/// odd widths break the four-pixel steps.
TEST(FrameBitmap, EveryInstructionSetEncodesAlike)
{
    using pipeline::detail::SpanVariant;
    constexpr int kWidth = 1027; // not a multiple of four
    constexpr int kRows = 48;
    auto pixels = std::make_shared<std::vector<pipeline::Rgba>>();
    pixels->reserve(std::size_t(kWidth) * kRows);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int y = 0; y < kRows; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int i = y * kWidth + x;
            const float step = float(i) / 16383.0f;
            const float between = (float(i) + 0.5f) / 16383.0f;
            const float odd = i % 97 == 0 ? nan : i % 89 == 0 ? -0.25f : i % 83 == 0 ? 1.5f : step * 0.37f;
            const float alpha = y % 5 == 4 && x % 7 == 3 ? 0.5f : 1.0f;
            pixels->push_back({step * alpha, between * alpha, odd * alpha, alpha});
        }
    }
    const pipeline::Image image = pipeline::Image::fromPixels(pixels, kWidth, kRows);
    const auto& context = *pipeline::RenderEngine::shared().context();
    canvas::FrameBitmap bitmaps;
    pipeline::detail::capSpanVariants(SpanVariant::baseline);
    const QImage expected = bitmaps.render(image, context).copy();
    for (const SpanVariant variant : {SpanVariant::avx2, SpanVariant::avx512}) {
        pipeline::detail::capSpanVariants(variant);
        const QImage encoded = bitmaps.render(image, context).copy();
        ASSERT_FALSE(encoded.isNull());
        EXPECT_EQ(encoded, expected) << "variant " << int(variant);
    }
    pipeline::detail::capSpanVariants(SpanVariant::avx512);
}
