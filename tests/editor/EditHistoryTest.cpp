/*
 * Checks how the editor model keeps undo and redo steps for a photo. A test shows a photo on a
 * fresh harness, changes the edit through the model, then reads the stacks by photo URL and the
 * edits the fake canvas was given. A step holds the edit as it was before a change, so recordUndo
 * has to come before setValue. The last test leaves out the photo to cover the empty case.
 */
#include "EditorFakes.h"

#include <gtest/gtest.h>

using core::AdjustmentSpec;
using editor_testing::EditorHarness;

TEST(EditHistory, TheThreeHundredAndFirstStepDropsTheOldest)
{
    EditorHarness h;
    h.model->showPhoto(h.at(0));
    // The step recorded in round i holds the edit of round i - 1: round 1 stores the default edit,
    // round 2 stores 0.01, round 301 stores 3.00. That makes 301 steps, one over the limit of 300,
    // so the default edit falls off the front.
    for (int i = 1; i <= 301; ++i) {
        h.model->recordUndo();
        h.model->adjust().setValue(EditorHarness::exposed(0.01 * i));
    }
    const auto& steps = h.model->undoStack(h.at(0).url);
    ASSERT_EQ(steps.size(), 300u);
    EXPECT_EQ(steps.front(), EditorHarness::exposed(0.01)) << "the second recorded step is the oldest left";
    EXPECT_EQ(steps.back(), EditorHarness::exposed(3.0));
}

TEST(EditHistory, RecordingTwiceWithoutAChangeAddsOneStep)
{
    EditorHarness h;
    h.model->showPhoto(h.at(0));
    h.model->recordUndo();
    h.model->recordUndo();
    EXPECT_EQ(h.model->undoStack(h.at(0).url).size(), 1u);
}

TEST(EditHistory, UndoAndRedoSwapWholeEditsAndANewChangeEmptiesRedo)
{
    EditorHarness h;
    h.model->showPhoto(h.at(0));
    h.model->recordUndo();
    h.model->adjust().setValue(EditorHarness::exposed(1));
    h.model->undo();
    EXPECT_EQ(h.model->adjust().value(), core::Adjustments{});
    EXPECT_EQ(h.canvas->drawn.back(), core::Adjustments{}) << "undo runs the change handler";
    h.model->redo();
    EXPECT_EQ(h.model->adjust().value(), EditorHarness::exposed(1));
    h.model->undo();
    ASSERT_EQ(h.model->redoStack(h.at(0).url).size(), 1u);

    h.model->recordUndo();
    h.model->adjust().setValue(EditorHarness::exposed(2));
    EXPECT_TRUE(h.model->redoStack(h.at(0).url).empty());
    h.model->redo();
    EXPECT_EQ(h.model->adjust().value(), EditorHarness::exposed(2)) << "nothing left to redo";
}

TEST(EditHistory, AGroupResetIsOneStep)
{
    EditorHarness h;
    h.model->showPhoto(h.at(0));
    core::Adjustments edit;
    edit.cropLeft = 0.1;
    edit.cropTop = 0.2;
    edit.straighten = 3;
    edit.exposure = 1;
    h.model->replaceAdjustments(edit);
    h.model->resetGroup(AdjustmentSpec::Group::crop);
    EXPECT_EQ(h.model->adjust().value(), EditorHarness::exposed(1));
    // replaceAdjustments records a step of its own, holding the default edit; the reset adds the
    // second, holding the full edit.
    EXPECT_EQ(h.model->undoStack(h.at(0).url).size(), 2u);
    h.model->undo();
    EXPECT_EQ(h.model->adjust().value(), edit) << "one undo brings the whole group back";

    const std::size_t drawn = h.canvas->drawn.size();
    h.model->resetGroup(AdjustmentSpec::Group::effects); // nothing to reset
    EXPECT_EQ(h.canvas->drawn.size(), drawn);
    // The undo above left only the default edit on the stack, so finding the full edit at its end
    // shows that a reset with nothing to do still records a step, though it draws nothing.
    EXPECT_EQ(h.model->undoStack(h.at(0).url).back(), edit);
}

TEST(EditHistory, HistoriesArePerPhotoAndOutliveSwitching)
{
    EditorHarness h;
    h.model->showPhoto(h.at(0));
    h.model->recordUndo();
    h.model->adjust().setValue(EditorHarness::exposed(1));
    h.model->recordUndo();
    h.model->adjust().setValue(EditorHarness::exposed(2));
    h.model->undo();
    h.advance(1);
    h.model->showPhoto(h.at(1));
    h.model->undo(); // no history here
    EXPECT_EQ(h.model->adjust().value(), core::Adjustments{});
    h.advance(1);
    h.model->showPhoto(h.at(0));
    EXPECT_EQ(h.model->adjust().value(), EditorHarness::exposed(1)) << "saved on switching";
    // Two recorded steps less one undo leave the default edit to undo to and exposure 2 to redo.
    EXPECT_EQ(h.model->undoStack(h.at(0).url).size(), 1u);
    EXPECT_EQ(h.model->redoStack(h.at(0).url).size(), 1u);
}

TEST(EditHistory, ReplacingSanitisesAndPeekingChangesNothing)
{
    EditorHarness h;
    h.model->showPhoto(h.at(0));
    core::Adjustments wild;
    wild.exposure = 99;
    wild.contrast = std::nan("");
    h.model->replaceAdjustments(wild);
    EXPECT_EQ(h.model->adjust().value(), wild.sanitized());

    // Peeking changes only what the canvas draws. The single undo step is the one
    // replaceAdjustments recorded, and peeking with no group draws the full edit again.
    h.model->peekWithout(AdjustmentSpec::Group::basic);
    EXPECT_EQ(h.canvas->drawn.back().exposure, 0);
    EXPECT_EQ(h.model->adjust().value(), wild.sanitized());
    EXPECT_EQ(h.model->undoStack(h.at(0).url).size(), 1u);
    h.model->peekWithout(std::nullopt);
    EXPECT_EQ(h.canvas->drawn.back(), wild.sanitized());
}

TEST(EditHistory, WithoutAPhotoNothingIsRecorded)
{
    EditorHarness h;
    h.model->recordUndo();
    h.model->undo();
    h.model->redo();
    EXPECT_TRUE(h.canvas->drawn.empty());
}
