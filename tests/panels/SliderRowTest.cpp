/*
 * Sends mouse and key events to slider rows and checks the values they report through the begin,
 * set and end callbacks. `RowOwner` closes the loop by showing each reported value again, so the
 * next event starts from it. The 200 pt track starts at x = 8, which makes a position (x − 8) /
 * 200, with neutral at x = 108. Double-click timing follows the virtual clock, so without an
 * advance two presses count as simultaneous.
 */
#include "PointerEvents.h"
#include "TestClock.h"
#include "panels/Kelvin.h"
#include "panels/SliderRow.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QStyleHints>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace panels_testing;
using panels::SliderRow;

namespace {

/// A row on the shadows table row (−100 … 150) with a 200 pt track, whose owner stores each
/// value and shows it again, as the inspector does.
struct RowOwner {
    // The callbacks capture `this`, so the owner must stay where it was built.
    RowOwner()
    {
        SliderRow::Actions actions;
        actions.begin = [this] { ++begins; };
        actions.set = [this](double v) {
            sets.push_back(v);
            show(v);
        };
        actions.end = [this] { ++ends; };
        row = std::make_unique<SliderRow>(*core::AdjustmentSpec::find("shadows"), std::move(actions));
        // 216 pt is the 200 pt track with 8 pt at either end.
        row->resize(216, static_cast<int>(SliderRow::kHeightPoints));
        show(0);
        row->show();
    }

    // Changes what the row displays without adding to `sets`, so a test can use it to choose a
    // starting value.
    void show(double v)
    {
        value = v;
        row->setDisplay({.value = v, .label = panels::valueText(row->spec().format, v, {})});
    }

    static constexpr double kTrackY = 28; ///< the lower line's middle
    // Declared before `row`, so the row is created and destroyed while virtual time is in force.
    TestClock time;
    std::unique_ptr<SliderRow> row;
    double value = 0;
    int begins = 0;
    int ends = 0;
    std::vector<double> sets;
};

} // namespace

TEST(SliderRow, AMoveUnderTwoPointsSetsNothing)
{
    RowOwner o;
    press(*o.row, {60, 5}); // on the title: a press there never jumps the knob
    // 1.9 pt to the right, then 1.9 pt to the left of the press. The 4 pt of vertical movement in
    // the second step does not count towards the two points.
    moveTo(*o.row, {61.9, 5});
    moveTo(*o.row, {58.1, 9});
    EXPECT_TRUE(o.sets.empty());
    EXPECT_EQ(o.begins, 1) << "begin comes with the press";
    release(*o.row, {58.1, 9});
    EXPECT_TRUE(o.sets.empty()) << "a click on the title moves nothing";
    EXPECT_EQ(o.ends, 1);
}

TEST(SliderRow, DragsRelativeToThePressAndAltGivesAFifthOfTheSpeed)
{
    struct Case {
        Qt::KeyboardModifiers modifiers;
        double expected;
    };
    // 20 pt of a 200 pt track from zero: 0.6 → +30; with Alt 0.52 → +6.
    for (const Case c : {Case{{}, 30}, Case{Qt::AltModifier, 6}}) {
        RowOwner o;
        press(*o.row, {60, RowOwner::kTrackY}, c.modifiers);
        moveTo(*o.row, {70, RowOwner::kTrackY}, c.modifiers);
        moveTo(*o.row, {80, RowOwner::kTrackY + 7}, c.modifiers); // vertical movement is ignored
        ASSERT_FALSE(o.sets.empty());
        EXPECT_NEAR(o.sets.back(), c.expected, 1e-9);
        // Treated as a click, this release would put the value at (80 − 8) / 200 = 0.36, which is
        // −28.
        release(*o.row, {80, RowOwner::kTrackY});
        EXPECT_EQ(o.begins, 1);
        EXPECT_EQ(o.ends, 1);
        EXPECT_NEAR(o.value, c.expected, 1e-9) << "a drag's release does not jump to the pointer";
    }
}

TEST(SliderRow, CatchesAtNeutralWithinFourPointsOfTravel)
{
    RowOwner o;
    o.show(30); // position 0.6: the knob at 128
    // The press is 22 pt right of the knob and travel counts from there: at 133 the position is
    // 0.6 − 17/200 = 0.515, still caught, and at 135 it is 0.525, which is 0.05 of the upper half,
    // 7.5.
    press(*o.row, {150, RowOwner::kTrackY});
    moveTo(*o.row, {130, RowOwner::kTrackY}); // 0.5: exactly neutral
    moveTo(*o.row, {133, RowOwner::kTrackY}); // 3 pt past: still caught
    EXPECT_EQ(o.sets.back(), 0);
    moveTo(*o.row, {135, RowOwner::kTrackY}); // 5 pt: free again
    EXPECT_NEAR(o.sets.back(), 7.5, 1e-9);
    release(*o.row, {135, RowOwner::kTrackY});
}

TEST(SliderRow, ASecondPressWithinTheDoubleClickIntervalResets)
{
    RowOwner o;
    o.show(40);
    press(*o.row, {60, 5});
    release(*o.row, {60, 5});
    // Half of the platform's own interval, converted from milliseconds to the clock's seconds, so
    // the test holds whatever the setting is.
    o.time.advance(QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0 * 0.5);
    press(*o.row, {60, 5});
    ASSERT_EQ(o.sets.size(), 1u);
    EXPECT_EQ(o.sets.back(), 0) << "the reset comes at the second press";
    moveTo(*o.row, {120, 5});
    EXPECT_EQ(o.sets.size(), 1u) << "a reset press never drags";
    release(*o.row, {120, 5});
    EXPECT_EQ(o.begins, 2);
    EXPECT_EQ(o.ends, 2);

    o.show(40);
    // No time has passed since the press that reset the row, yet this one must not reset again: a
    // reset uses up the pair, and counting starts afresh.
    press(*o.row, {60, 5});
    release(*o.row, {60, 5});
    o.time.advance(QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0 * 1.5);
    press(*o.row, {60, 5});
    release(*o.row, {60, 5});
    EXPECT_EQ(o.sets.size(), 1u) << "too late for a double-click";
}

TEST(SliderRow, AClickOnTheTrackAwayFromTheKnobMovesThere)
{
    RowOwner o;
    press(*o.row, {158, RowOwner::kTrackY}); // the knob sits at 108: 50 pt away
    release(*o.row, {158, RowOwner::kTrackY});
    ASSERT_EQ(o.sets.size(), 1u);
    EXPECT_NEAR(o.sets.back(), 75, 1e-9); // (158 − 8) / 200 = 0.75
    // The first click left the knob at 158, and the clock has not moved since.
    press(*o.row, {o.row->knobCenterX() + 8, RowOwner::kTrackY});
    EXPECT_EQ(o.sets.size(), 2u) << "within the double-click interval the second press resets";
    release(*o.row, {o.row->knobCenterX() + 8, RowOwner::kTrackY});
}

TEST(SliderRow, HidingARowWhilePressedEndsTheGesture)
{
    RowOwner o;
    press(*o.row, {60, RowOwner::kTrackY});
    moveTo(*o.row, {90, RowOwner::kTrackY});
    // No release event is sent, so hiding has to finish the gesture itself; otherwise the owner
    // would get a begin without its end.
    o.row->hide();
    EXPECT_EQ(o.ends, 1);
    EXPECT_FALSE(o.row->press().has_value());
    EXPECT_FALSE(QGuiApplication::overrideCursor()) << "the closed hand is popped";
}

TEST(SliderRow, KeyboardStepsAreATenthOfAStopOnExposureLandOnTheirGridAndStayInRange)
{
    struct Case {
        const char* id;
        double from;
        Qt::Key key;
        double to;
    };
    // A step is added first and then rounded to the grid: 0.37 + 0.1 = 0.47 gives 0.5, and 12.6 +
    // 1 = 13.6 gives 14. The results must be the exact doubles: plain 0.2 + 0.1 would be slightly
    // more than 0.3 and fail.
    const Case cases[] = {
        {"exposure", 3.95, Qt::Key_Right, 4},      {"exposure", 1, Qt::Key_Left, 0.9},
        {"contrast", 10, Qt::Key_Up, 11},          {"contrast", -100, Qt::Key_Down, -100},
        {"exposure", 0.2, Qt::Key_Right, 0.3},     {"exposure", 0.37, Qt::Key_Right, 0.5},
        {"exposure", -4, Qt::Key_PageUp, -3},      {"exposure", 0.7, Qt::Key_PageDown, -0.3},
        {"contrast", 12.6, Qt::Key_Up, 14},        {"shadows", 10, Qt::Key_End, 150},
        {"shadows", 10, Qt::Key_Home, -100},       {"contrast", 37, Qt::Key_Delete, 0},
        {"contrast", -37, Qt::Key_Backspace, 0},
    };
    TestClock time; // the rows' springs tick on virtual time
    for (const Case& c : cases) {
        double value = c.from;
        int begins = 0;
        // Designated initializers must follow the order in which the members are declared, so
        // `set` stands before `begin`.
        SliderRow row(*core::AdjustmentSpec::find(c.id), {.set = [&](double v) { value = v; },
                                                          .begin = [&] { ++begins; }});
        // The row learns its starting value only from here, and the key steps from it.
        row.setDisplay({.value = c.from});
        QKeyEvent key(QEvent::KeyPress, c.key, Qt::NoModifier);
        QCoreApplication::sendEvent(&row, &key);
        EXPECT_EQ(value, c.to) << c.id << ' ' << c.from << " (exactly the number written)";
        EXPECT_EQ(begins, 1);
    }
}
