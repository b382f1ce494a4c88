/*
 * Drives the segmented control, the switch and the check box with calls and synthetic clicks, then
 * reads their geometry and opacity back. Each test builds a VirtualTime before its control, so the
 * manual clock is installed for the control's whole life and an animation can be stopped partway.
 * The control is sized and shown before any reading.
 */
#include "controls/FlatSegmented.h"
#include "controls/NeutralToggles.h"

#include "WidgetHarness.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace controls {
namespace {

using testing::VirtualTime;

std::vector<FlatSegmented::Option> appearanceOptions()
{
    // Each option is a value, an icon name, left empty here, and a label. selection() hands back
    // the value, so the tests compare "dark", not "Dark".
    return {{QStringLiteral("system"), {}, QStringLiteral("System")},
            {QStringLiteral("light"), {}, QStringLiteral("Light")},
            {QStringLiteral("dark"), {}, QStringLiteral("Dark")}};
}

TEST(FlatSegmented, AnUnknownValueShowsNoHighlightUntilASegmentIsChosen)
{
    VirtualTime time;
    FlatSegmented segmented(appearanceOptions());
    segmented.resize(240, 28);
    segmented.show();
    // No option has this value, so there is no segment to highlight. setSelection goes by value,
    // choose by index.
    segmented.setSelection(QStringLiteral("sepia"));
    EXPECT_TRUE(segmented.highlightRect().isEmpty());
    segmented.choose(2);
    EXPECT_EQ(segmented.highlightRect(), segmented.segmentRect(2)); // shows up in place
}

TEST(FlatSegmented, TheHighlightSlidesAndChoosingTheSelectedSegmentChangesNothing)
{
    VirtualTime time;
    FlatSegmented segmented(appearanceOptions());
    segmented.resize(240, 28);
    segmented.show();
    segmented.setSelection(QStringLiteral("system"));
    // Attached after setSelection, so only choose is counted: the first choose(2) emits, the
    // second does not.
    QSignalSpy changed(&segmented, &FlatSegmented::selectionChanged);
    segmented.choose(2);
    time.advance(0.1);
    const double midway = segmented.highlightRect().x();
    EXPECT_GT(midway, segmented.segmentRect(0).x());
    EXPECT_LT(midway, segmented.segmentRect(2).x());
    // 0.4 s after the choice the slide is over and the highlight matches the segment exactly.
    time.advance(0.3);
    EXPECT_EQ(segmented.highlightRect(), segmented.segmentRect(2));
    segmented.choose(2);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(segmented.selection().toString(), QStringLiteral("dark"));
}

TEST(FlatSegmented, AClickOnASegmentChoosesIt)
{
    VirtualTime time;
    FlatSegmented segmented(appearanceOptions());
    segmented.resize(240, 28);
    segmented.show();
    // segmentRect and childAt both use the control's coordinates, so the centre finds the child
    // widget that takes the click.
    const QPoint at = segmented.segmentRect(1).center().toPoint();
    QWidget* segment = segmented.childAt(at);
    ASSERT_NE(segment, nullptr);
    QTest::mouseClick(segment, Qt::LeftButton);
    EXPECT_EQ(segmented.selection().toString(), QStringLiteral("light"));
}

TEST(NeutralSwitch, ClickingTheLabelTogglesAndTheKnobSpringsAcross)
{
    VirtualTime time;
    NeutralSwitch toggle(QStringLiteral("Black & White"));
    toggle.resize(toggle.sizeHint());
    toggle.show();
    EXPECT_DOUBLE_EQ(toggle.knobCenterPoints(), 7.5);
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(4, toggle.height() / 2));
    EXPECT_TRUE(toggle.isChecked());
    // A spring only settles towards its end, so after 1 s the 11-point trip is compared with a
    // tolerance.
    time.advance(1.0);
    EXPECT_NEAR(toggle.knobCenterPoints(), 18.5, 1e-3);
}

TEST(NeutralCheckbox, TheBoxFadesEvenWithReducedMotionWhileTheMarkJumps)
{
    VirtualTime time;
    qputenv("VELLOMARINE_REDUCE_MOTION", "1");
    NeutralCheckbox box(QStringLiteral("Include location"));
    box.resize(box.sizeHint());
    box.show();
    EXPECT_EQ(box.checkScale(), 1);
    QTest::mouseClick(&box, Qt::LeftButton);
    time.advance(0.1);
    // The environment belongs to the whole process, so the variable must go before another test
    // runs. It stays set through the click and the first frames.
    qunsetenv("VELLOMARINE_REDUCE_MOTION");
    EXPECT_TRUE(box.isChecked());
    EXPECT_GT(box.fillOpacity(), 0);
    EXPECT_LT(box.fillOpacity(), 1);
    EXPECT_EQ(box.checkScale(), 1);
    time.advance(0.3);
    EXPECT_EQ(box.fillOpacity(), 1);
}

} // namespace
} // namespace controls
