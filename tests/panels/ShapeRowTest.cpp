/*
 * Works a mask's shape rows through their badge, menu, remove button and plain clicks, then checks
 * four results: the stored shape, the selection, the number of undo steps and the canvas's
 * cross-fades. Rows act on the model, and `advance` gives them time to show the outcome before a
 * test reads them again. The harness selects a known shape first, so a change of selection can be
 * told from one that was already there.
 */
#include "MaskListHarness.h"
#include "PointerEvents.h"
#include "panels/ModeBadge.h"
#include "panels/RowIcon.h"
#include "panels/ShapeLooks.h"
#include "panels/ShapeRow.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

using namespace panels_testing;
using panels::ShapeRow;
using Mode = core::MaskComponent::Mode;

namespace {

/// A mask of `shapes` brush shapes, the second and later in `mode`, selected with its first shape.
struct ShapeHarness : MaskListHarness {
    explicit ShapeHarness(int shapes, Mode mode = Mode::add, std::size_t selectedShape = 0)
        : MaskListHarness({withModes(maskNamed("Mask 1", shapes), mode)})
    {
        // The selection comes first and then a little time, so that the shape rows are there when
        // the test body asks for them.
        model().selectMask(masks()[0].id, masks()[0].components.at(selectedShape).id);
        advance(0.1);
    }
    // Static because it runs while the base class's argument is being built, before there is a
    // harness object to call it on. The loop starts at 1, so the first shape keeps the mode it
    // came with.
    static core::LocalMask withModes(core::LocalMask mask, Mode mode)
    {
        for (std::size_t i = 1; i < mask.components.size(); ++i)
            mask.components[i].mode = mode;
        return mask;
    }
    // Looks the shape up anew at each call, so a test reads the model as it stands after an edit;
    // `at` throws on a bad index.
    const core::MaskComponent& shape(std::size_t index) { return masks()[0].components.at(index); }
};

} // namespace

TEST(ShapeRow, TheBadgeCyclesTheModeOneUndoStepAtATime)
{
    ShapeHarness h(2);
    struct Step {
        Mode mode;
        const char* sign;
    };
    // The second shape starts in add, so three clicks go once round the circle and end in add
    // again, which the tool tip check after the loop relies on.
    const Step steps[] = {{Mode::subtract, "\u2212"}, {Mode::intersect, "\u2229"}, {Mode::add, "+"}};
    EXPECT_EQ(h.shapeRow(1).badge().sign(), QStringLiteral("+"));
    EXPECT_EQ(h.shapeRow(1).badge().discColour(), panels::modeColour(Mode::add));
    std::size_t undo = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.sign);
        // Without this, the shape would still be selected from the previous round and the
        // selection check below would prove nothing.
        h.model().selectMask(h.masks()[0].id, h.shape(0).id); // the click selects the shape again
        const std::size_t fades = h.editor.canvas->crossFades.size();
        h.shapeRow(1).badge().click();
        EXPECT_EQ(h.shape(1).mode, step.mode);
        EXPECT_EQ(h.model().masks().component(), h.shape(1).id);
        // The expected total rises to 1, 2 and 3: each click records exactly one step, and
        // selecting a shape records none.
        EXPECT_EQ(h.undoSteps(), ++undo);
        EXPECT_EQ(h.editor.canvas->crossFades.size(), fades + 1);
        h.advance(0.5);
        EXPECT_EQ(h.shapeRow(1).badge().sign(), QString::fromUtf8(step.sign));
        EXPECT_EQ(h.shapeRow(1).badge().discColour(), panels::modeColour(step.mode)) << "eased in by now";
    }
    EXPECT_EQ(h.shapeRow(1).badge().toolTip(),
              QStringLiteral("Add: click to switch between add, subtract and intersect"));
}

TEST(ShapeRow, TheFirstShapesBadgeAndMenuLeaveItsModeAlone)
{
    ShapeHarness h(2, Mode::subtract);
    ShapeRow& first = h.shapeRow(0);
    EXPECT_TRUE(first.badge().sign().isEmpty()) << "the kind's symbol instead";
    EXPECT_EQ(first.badge().toolTip(), QStringLiteral("Brush"));
    // The click goes through the same badge as on other rows, but for the first shape it must
    // record no undo step.
    first.badge().click();
    EXPECT_EQ(h.undoSteps(), 0u);
    EXPECT_EQ(menuTexts(first), QStringList({"Invert Shape", "Remove"}));
    EXPECT_EQ(menuTexts(h.shapeRow(1)),
              QStringList({"Add", "Subtract", "Intersect", QStringLiteral("—"), "Invert Shape", "Remove"}));
}

TEST(ShapeRow, ChoosingTheModeAShapeHasSelectsItButRecordsNothing)
{
    ShapeHarness h(2, Mode::subtract);
    // The harness selected shape 0, so the selection has to move to shape 1 even though its mode
    // is already subtract.
    choose(h.shapeRow(1), QStringLiteral("Subtract"));
    EXPECT_EQ(h.undoSteps(), 0u);
    EXPECT_EQ(h.model().masks().component(), h.shape(1).id);
    choose(h.shapeRow(1), QStringLiteral("Intersect"));
    EXPECT_EQ(h.shape(1).mode, Mode::intersect);
    EXPECT_EQ(h.undoSteps(), 1u);
    EXPECT_TRUE(h.editor.canvas->crossFades.empty()) << "the menu's modes do not cross-fade";
}

TEST(ShapeRow, InvertingAShapeIsOneStepAndLeavesTheMaskAlone)
{
    ShapeHarness h(2);
    choose(h.shapeRow(1), QStringLiteral("Invert Shape"));
    EXPECT_TRUE(h.shape(1).invert);
    EXPECT_FALSE(h.masks()[0].invert);
    EXPECT_EQ(h.undoSteps(), 1u);
    EXPECT_EQ(h.editor.canvas->crossFades.size(), 1u);
    // Entry 4 follows the three modes at 0 to 2 and the dash at 3; its text now offers the way
    // back.
    EXPECT_EQ(menuTexts(h.shapeRow(1)).at(4), QStringLiteral("Don't Invert Shape"));
}

TEST(ShapeRow, AClickSelectsTheShapeAndKeepsTheMask)
{
    // Shape 0 is selected at the start, so finding shape 2 selected can only come from the click.
    // Selecting is not an edit, hence no undo step.
    ShapeHarness h(3);
    const QPointF middle(60, h.shapeRow(2).height() / 2.0);
    press(h.shapeRow(2), middle);
    release(h.shapeRow(2), middle);
    EXPECT_EQ(h.model().masks().selected(), h.masks()[0].id);
    EXPECT_EQ(h.model().masks().component(), h.shape(2).id);
    EXPECT_EQ(h.undoSteps(), 0u);
}

TEST(ShapeRow, RemovingTheOnlyShapeDeletesTheMask)
{
    MaskListHarness h({maskNamed("Mask 1", 1), maskNamed("Mask 2", 2)});
    h.model().selectMask(h.masks()[0].id, std::nullopt);
    h.advance(0.1);
    // One row for Mask 1's single shape; the two shapes of the unselected Mask 2 get none.
    ASSERT_EQ(h.shapeRows.size(), 1u);
    EXPECT_EQ(h.shapeRow(0).removeButton().help(), QStringLiteral("Delete mask"));
    EXPECT_TRUE(h.shapeRow(0).removeButton().isPresent()) << "shown on the selected shape";
    h.shapeRow(0).removeButton().click();
    h.advance(0.1);
    ASSERT_EQ(h.masks().size(), 1u);
    EXPECT_EQ(h.masks()[0].name, "Mask 2");
    // The shape and its mask go together in a single undo step.
    EXPECT_EQ(h.undoSteps(), 1u);
}

TEST(ShapeRow, RemovingTheFirstShapeShowsTheNextAsFirstWithItsModeKept)
{
    // Shape 1 is selected and shape 0 is removed. The survivor moves to index 0 but keeps its id,
    // so the selection still matches. Its badge loses the sign because of its new place, not
    // because its mode changed.
    ShapeHarness h(2, Mode::subtract, 1);
    EXPECT_EQ(h.shapeRow(0).removeButton().help(), QStringLiteral("Remove this shape"));
    choose(h.shapeRow(0), QStringLiteral("Remove"));
    h.advance(0.1);
    ASSERT_EQ(h.shapeRows.size(), 1u);
    EXPECT_TRUE(h.shapeRow(0).isFirst());
    EXPECT_TRUE(h.shapeRow(0).badge().sign().isEmpty());
    EXPECT_EQ(h.shape(0).mode, Mode::subtract) << "the stored mode stays";
    EXPECT_EQ(h.model().masks().component(), h.shape(0).id) << "the selected shape was not the one removed";
}
