/*
 * Checks the sliders of the selected mask, from the rows and their labels through drags and resets
 * to the compare control. The harness puts an edit with two masks into the model and selects the
 * first, and the panel then follows the selection. Changes are judged by comparing whole edits and
 * undo counts before and after, which also catches a change to the wrong mask. The compare tests
 * look at the last edit drawn on the canvas, since a comparison alters what is shown but not what
 * is stored.
 */
#include "ColumnHarness.h"
#include "PointerEvents.h"
#include "controls/TouchButton.h"
#include "panels/CompareControl.h"
#include "panels/MaskAdjustPanel.h"
#include "panels/MaskPanel.h"
#include "panels/SliderRow.h"

#include <gtest/gtest.h>

using namespace panels_testing;
using panels::SliderRow;

namespace {

/// The inspector in mask mode on a photo with two masks, the first selected.
struct MaskHarness : ColumnHarness {
    // The order matters: the edit must hold the masks before one can be selected by its id. The
    // image size is 4000 by 3000 to match the 4.0 / 3 aspect given to the radial shape. The final
    // advance lets the panel settle before a test reads it.
    MaskHarness()
    {
        model().status().setImageSize({4000, 3000});
        core::Adjustments edit;
        first.name = "Mask 1";
        first.appendComponent(core::MaskComponent::make(core::MaskComponent::Kind::radial,
                                                        core::MaskComponent::Mode::add, 4.0 / 3));
        second.name = "Mask 2";
        second.exposure = 0.5;
        edit.masks = {first, second};
        model().replaceAdjustments(edit);
        model().status().setMasking(true);
        model().selectMask(first.id, std::nullopt);
        advance(0.5);
    }

    panels::MaskAdjustPanel& adjust() { return inspector->maskPanel().adjustPanel(); }
    // Indexing with at throws for a missing mask instead of reading past the end.
    const core::LocalMask& mask(std::size_t index) { return edit().masks.at(index); }

    // These are copies from before the edit was stored. Tests use them for their ids; their values
    // do not follow later changes, so current values come from mask().
    core::LocalMask first;
    core::LocalMask second;
};

} // namespace

TEST(MaskSliders, RowsFollowTheAmountAndTheMaskTable)
{
    MaskHarness h;
    const auto& rows = h.adjust().rows();
    // The amount is not part of the spec table and takes the first row, so entry i of the table
    // belongs to row i + 1.
    ASSERT_EQ(rows.size(), 1 + core::LocalMask::specs().size());
    EXPECT_EQ(rows[0]->spec().id, "mask.amount");
    EXPECT_EQ(rows[0]->display().label, "100%");
    EXPECT_EQ(rows[0]->display().neutral, 100);
    for (std::size_t i = 0; i < core::LocalMask::specs().size(); ++i)
        EXPECT_EQ(rows[i + 1]->spec().id, core::LocalMask::specs()[i].ui.id);
    EXPECT_EQ(h.adjust().row("mask.exposure")->display().label, "0.00 EV");
    EXPECT_FALSE(h.adjust().isModified());

    // No value changes here. The second mask has an exposure of 0.5, so selecting it is enough to
    // change the label and mark the panel as modified.
    h.model().selectMask(h.second.id, std::nullopt);
    EXPECT_EQ(h.adjust().row("mask.exposure")->display().label, "+0.50 EV");
    EXPECT_TRUE(h.adjust().isModified());
}

TEST(MaskSliders, AmountLabelsCutTowardsZero)
{
    const struct {
        double amount;
        // The case 99.9 tells cutting from rounding: rounding would give "100%" for a mask that is
        // not at its full amount.
        const char* text;
    } cases[] = {{100, "100%"}, {99.9, "99%"}, {0.5, "0%"}, {0, "0%"}, {37.2, "37%"}};
    for (const auto& c : cases)
        EXPECT_EQ(panels::maskAmountText(c.amount), c.text) << c.amount;
}

TEST(MaskSliders, ADragIsOneUndoStepAndPausesTheOverlay)
{
    // One id stands outside the spec table and the other inside it, so both kinds of row are
    // dragged.
    for (const char* id : {"mask.amount", "mask.contrast"}) {
        SCOPED_TRACE(id);
        MaskHarness h;
        // Counted after the harness is set up, so that steps left by the setup do not matter.
        const std::size_t steps = h.undoSteps();
        const core::Adjustments before = h.edit();
        SliderRow& row = *h.adjust().row(id);
        const QPointF start(80, 28);
        press(row, start);
        EXPECT_TRUE(h.model().masks().overlayPaused());
        // Moves left in steps of 8 to an offset of 48, from x = 80 to x = 32, where the release
        // follows. Several moves are needed to show that they share one undo step.
        for (int i = 1; i <= 6; ++i) {
            moveTo(row, start + QPointF(-8.0 * i, 0));
            EXPECT_TRUE(h.model().masks().overlayPaused());
        }
        release(row, start + QPointF(-48, 0));
        EXPECT_FALSE(h.model().masks().overlayPaused());
        EXPECT_EQ(h.undoSteps(), steps + 1);
        // The step must hold the edit from before the press, not one from partway through the
        // drag.
        EXPECT_EQ(h.model().undoStack(h.editor.at(0).url).back(), before);
        EXPECT_NE(h.mask(0), before.masks[0]);
        EXPECT_EQ(h.mask(1), before.masks[1]) << "only the selected mask";
        EXPECT_TRUE(h.adjust().isModified());
    }
}

TEST(MaskSliders, ChangesThatCleanBackToTheMaskStoreNothing)
{
    MaskHarness h;
    const std::size_t steps = h.undoSteps();
    const core::Adjustments before = h.edit();
    // The mask already has an amount of 100, so there is nothing to store and no step to record.
    h.model().setMaskAmount(h.first.id, 100);
    EXPECT_EQ(h.edit(), before);
    EXPECT_EQ(h.undoSteps(), steps);
    const core::LocalMask::Spec& exposure = core::LocalMask::specs().front();
    // The true asks for an undo step, which is recorded only if the value really changes.
    h.model().setMaskValue(h.first.id, true, exposure, 4);
    ASSERT_EQ(h.mask(0).exposure, 4);
    const std::size_t afterFirst = h.undoSteps();
    // The value 9 is limited to 4, which is already stored, so even a call that asks for a step
    // records none.
    h.model().setMaskValue(h.first.id, true, exposure, 9); // beyond the end it already sits at
    EXPECT_EQ(h.undoSteps(), afterFirst);
    EXPECT_EQ(afterFirst, steps + 1);
}

TEST(MaskSliders, ResetIsOneStepAndNothingWithoutASelection)
{
    MaskHarness h;
    h.model().selectMask(h.second.id, std::nullopt);
    h.model().setMaskAmount(std::nullopt, 40);
    const std::size_t steps = h.undoSteps();
    h.adjust().resetButton()->click();
    EXPECT_EQ(h.mask(1).exposure, 0);
    EXPECT_EQ(h.mask(1).amount, 100);
    EXPECT_EQ(h.undoSteps(), steps + 1);
    EXPECT_FALSE(h.adjust().isModified());

    // With false the value is stored without an undo step, which is why the count at the end still
    // includes the reset alone. It gives the second mask something that a wrong reset would
    // visibly remove.
    h.model().setMaskValue(h.second.id, false, core::LocalMask::specs()[3], 20);
    h.model().selectMask(std::nullopt, std::nullopt);
    const core::Adjustments before = h.edit();
    // Without an id the selection decides which mask is meant, and here there is none either.
    h.model().resetMaskAdjustments(std::nullopt);
    EXPECT_EQ(h.edit(), before);
    EXPECT_EQ(h.undoSteps(), steps + 1);
}

TEST(MaskSliders, CompareShowsThePhotoWithoutTheMaskAndRestoresTheStoredEdit)
{
    MaskHarness h;
    h.model().selectMask(h.second.id, std::nullopt);
    const std::size_t steps = h.undoSteps();
    panels::CompareControl* eye = h.adjust().compareControl();
    ASSERT_NE(eye, nullptr);
    press(*eye, {9, 8});
    // The expected picture is a copy of the edit with the second mask switched off. The stored
    // edit itself keeps that mask enabled throughout.
    core::Adjustments shown = h.edit();
    shown.masks[1].enabled = false;
    EXPECT_EQ(h.editor.canvas->drawn.back(), shown);

    // A change made elsewhere while held is what the release shows.
    h.model().setMaskValue(h.first.id, true, core::LocalMask::specs()[4], -30);
    release(*eye, {9, 8});
    EXPECT_EQ(h.editor.canvas->drawn.back(), h.edit());
    EXPECT_EQ(h.mask(1).enabled, true) << "the edit never sees the compare";
    // The one step comes from the exposed change to the first mask during the hold; pressing and
    // releasing the eye add none.
    EXPECT_EQ(h.undoSteps(), steps + 1);
}

TEST(MaskSliders, ComparingADisabledMaskShowsNoDifference)
{
    MaskHarness h;
    // The exposure makes the mask one that would change the picture if enabled, so the equality
    // below rests on the mask being off.
    h.model().modifySelectedMask(h.first.id, true, [](core::LocalMask& mask) {
        mask.enabled = false;
        mask.exposure = 1;
    });
    panels::peekWithoutMask(h.model(), h.first.id, true);
    EXPECT_EQ(h.editor.canvas->drawn.back(), h.edit());
    panels::peekWithoutMask(h.model(), core::Uuid::random(), true);
    EXPECT_EQ(h.editor.canvas->drawn.back(), h.edit()) << "an id no mask has";
}
