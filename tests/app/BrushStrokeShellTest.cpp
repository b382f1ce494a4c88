// Brush strokes painted on the real editor's canvas: an undo while the button is still held, and
// the keys that turn Paint into Erase for one stroke.
#include "EditorInWindow.h"
#include "canvas/CanvasView.h"
#include "controls/FlatSegmented.h"
#include "editor/EditorModel.h"
#include "editor/MaskState.h"
#include "editor_views/EditorScreen.h"
#include "panels/AdjustmentColumn.h"
#include "panels/BrushSettings.h"
#include "panels/MaskDetail.h"
#include "panels/MaskPanel.h"
#include "panels/SliderRow.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

using app_testing::EditorInWindow;
using Kind = core::MaskComponent::Kind;

std::vector<core::BrushStroke> brushStrokes(EditorInWindow& e)
{
    const auto& masks = e.editor().adjust().value().masks;
    if (masks.empty() || masks.front().components.empty())
        return {};
    return masks.front().components.front().strokes;
}

/// A stroke along `points` of the canvas, pressed with `held`.
void paintStroke(EditorInWindow& e, const std::vector<QPoint>& points, Qt::KeyboardModifiers held = {})
{
    QWidget& canvas = e.screen().canvasView();
    e.press(canvas, points.front(), held);
    for (std::size_t i = 1; i < points.size(); ++i)
        e.dragTo(canvas, points[i]);
    e.release(canvas, points.back());
}

TEST(BrushStrokeShell, AnUndoMidStrokeEndsItAndLeavesTheEarlierStrokeAsItWas)
{
    EditorInWindow e;
    e.newMask(Kind::brush);
    QWidget& canvas = e.screen().canvasView();
    const QPoint c = canvas.rect().center();

    paintStroke(e, {c + QPoint(-80, -40), c + QPoint(0, -40), c + QPoint(80, -40)});
    const std::vector<core::BrushStroke> first = brushStrokes(e);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(first[0].points.size(), 6u);

    // The second stroke: Ctrl+Z with the button held, then the drag goes on and turns a corner.
    e.press(canvas, c + QPoint(-80, 40));
    e.dragTo(canvas, c + QPoint(0, 40));
    ASSERT_EQ(brushStrokes(e).size(), 2u);
    e.type(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(brushStrokes(e), first) << "the undo takes the new stroke away";
    e.dragTo(canvas, c + QPoint(80, 40));
    e.dragTo(canvas, c + QPoint(80, 100));
    e.release(canvas, c + QPoint(80, 100));
    EXPECT_EQ(brushStrokes(e), first) << "the rest of the drag paints nothing, least of all onto the first stroke";

    // The history still holds exactly the first stroke's step.
    e.type(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(brushStrokes(e).empty());
    e.type(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(brushStrokes(e), first);

    // The next press paints again.
    paintStroke(e, {c + QPoint(-80, 0), c + QPoint(80, 0)});
    ASSERT_EQ(brushStrokes(e).size(), 2u);
    EXPECT_EQ(brushStrokes(e)[1].points.size(), 4u);
}

// Most Linux window managers take Alt-drags for moving the window, so Ctrl does what Alt does
// where it reaches the program, and the help names Ctrl.
TEST(BrushStrokeShell, CtrlOrAltAtThePressPaintsTheOtherWayAndTheHelpSaysCtrl)
{
    EditorInWindow e;
    e.newMask(Kind::brush);
    QWidget& canvas = e.screen().canvasView();
    const QPoint c = canvas.rect().center();
    panels::MaskDetail* detail = e.inspector().maskPanel().detail();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->brushSettings().paintOrErase().toolTip(),
              QStringLiteral("Hold Ctrl while painting for the other one (E switches)"));

    struct Case {
        const char* name;
        bool erasing; // the Paint/Erase choice
        Qt::KeyboardModifiers held;
        bool erases;
    };
    const Case cases[] = {
        {"paint", false, {}, false},
        {"paint with Ctrl", false, Qt::ControlModifier, true},
        {"paint with Alt", false, Qt::AltModifier, true},
        {"erase with Ctrl", true, Qt::ControlModifier, false},
    };
    std::size_t count = 0;
    for (const Case& c0 : cases) {
        SCOPED_TRACE(c0.name);
        e.editor().masks().setErasing(c0.erasing);
        paintStroke(e, {c + QPoint(-60, 0), c + QPoint(60, 0)}, c0.held);
        const auto strokes = brushStrokes(e);
        ASSERT_EQ(strokes.size(), ++count);
        EXPECT_EQ(strokes.back().erase, c0.erases);
        EXPECT_EQ(strokes.back().points.size(), 4u) << "the key changes the kind of stroke, not its path";
    }
}

// The sliders' help names Shift, which every desktop lets through; it gives a fifth of the speed.
TEST(BrushStrokeShell, TheSliderHelpNamesShiftAndShiftGivesFineControl)
{
    EditorInWindow e;
    QLabel* hint = nullptr;
    for (QLabel* label : e.inspector().findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral("fine control")))
            hint = label;
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), QStringLiteral("Drag anywhere on a slider's row. It catches at zero; double-click to "
                                           "reset, hold Shift for fine control."));

    panels::SliderRow* exposure = e.inspector().row("exposure");
    ASSERT_NE(exposure, nullptr);
    const auto drag = [&](Qt::KeyboardModifiers held) {
        const double before = e.editor().adjust().value().exposure;
        const QPoint start(exposure->width() / 3, 6); // on the title line, away from the track
        e.press(*exposure, start, held);
        e.dragTo(*exposure, start + QPoint(10, 0), held);
        e.dragTo(*exposure, start + QPoint(40, 0), held);
        e.release(*exposure, start + QPoint(40, 0));
        return e.editor().adjust().value().exposure - before;
    };
    const double plain = drag({});
    const double fine = drag(Qt::ShiftModifier);
    ASSERT_GT(plain, 0);
    EXPECT_NEAR(fine, plain / 5, plain * 0.05);
}

} // namespace
