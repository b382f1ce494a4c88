#include "CanvasHarness.h"

#include "canvas/FrameTransitions.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

constexpr int kFrameWidth = 400;
constexpr int kFrameHeight = 300;
const canvas::Point kMiddle{200, 150};

pipeline::Image flatFrame(pipeline::Rgba colour)
{
    return pipeline::Image::constant(colour).cropped({0, 0, double(kFrameWidth), double(kFrameHeight)});
}

const pipeline::Rgba kRed{1, 0, 0, 1};
const pipeline::Rgba kBlue{0, 0, 1, 1};

/// The pixel at (x, y), bottom-left origin.
pipeline::Rgba at(const pipeline::Image& image, int x, int y)
{
    return pipeline::RenderEngine::shared().context()->renderPixels(image, {x, y, 1, 1}).front();
}

} // namespace

/// A slide towards +1 starts with the new photo W + 48 pixels to the right and the old one in
/// place; halfway in time it has eased to 0.125 × (W + 48) from its place.
TEST(FrameTransitions, ASlideEasesTheNewPhotoInFromTheRight)
{
    canvas::FrameTransitions transitions;
    transitions.startSlide(1, flatFrame(kBlue));
    auto shown = transitions.apply(flatFrame(kRed), false, 10.0, kFrameWidth, kMiddle);
    EXPECT_TRUE(shown.wantsTick);
    EXPECT_EQ(at(shown.image, 200, 150).b, 1) << "the old photo in place at the start";
    EXPECT_EQ(at(shown.image, 399, 150).r, 0);

    shown = transitions.apply(flatFrame(kRed), false, 10.0 + 0.16, kFrameWidth, kMiddle);
    const double offset = 0.125 * (kFrameWidth + 48); // 56: the new photo's left edge
    const double outgoingRight = kFrameWidth - 0.875 * (kFrameWidth + 48); // 8: the old photo's right edge
    EXPECT_EQ(at(shown.image, int(offset) + 2, 150).r, 1);
    EXPECT_EQ(at(shown.image, int(offset) - 4, 150).a, 0) << "the gap between the photos";
    EXPECT_EQ(at(shown.image, int(outgoingRight) - 2, 150).b, 1);

    shown = transitions.apply(flatFrame(kRed), false, 10.0 + 0.32, kFrameWidth, kMiddle);
    EXPECT_FALSE(transitions.sliding());
    EXPECT_FALSE(shown.wantsTick);
    EXPECT_EQ(at(shown.image, 200, 150).r, 1);
}

/// A held frame neither starts nor advances a slide; its clock starts with the first frame drawn.
TEST(FrameTransitions, AHeldFrameDoesNotStartTheSlide)
{
    canvas::FrameTransitions transitions;
    transitions.startSlide(-1, flatFrame(kBlue));
    transitions.apply(flatFrame(kRed), true, 10.0, kFrameWidth, kMiddle);
    transitions.apply(flatFrame(kRed), true, 11.0, kFrameWidth, kMiddle);
    ASSERT_TRUE(transitions.sliding());
    const auto shown = transitions.apply(flatFrame(kRed), false, 12.0, kFrameWidth, kMiddle);
    EXPECT_TRUE(transitions.sliding());
    EXPECT_EQ(at(shown.image, 200, 150).b, 1) << "the slide starts now, not when it was asked for";
}

/// A cross-fade shows only the old picture at t = 0 and only the new one from t = 1; the appear
/// animation grows from alpha 0 and 0.98 of the size about the free area's middle.
TEST(FrameTransitions, FadeAndAppearFollowTheirClocks)
{
    canvas::FrameTransitions fade;
    fade.startFade(flatFrame(kBlue), 5.0);
    EXPECT_EQ(at(fade.apply(flatFrame(kRed), false, 5.0, kFrameWidth, kMiddle).image, 200, 150).b, 1);
    EXPECT_NEAR(at(fade.apply(flatFrame(kRed), false, 5.1, kFrameWidth, kMiddle).image, 200, 150).r, 0.5, 1e-3);
    EXPECT_EQ(at(fade.apply(flatFrame(kRed), false, 5.2, kFrameWidth, kMiddle).image, 200, 150).r, 1);
    EXPECT_FALSE(fade.fading());

    canvas::FrameTransitions appear;
    appear.armAppear();
    appear.apply({}, false, 1.0, kFrameWidth, kMiddle);
    appear.apply(flatFrame(kRed), true, 1.5, kFrameWidth, kMiddle);
    EXPECT_FALSE(appear.appearing()) << "armed until a real picture is drawn";
    auto shown = appear.apply(flatFrame(kRed), false, 2.0, kFrameWidth, kMiddle);
    EXPECT_EQ(at(shown.image, 200, 150).a, 0);
    shown = appear.apply(flatFrame(kRed), false, 2.11, kFrameWidth, kMiddle);
    EXPECT_NEAR(at(shown.image, 200, 150).a, 0.875, 1e-3);
    // Scaled by 0.98 + 0.02 × 0.875 about (200, 150): the right edge moves in to x = 399.5.
    EXPECT_LT(at(shown.image, 399, 150).a, 0.6f);
    EXPECT_GT(at(shown.image, 397, 150).a, 0.8f);
    appear.apply(flatFrame(kRed), false, 2.22, kFrameWidth, kMiddle);
    EXPECT_FALSE(appear.moving());
}

/// The outgoing picture is rendered into a texture once; later frames reuse that copy.
TEST(FrameTransitions, TheOutgoingPictureIsFrozenOnce)
{
    const auto& context = *pipeline::RenderEngine::shared().context();
    canvas::FrameTransitions transitions;
    const pipeline::Image outgoing = flatFrame(kBlue);
    transitions.startSlide(1, outgoing);
    transitions.freezeSources(kFrameWidth, kFrameHeight, context);
    ASSERT_TRUE(transitions.slideOutgoing());
    const auto frozen = transitions.slideOutgoing()->node();
    EXPECT_NE(frozen, outgoing.node());
    transitions.freezeSources(kFrameWidth, kFrameHeight, context);
    EXPECT_EQ(transitions.slideOutgoing()->node(), frozen);
    EXPECT_EQ(at(*transitions.slideOutgoing(), 10, 10).b, 1);
}

/// On the canvas, switching to the next photo with a slide shows the old photo first and the
/// new one alone once the 0.32 s have passed.
TEST(FrameTransitions, APhotoSwitchSlidesOnTheCanvas)
{
    CanvasHarness harness(kFrameWidth, kFrameHeight);
    testing_support::TempFolder folder;
    writeFlatJpeg(folder / "red.jpg", QColor(230, 30, 30));
    writeFlatJpeg(folder / "blue.jpg", QColor(20, 40, 220));
    const core::Photo red = photoAt(folder / "red.jpg");
    const core::Photo blue = photoAt(folder / "blue.jpg");
    harness.canvas->showPhoto(red, {}, openSession(red), std::nullopt);
    harness.advance(0.5);
    ASSERT_GT(harness.pixel(200, 150).red(), 200);

    harness.canvas->showPhoto(blue, {}, openSession(blue), 1.0);
    harness.settle();
    EXPECT_GT(harness.pixel(200, 150).red(), 200) << "the slide starts with the old photo in place";
    EXPECT_GT(harness.pixel(kFrameWidth - 2, 150).red(), 200);
    harness.advance(0.1);
    EXPECT_GT(harness.pixel(kFrameWidth - 30, 150).blue(), 200) << "the new photo comes in from the right";
    if (const auto frame = harness.canvas->presented()->latest())
        frame->image.save(QString::fromStdString((artifactsFolder() / "slide-midway.png").string()));
    harness.advance(0.3);
    EXPECT_GT(harness.pixel(200, 150).blue(), 200);
    EXPECT_GT(harness.pixel(20, 150).blue(), 200);
}
