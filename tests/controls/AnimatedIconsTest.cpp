/*
 * Samples the charge bar, the invert icon and the heart at chosen moments of their animations.
 * Virtual time makes the frames in between repeatable: a test changes the state, advances the
 * clock and reads the drawn values. The reduced-motion tests set an environment variable around
 * building the widget and expect the effects to be absent.
 */
#include "controls/AnimatedIcons.h"

#include "WidgetHarness.h"

#include <gtest/gtest.h>

namespace controls {
namespace {

using testing::VirtualTime;

TEST(ChargeBar, TheFillIsNeverNarrowerThanTheBarIsHigh)
{
    struct Case {
        const char* name;
        double width, fraction, fill;
    } const cases[] = {
        {"empty: a dot", 200, 0, 6},
        {"half", 200, 0.5, 100},
        {"over full", 200, 1.5, 200},
        {"narrower than the dot", 4, 0.5, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fraction is capped at 1, and the height of 6 is the lower limit. That limit wins
        // even over the bar's own width, so a bar 4 wide still gets a fill of 6.
        EXPECT_DOUBLE_EQ(ChargeBar::fillWidthFor(c.width, 6, c.fraction), c.fill);
    }
}

TEST(ChargeBar, WidensWithTheEaseOutWhileTheShineRuns)
{
    VirtualTime time;
    ChargeBar bar(0.2);
    bar.resize(200, 6);
    bar.show();
    EXPECT_DOUBLE_EQ(bar.fillWidth(), 40);
    bar.setFraction(0.8);
    time.advance(0.1);
    // The fill goes from 0.2 × 200 = 40 to 0.8 × 200 = 160, which puts half way at 100.
    EXPECT_GT(bar.fillWidth(), 100); // ease-out: well past half way early
    EXPECT_LT(bar.fillWidth(), 160);
    time.advance(0.3);
    EXPECT_DOUBLE_EQ(bar.fillWidth(), 160);
    ASSERT_TRUE(bar.shineX().has_value());
}

TEST(ChargeBar, ReduceMotionShowsNoShine)
{
    VirtualTime time;
    qputenv("VELLOMARINE_REDUCE_MOTION", "1");
    ChargeBar bar(0.5);
    bar.resize(200, 6);
    bar.show();
    qunsetenv("VELLOMARINE_REDUCE_MOTION");
    EXPECT_FALSE(bar.shineX().has_value());
}

TEST(InvertIcon, TurnsHalfARevolutionWithARingOnlyWhenSwitchedOn)
{
    VirtualTime time;
    InvertIcon icon(false);
    icon.setOn(true);
    time.advance(0.2);
    EXPECT_GT(icon.burst(), 0);
    EXPECT_GT(icon.turnDegrees(), 0);
    time.advance(2.0);
    EXPECT_NEAR(icon.turnDegrees(), 180, 0.1);
    EXPECT_EQ(icon.burst(), 1);
    EXPECT_NEAR(icon.popScale(), 1, 1e-3);
    icon.setOn(false);
    time.advance(0.2);
    // The ring is gone while the icon is still turning back.
    EXPECT_EQ(icon.burst(), 0);
    time.advance(2.0);
    EXPECT_NEAR(icon.turnDegrees(), 0, 0.1);
}

TEST(FillingHeart, SwitchingOffMidFillReversesAndDropsTheRing)
{
    VirtualTime time;
    FillingHeart heart(false);
    heart.setOn(true);
    time.advance(0.15);
    EXPECT_GT(heart.fill(), 0);
    EXPECT_GT(heart.burst(), 0);
    heart.setOn(false);
    // Read before any time passes: the ring goes at once, while the fill needs time to run back.
    EXPECT_EQ(heart.burst(), 0);
    time.advance(0.3);
    EXPECT_EQ(heart.fill(), 0);
    EXPECT_EQ(heart.burst(), 0);
}

TEST(FillingHeart, ReduceMotionSwitchesAtOnceWithoutPop)
{
    VirtualTime time;
    qputenv("VELLOMARINE_REDUCE_MOTION", "1");
    FillingHeart heart(false);
    heart.setOn(true);
    time.advance(0.05);
    qunsetenv("VELLOMARINE_REDUCE_MOTION");
    EXPECT_EQ(heart.fill(), 1);
    EXPECT_EQ(heart.burst(), 0);
    EXPECT_EQ(heart.popScale(), 1);
}

} // namespace
} // namespace controls
