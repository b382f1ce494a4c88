/*
 * Checks that a frame finished over a plain background matches, bit for bit, the same picture
 * built by converting the photo's colours and then compositing it over a constant image. Both are
 * rendered through one context over the same whole frame, so a difference can only come from how
 * the images were composed.
 */
#include "canvas/FrameComposition.h"
#include "pipeline/engine/ColorKernel.h"
#include "pipeline/engine/Compositing.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/graph/Pipeline.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

/// A photo smaller than the frame whose alpha runs from clear to opaque across it, with colours
/// inside and outside the output box.
struct TranslucentRamp {
    pipeline::Rgba operator()(pipeline::Vec2 p) const
    {
        // Colours are premultiplied: at x = 100, y = 100 alpha is 0.5 and red 0.5 * 1.2 = 0.6,
        // which is above 1 once unpremultiplied.
        const float alpha = std::min(p.x / 200.0f, 1.0f);
        return {alpha * (0.2f + p.y / 100.0f), alpha * 0.4f, alpha * (1.3f - p.y / 150.0f), alpha};
    }
};

} // namespace

TEST(FrameBackground, APhotoOverThePlainBackgroundHasTheGeneralCompositesPixels)
{
    canvas::CanvasInputs state;
    state.background = {0.3f, 0.25f, 0.2f, 1.0f};
    constexpr int kFrameWidth = 300;
    constexpr int kFrameHeight = 200;
    const canvas::FrameComposition composition(state, kFrameWidth, kFrameHeight);
    // The fractional left edge at 20.5 falls inside a pixel column.
    const pipeline::Image shown = pipeline::applyGenerator(TranslucentRamp{}, {20.5, 10, 240, 150});
    const pipeline::Rect frame{0, 0, kFrameWidth, kFrameHeight};
    const pipeline::Image general =
        pipeline::sourceOver(pipeline::Pipeline::convertOutput(shown, pipeline::OutputSpace::sRGB).cropped(frame),
                             pipeline::Image::constant(state.background).cropped(frame));

    const auto& context = *pipeline::RenderEngine::shared().context();
    const pipeline::IntRect whole{0, 0, kFrameWidth, kFrameHeight};
    const auto got = context.renderPixels(composition.finished(shown, false, false, pipeline::OutputPrecision::exact), whole);
    const auto want = context.renderPixels(general, whole);
    // Must hold before the byte comparison, which reads `got.size()` pixels from both buffers.
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(pipeline::Rgba)), 0);
}
