/*
 * Drives three kinds of button, the bolt icon and the pop effect with synthetic input on a virtual
 * clock, then checks the poses and opacities they report rather than painted pixels. A test
 * creates its VirtualTime before the control, changes the input, advances the clock and reads the
 * result; a check with no advance before it demands an instant change. Where reduced motion is
 * wanted, an environment variable is set around the steps and removed before the checks that
 * follow.
 */
#include "controls/BoltIcon.h"
#include "controls/Effects.h"
#include "controls/ExportButton.h"
#include "controls/FlatButton.h"

#include "WidgetHarness.h"

#include <QApplication>
#include <QEnterEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace controls {
namespace {

using testing::VirtualTime;

void hover(QWidget& widget, bool inside)
{
    // sendEvent delivers synchronously and takes no ownership, so the events can live on the
    // stack. The real cursor plays no part in the hover.
    if (inside) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget.mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
    }
}

TEST(FlatButton, PressedUnderThePointerSinksAndSpringsBackToTheHoverPose)
{
    VirtualTime time;
    FlatButton button(QStringLiteral("Revert"), false);
    button.show();
    hover(button, true);
    QTest::mousePress(&button, Qt::LeftButton);
    time.advance(1.0);
    EXPECT_NEAR(button.touchPose().scale, 0.96, 1e-3);
    EXPECT_NEAR(button.touchPose().offsetPoints, 0.5, 1e-3);
    EXPECT_NEAR(button.pressOpacity(), 0.12, 1e-9);
    QTest::mouseRelease(&button, Qt::LeftButton);
    // The release happens with the pointer still inside, so the spring heads for the hover pose of
    // 1.025, not back to 1.
    time.advance(1.0);
    EXPECT_NEAR(button.touchPose().scale, 1.025, 1e-3);
    EXPECT_NEAR(button.fillOpacity(), 0.13, 1e-9);
    EXPECT_EQ(button.pressOpacity(), 0);
}

TEST(FlatButton, ADisabledButtonUnderThePointerStaysStillWithThePlainFill)
{
    VirtualTime time;
    FlatButton button(QStringLiteral("Revert"), false);
    button.show();
    // Disabled before the pointer arrives, so the hover meets a button that already may not react.
    // The exact check on the scale would catch a spring that merely came close to 1.
    button.setEnabled(false);
    hover(button, true);
    time.advance(0.5);
    EXPECT_EQ(button.touchPose().scale, 1);
    EXPECT_NEAR(button.fillOpacity(), 0.08, 1e-9);
}

TEST(ToolbarQuietButton, WashFollowsHoverAndPressButNeverMoves)
{
    VirtualTime time;
    ToolbarQuietButton button(QString(), QStringLiteral("info.circle"));
    button.show();
    hover(button, true);
    time.advance(0.2);
    EXPECT_NEAR(button.washOpacity(), 0.08, 1e-9);
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_EQ(button.washOpacity(), 0.14); // at once, not animated
    QTest::mouseRelease(&button, Qt::LeftButton);
    // The clock has not moved since the release, so the wash must fall from 0.14 to the hover
    // level at once as well.
    EXPECT_NEAR(button.washOpacity(), 0.08, 1e-9);
    EXPECT_EQ(button.touchPose().scale, 1);
    button.setEnabled(false);
    EXPECT_EQ(button.washOpacity(), 0);
}

TEST(ExportButton, DisabledShowsNeitherWashNorGlow)
{
    VirtualTime time;
    ExportButton button(QStringLiteral("Export"));
    button.show();
    hover(button, true);
    time.advance(0.3);
    EXPECT_NEAR(button.hoverWash(), 0.16, 1e-9);
    EXPECT_NEAR(button.glowOpacity(), 0.45, 1e-9);
    // The pointer stays over the button, so both values have to fall because of the disabling
    // alone.
    button.setEnabled(false);
    time.advance(0.3);
    EXPECT_EQ(button.hoverWash(), 0);
    EXPECT_EQ(button.glowOpacity(), 0);
}

TEST(BoltIcon, AStrikeKicksLightsBurstsAndComesToRest)
{
    VirtualTime time;
    BoltIcon bolt(5, 0, true, iconAccent());
    bolt.show();
    time.advance(0.5);
    EXPECT_EQ(bolt.jolt(), 0); // the starting counter plays nothing
    // The step from 5 to 6 starts the strike; the 5 given at construction is just the count to
    // compare with.
    bolt.setStrikes(6);
    time.advance(0.1);
    EXPECT_GT(bolt.jolt(), 0.5);
    EXPECT_NEAR(bolt.glow(), 1, 1e-9);
    EXPECT_GT(bolt.burst(), 0);
    time.advance(1.5);
    EXPECT_NEAR(bolt.jolt(), 0, 1e-3);
    EXPECT_EQ(bolt.glow(), 0);
    // The burst runs from 0 to 1 and stays there, so 1 means finished, while jolt and glow finish
    // at 0.
    EXPECT_EQ(bolt.burst(), 1);
}

TEST(BoltIcon, ASecondFlickerSkipsTheFirstRunsRemainingLevels)
{
    VirtualTime time;
    BoltIcon bolt(0, 0, true, iconAccent());
    bolt.setFlickers(1);
    time.advance(0.1);
    // This run starts at 0.1 s, so the check at 0.2 s is 0.1 s into it but 0.2 s into the first
    // run. Had the first run gone on, its 0.18 s level would have replaced the 0.15 set at 0.16 s.
    bolt.setFlickers(2);
    // The first run's levels at 0.18 s (0.35) and 0.24 s (1.0) are skipped: between its own
    // 0.06 s and 0.11 s levels the second run holds 0.15.
    time.advance(0.1);
    EXPECT_DOUBLE_EQ(bolt.glowTarget(), 0.15);
    time.advance(1.5);
    EXPECT_EQ(bolt.glow(), 0);
    EXPECT_NEAR(bolt.hop(), 0, 1e-3);
}

TEST(BoltIcon, ReduceMotionLeavesItStill)
{
    VirtualTime time;
    qputenv("VELLOMARINE_REDUCE_MOTION", "1");
    BoltIcon bolt(0, 0, true, iconAccent());
    bolt.setStrikes(1);
    bolt.setFlickers(1);
    time.advance(0.1);
    // Removed before the checks, so a failing one cannot leave reduced motion on for later tests
    // in the process.
    qunsetenv("VELLOMARINE_REDUCE_MOTION");
    EXPECT_EQ(bolt.jolt(), 0);
    EXPECT_EQ(bolt.glow(), 0);
    EXPECT_EQ(bolt.hop(), 0);
}

TEST(PopOnChange, PopsAndSettlesBackUnlessMotionIsReduced)
{
    VirtualTime time;
    PopOnChange pop([] {});
    pop.changed(1.22);
    time.advance(0.1);
    EXPECT_GT(pop.scale(), 1.05);
    time.advance(1.5);
    EXPECT_NEAR(pop.scale(), 1, 1e-3);
    qputenv("VELLOMARINE_REDUCE_MOTION", "1");
    pop.changed(0.86);
    time.advance(0.1);
    qunsetenv("VELLOMARINE_REDUCE_MOTION");
    EXPECT_NEAR(pop.scale(), 1, 1e-3);
}

} // namespace
} // namespace controls
