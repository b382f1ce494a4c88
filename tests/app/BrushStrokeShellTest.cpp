// Brush strokes painted on the real editor's canvas: an undo while the button is still held.
#include "EditorInWindow.h"
#include "canvas/CanvasView.h"
#include "editor/EditorModel.h"
#include "editor/MaskState.h"
#include "editor_views/EditorScreen.h"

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

} // namespace
