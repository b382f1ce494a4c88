/*
 * Drives a QuietSlider with mouse events, keys and virtual time, and checks its value and the
 * signals around each change. The tests share one geometry: at 122 wide the knob's centre runs
 * from x 6 to 116, so a position x stands for (x - 6) / 110 of the range. editingChanged sends
 * true when an interaction starts and false when it ends, and a glide belongs to the interaction
 * that began it. Glides move with the virtual clock, so a test must advance it to see them travel
 * or settle.
 */
#include "controls/QuietSlider.h"

#include "WidgetHarness.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace controls {
namespace {

using testing::VirtualTime;

// Sub-pixel positions need hand-made events: QTest only sends whole pixels.
void sendMouse(QWidget& widget, QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers = {})
{
    // Qt reports the buttons still held after the event, so a release carries none while a press
    // or move carries the left one.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton, buttons, modifiers);
    QApplication::sendEvent(&widget, &event);
}

// One press, one move and one release; the whole distance is covered in a single move.
void drag(QWidget& widget, QPointF from, double dx, Qt::KeyboardModifiers modifiers = {})
{
    sendMouse(widget, QEvent::MouseButtonPress, from, modifiers);
    sendMouse(widget, QEvent::MouseMove, from + QPointF(dx, 0), modifiers);
    sendMouse(widget, QEvent::MouseButtonRelease, from + QPointF(dx, 0), modifiers);
}

class QuietSliderTest : public ::testing::Test {
protected:
    QuietSliderTest()
    {
        slider.resize(122, 24);
        slider.setRange(0, 100);
        slider.setValue(50);
        slider.show();
    }

    VirtualTime time;
    QuietSlider slider;
};

TEST_F(QuietSliderTest, DragsInsideTheDeadZoneChangeNothingAndStillFrameAnInteraction)
{
    QSignalSpy editing(&slider, &QuietSlider::editingChanged);
    drag(slider, slider.knobCenter(), 1.9);
    EXPECT_DOUBLE_EQ(slider.value(), 50);
    // Even a drag too short to change the value opens and closes an interaction, so listeners get
    // a matching pair.
    ASSERT_EQ(editing.size(), 2);
    EXPECT_TRUE(editing[0][0].toBool());
    EXPECT_FALSE(editing[1][0].toBool());
}

TEST_F(QuietSliderTest, ADragMovesByItsShareOfTheSpanRelativeToThePress)
{
    ASSERT_DOUBLE_EQ(slider.trackSpan(), 110);
    // Pressing beside the knob centre does not jump the value to the pointer.
    drag(slider, slider.knobCenter() + QPointF(3, 0), 2);
    // The press lands 3 points off the centre, which must not count; the 2 points of movement give
    // 2 / 110 of the range, about 51.82. The dead zone is not taken off the distance once it is
    // passed.
    EXPECT_NEAR(slider.value(), 50 + 2.0 / 110 * 100, 1e-9);
}

// Across the full 110 points a plain drag would cover 0 to 100; with either modifier it covers a
// fifth, 20.
TEST_F(QuietSliderTest, FineModeMovesAFifthAcrossTheWholeTrack)
{
    for (auto modifier : {Qt::AltModifier, Qt::ShiftModifier}) {
        SCOPED_TRACE(modifier);
        slider.setValue(0);
        drag(slider, slider.knobCenter(), slider.trackSpan(), modifier);
        EXPECT_NEAR(slider.value(), 20, 1e-9);
    }
}

TEST_F(QuietSliderTest, DoubleClickGlidesToNeutralAndEndsWhenSettled)
{
    slider.setNeutral(0.0);
    slider.setValue(80);
    QSignalSpy editing(&slider, &QuietSlider::editingChanged);
    const QPointF knob = slider.knobCenter();
    // The sequence Qt delivers for a double click: the second press arrives as
    // MouseButtonDblClick.
    sendMouse(slider, QEvent::MouseButtonPress, knob);
    sendMouse(slider, QEvent::MouseButtonRelease, knob);
    sendMouse(slider, QEvent::MouseButtonDblClick, knob);
    sendMouse(slider, QEvent::MouseButtonRelease, knob);
    // No time has passed yet, so the glide has not moved the value.
    EXPECT_DOUBLE_EQ(slider.value(), 80);
    time.advance(0.1);
    EXPECT_LT(slider.value(), 80);
    EXPECT_GT(slider.value(), 0);
    time.advance(2.0);
    // The glide must end on the neutral value itself, not merely close to it.
    EXPECT_DOUBLE_EQ(slider.value(), 0);
    EXPECT_FALSE(slider.isGliding());
    ASSERT_FALSE(editing.isEmpty());
    EXPECT_FALSE(editing.last()[0].toBool());
}

TEST_F(QuietSliderTest, AClickOnTheBarGlidesThere)
{
    // x = 6 + 99 = 105, nine tenths along the track, which is 90 in a range of 0 to 100.
    sendMouse(slider, QEvent::MouseButtonPress, QPointF(6 + 110 * 0.9, 12));
    sendMouse(slider, QEvent::MouseButtonRelease, QPointF(6 + 110 * 0.9, 12));
    time.advance(2.0);
    EXPECT_NEAR(slider.value(), 90, 1e-6);
}

TEST_F(QuietSliderTest, ADisabledSliderIgnoresEverything)
{
    slider.setNeutral(0.0);
    slider.setEnabled(false);
    QSignalSpy editing(&slider, &QuietSlider::editingChanged);
    drag(slider, slider.knobCenter(), 20);
    QTest::mouseDClick(&slider, Qt::LeftButton, {}, slider.knobCenter().toPoint());
    QTest::keyClick(&slider, Qt::Key_Right);
    time.advance(1.0);
    EXPECT_DOUBLE_EQ(slider.value(), 50);
    EXPECT_TRUE(editing.isEmpty());
}

TEST_F(QuietSliderTest, HidingDuringAGlideEndsTheInteraction)
{
    QSignalSpy editing(&slider, &QuietSlider::editingChanged);
    sendMouse(slider, QEvent::MouseButtonPress, QPointF(6 + 110 * 0.9, 12));
    sendMouse(slider, QEvent::MouseButtonRelease, QPointF(6 + 110 * 0.9, 12));
    time.advance(0.05);
    // Without a glide under way here, the checks after hide() would prove nothing.
    ASSERT_TRUE(slider.isGliding());
    slider.hide();
    EXPECT_FALSE(slider.isGliding());
    // One true from the press and one false from hiding: the interaction is closed though the
    // glide never arrived.
    ASSERT_EQ(editing.size(), 2);
    EXPECT_FALSE(editing[1][0].toBool());
    const double stopped = slider.value();
    time.advance(1.0);
    EXPECT_DOUBLE_EQ(slider.value(), stopped);
}

// A range of zero width gives no share to work out, so the value stays at its single point and the
// knob rests at the left end, x 6.
TEST_F(QuietSliderTest, ASingleValueRangeAcceptsNoMovement)
{
    slider.setRange(5, 5);
    drag(slider, slider.knobCenter(), 40);
    EXPECT_DOUBLE_EQ(slider.value(), 5);
    EXPECT_DOUBLE_EQ(slider.knobCenter().x(), 6);
}

TEST_F(QuietSliderTest, StepsSnapAndKeysMoveOnePercent)
{
    slider.setStep(5);
    slider.setValue(0);
    // 8.14 points are 7.4 % of the track, and 7.4 snaps to 5, the nearest multiple of the step.
    drag(slider, slider.knobCenter(), 7.4 / 100 * 110);
    EXPECT_DOUBLE_EQ(slider.value(), 5);
    slider.setStep(0);
    slider.setValue(100);
    QSignalSpy changed(&slider, &QuietSlider::valueChanged);
    QTest::keyClick(&slider, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(slider.value(), 100);
    // At the upper end Right leaves the value at 100, yet valueChanged is still sent once.
    EXPECT_EQ(changed.size(), 1);
    QTest::keyClick(&slider, Qt::Key_Left);
    EXPECT_DOUBLE_EQ(slider.value(), 99);
}

TEST_F(QuietSliderTest, EveryKeyLandsOnTheGridOfItsStepAndTheResetKeyGlidesAsADoubleClick)
{
    struct Case {
        const char* name;
        double lower, upper, step;
        std::optional<double> neutral;
        double from;
        Qt::Key key;
        double to;
    };
    // With a range of 90 and no step, a key moves by 0.9 and a page key by ten times that, 9. Off
    // the grid, 0.5 + 0.9 = 1.4 goes to the nearest grid point, 1.8. In the range 1 to 20 the step
    // of 1 outweighs 1 %, which is 0.19, so a page goes from 1 to 11.
    const Case cases[] = {
        // Straighten: 1 % of the range, the double that its decimals write.
        {"right", -45, 45, 0, 0.0, 0, Qt::Key_Right, 0.9},
        {"right from the end", -45, 45, 0, 0.0, -45, Qt::Key_Right, -44.1},
        {"off the grid", -45, 45, 0, 0.0, 0.5, Qt::Key_Right, 1.8},
        {"page up", -45, 45, 0, 0.0, -45, Qt::Key_PageUp, -36},
        {"page down", -45, 45, 0, 0.0, 3.6, Qt::Key_PageDown, -5.4},
        {"home", -45, 45, 0, 0.0, 3, Qt::Key_Home, -45},
        {"end", -45, 45, 0, 0.0, 3, Qt::Key_End, 45},
        {"delete", -45, 45, 0, 0.0, 30, Qt::Key_Delete, 0},
        {"backspace", -45, 45, 0, 0.0, -30, Qt::Key_Backspace, 0},
        {"nothing to reset", 120, 420, 0, std::nullopt, 300, Qt::Key_Delete, 300},
        // A snapping step coarser than 1 % of the range is the key step (the border's 1 to 20 %).
        {"snapped right", 1, 20, 1, std::nullopt, 1, Qt::Key_Right, 2},
        {"snapped page up", 1, 20, 1, std::nullopt, 1, Qt::Key_PageUp, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The slider is reused, so the range is set before the value, which may lie outside the
        // previous case's bounds.
        slider.setRange(c.lower, c.upper);
        slider.setStep(c.step);
        slider.setNeutral(c.neutral);
        slider.setValue(c.from);
        QSignalSpy editing(&slider, &QuietSlider::editingChanged);
        QTest::keyClick(&slider, c.key);
        time.advance(2.0); // a glide settles
        // Compared exactly, so a rounding error left by adding up steps would fail here.
        EXPECT_EQ(slider.value(), c.to);
        if (c.to != c.from) {
            ASSERT_EQ(editing.size(), 2) << "one interaction";
            EXPECT_FALSE(editing[1][0].toBool());
        }
    }
}

} // namespace
} // namespace controls

namespace controls {
namespace {

TEST(QuietSliderReduceMotion, TheEnvironmentFlagMakesGlidesJump)
{
    testing::VirtualTime time;
    // Set before the slider is built and cleared after the click, so the flag holds for the whole
    // interaction and does not reach later tests.
    qputenv("VELLOMARINE_REDUCE_MOTION", "1");
    QuietSlider slider;
    slider.resize(122, 24);
    slider.setRange(0, 100);
    slider.show();
    sendMouse(slider, QEvent::MouseButtonPress, QPointF(6 + 55, 12));
    sendMouse(slider, QEvent::MouseButtonRelease, QPointF(6 + 55, 12));
    qunsetenv("VELLOMARINE_REDUCE_MOTION");
    // x 61 is halfway along the track. Time is never advanced here, so the value must have jumped
    // to 50 during the click.
    EXPECT_DOUBLE_EQ(slider.value(), 50);
    EXPECT_FALSE(slider.isGliding());
}

} // namespace
} // namespace controls
