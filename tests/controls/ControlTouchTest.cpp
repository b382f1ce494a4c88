/*
 * Checks the poses a control takes under the pointer and while pressed, first as a plain
 * calculation through poseFor() and then as springs moving between those poses on a virtual clock.
 * The slider knob's sizes and opacities are checked the same direct way, with no widget involved.
 */
#include "controls/ControlTouch.h"

#include "WidgetHarness.h"

#include <gtest/gtest.h>

namespace controls {
namespace {

TEST(ControlTouch, PressWinsOverHoverAndDisabledOrReducedStayStill)
{
    struct Case {
        const char* name;
        bool hover, pressed, enabled, reduce;
        double scale, offset;
    } const cases[] = {
        {"rest", false, false, true, false, 1, 0},
        {"hover", true, false, true, false, 1.025, -0.5},
        {"pressed under the pointer", true, true, true, false, 0.96, 0.5},
        {"disabled and hovered", true, false, false, false, 1, 0},
        {"reduce motion, pressed", true, true, true, true, 1, 0},
    };
    // The flags are passed in the order hover, pressed, enabled, reduce. With both hover and
    // pressed set the pose is 0.96, not 1.025, and either disabling or reduced motion brings it
    // back to exactly 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pose = ControlTouch::poseFor(c.hover, c.pressed, c.enabled, c.reduce);
        EXPECT_DOUBLE_EQ(pose.scale, c.scale);
        EXPECT_DOUBLE_EQ(pose.offsetPoints, c.offset);
    }
}

TEST(ControlTouch, SpringsToTheHoverPoseAfterARelease)
{
    testing::VirtualTime time;
    ControlTouch touch([] {});
    touch.update(true, true, true);
    time.advance(1.0);
    EXPECT_NEAR(touch.pose().scale, 0.96, 1e-3);
    // Just the pressed flag drops while hover stays set, so the target becomes 1.025 and the
    // offset changes sign from 0.5 to -0.5.
    touch.update(true, false, true);
    time.advance(1.0);
    EXPECT_NEAR(touch.pose().scale, 1.025, 1e-3);
    EXPECT_NEAR(touch.pose().offsetPoints, -0.5, 1e-3);
}

TEST(SliderKnob, HeldIsWiderButShorterThanHovered)
{
    EXPECT_EQ(SliderKnob::sizeFor(SliderKnob::Phase::rest), QSizeF(5, 16));
    EXPECT_EQ(SliderKnob::sizeFor(SliderKnob::Phase::hover), QSizeF(7, 20));
    // Held grows to 9 wide from the hovered 7, yet its height goes back from 20 to the resting 16.
    EXPECT_EQ(SliderKnob::sizeFor(SliderKnob::Phase::held), QSizeF(9, 16));
    EXPECT_DOUBLE_EQ(SliderKnob::opacityFor(SliderKnob::Phase::rest, true), 0.95);
    EXPECT_DOUBLE_EQ(SliderKnob::opacityFor(SliderKnob::Phase::held, false), 1);
}

} // namespace
} // namespace controls
