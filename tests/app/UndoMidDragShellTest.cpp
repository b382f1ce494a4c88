// Ctrl+Z while the button is still held, in every drag of the real editor that makes one undo
// step: shapes on the canvas and the sliders of the inspector and the mask panel. The undo takes
// the drag so far; the rest of the drag changes nothing, so the history still reaches the value
// from before the drag and its redo is the drag as it stood.
#include "EditorInWindow.h"
#include "canvas/CanvasView.h"
#include "editor/EditorModel.h"
#include "editor/MaskToolGeometry.h"
#include "editor_views/EditorScreen.h"
#include "panels/AdjustmentColumn.h"
#include "panels/MaskAdjustPanel.h"
#include "panels/MaskDetail.h"
#include "panels/MaskPanel.h"
#include "panels/RadialFeatherRow.h"
#include "panels/SliderRow.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>

namespace {

using app_testing::EditorInWindow;
using Kind = core::MaskComponent::Kind;
using Handle = editor::MaskHandle;

const core::MaskComponent& firstShape(EditorInWindow& e)
{
    return e.editor().adjust().value().masks.at(0).components.at(0);
}

/// Where `handle` of the selected shape is, in the canvas widget (y down).
QPoint handleInCanvas(EditorInWindow& e, Handle::Kind handle)
{
    const auto shape = e.editor().selectedComponent();
    EXPECT_TRUE(shape.has_value());
    const QWidget& canvas = e.screen().canvasView();
    for (const auto& [h, view] : editor::mask_geometry::handles(*shape, editor::mask_geometry::imageToView(e.editor())))
        if (h.kind == handle)
            return QPoint(qRound(view.x()), canvas.height() - qRound(view.y()));
    ADD_FAILURE() << "no such handle";
    return {};
}

/// A drag: the widget it happens in, where it presses (after `setUp` ran), and the value it moves.
struct DragCase {
    const char* name;
    std::function<void(EditorInWindow&)> setUp;
    std::function<QWidget&(EditorInWindow&)> widget;
    std::function<QPoint(EditorInWindow&)> press;
    std::function<double(EditorInWindow&)> value;
};

QWidget& canvasOf(EditorInWindow& e) { return e.screen().canvasView(); }

/// A slider's row, pressed on its title line a third of the way along.
DragCase sliderCase(const char* name, std::function<void(EditorInWindow&)> setUp,
                    std::function<panels::SliderRow&(EditorInWindow&)> row, std::function<double(EditorInWindow&)> value)
{
    return {name, std::move(setUp), [row](EditorInWindow& e) -> QWidget& { return row(e); },
            [row](EditorInWindow& e) { return QPoint(row(e).width() / 3, 6); }, std::move(value)};
}

TEST(UndoMidDragShell, TheRestOfADragAfterAnUndoChangesNothingAndTheHistoryStillReachesTheStart)
{
    const DragCase cases[] = {
        {"radial shape, moved by its body", [](EditorInWindow& e) { e.newMask(Kind::radial); }, canvasOf,
         [](EditorInWindow& e) { return e.screen().canvasView().rect().center(); },
         [](EditorInWindow& e) { return firstShape(e).start.x; }},
        {"radial shape, resized by an axis end", [](EditorInWindow& e) { e.newMask(Kind::radial); }, canvasOf,
         [](EditorInWindow& e) { return handleInCanvas(e, Handle::Kind::radialX); },
         [](EditorInWindow& e) { return firstShape(e).end.x; }},
        {"linear gradient, by its end handle", [](EditorInWindow& e) { e.newMask(Kind::linear); }, canvasOf,
         [](EditorInWindow& e) { return handleInCanvas(e, Handle::Kind::linearEnd); },
         [](EditorInWindow& e) { return firstShape(e).end.x; }},
        sliderCase(
            "Contrast", [](EditorInWindow&) {},
            [](EditorInWindow& e) -> panels::SliderRow& { return *e.inspector().row("contrast"); },
            [](EditorInWindow& e) { return e.editor().adjust().value().contrast; }),
        sliderCase(
            "a mask's Exposure", [](EditorInWindow& e) { e.newMask(Kind::radial); },
            [](EditorInWindow& e) -> panels::SliderRow& {
                return *e.inspector().maskPanel().adjustPanel().row("mask.exposure");
            },
            [](EditorInWindow& e) { return e.editor().adjust().value().masks.at(0).exposure; }),
        sliderCase(
            "a radial shape's Feather", [](EditorInWindow& e) { e.newMask(Kind::radial); },
            [](EditorInWindow& e) -> panels::SliderRow& { return e.inspector().maskPanel().detail()->radialFeather(); },
            [](EditorInWindow& e) { return firstShape(e).feather; }),
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        EditorInWindow e;
        c.setUp(e);
        QApplication::processEvents(); // the window's pending layout
        QWidget& widget = c.widget(e);
        const QPoint at = c.press(e);
        const double before = c.value(e);

        e.press(widget, at);
        e.dragTo(widget, at + QPoint(-20, 0));
        e.dragTo(widget, at + QPoint(-40, 0));
        const double dragged = c.value(e);
        ASSERT_NE(dragged, before) << "the drag moves the value";

        e.type(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(c.value(e), before) << "the undo takes the drag so far";
        // The drag goes on, both ways, and ends away from where it was undone.
        for (const QPoint step : {QPoint(-60, 0), QPoint(-80, 6), QPoint(30, 0)}) {
            e.dragTo(widget, at + step);
            EXPECT_EQ(c.value(e), before) << "at " << step.x() << ": the rest of the drag changes nothing";
        }
        e.release(widget, at + QPoint(30, 0));
        EXPECT_EQ(c.value(e), before);

        e.type(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(c.value(e), dragged) << "the redo gives the drag as it was undone";
        e.type(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(c.value(e), before) << "and one undo reaches the value from before the drag again";

        // The next press drags again.
        e.press(widget, at);
        e.dragTo(widget, at + QPoint(-40, 0));
        e.release(widget, at + QPoint(-40, 0));
        EXPECT_NE(c.value(e), before);
    }
}

} // namespace
