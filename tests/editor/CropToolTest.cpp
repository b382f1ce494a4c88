/*
 * Tests cropping from the rectangle arithmetic, through hit tests and mouse drags, up to whole
 * crop sessions and the overlay's controls. The harness opens a photo and gives it a size and a
 * canvas frame, which the tool needs to turn view points into image pixels. The crop lives in the
 * adjustments as edge fractions, and the tests read it back as a pixel rectangle. A session starts
 * with `beginCropping` and ends with `endCropping` or an undo, so several tests compare the undo
 * and redo lists from before and after.
 */
#include "EditorFakes.h"

#include "core/CropGeometry.h"
#include "editor/CropOverlay.h"
#include "editor/CropShapes.h"
#include "editor/CropTool.h"

#include <gtest/gtest.h>

using editor::CropHandle;
using editor::CropState;
using editor_testing::EditorHarness;

namespace {

// An open 4000 × 3000 photo (unless told otherwise) drawn at 0.1 points per pixel from (100, 100).
struct CropHarness : EditorHarness {
    explicit CropHarness(double width = 4000, double height = 3000)
    {
        model->showPhoto(at(0));
        model->status().setImageSize({width, height});
        // One view point is ten image pixels, so the default photo covers 400 × 300 points. The
        // scale stays the same for other sizes.
        canvas->cropFrame = editor::CanvasRenderer::CropFrame{100, 100, 0.1};
    }
    core::Rect crop() const { return model->cropTool().cropRectInImage(); }
    // Starts from the current edit, so adjustments other than the crop survive. The rectangle is
    // stored as fractions of the image size, which is why the size must be set first.
    void setCropRect(const core::Rect& rect)
    {
        core::Adjustments edit = model->adjust().value();
        const auto& size = model->status().imageSize();
        editor::setCropRect(edit, rect, size[0], size[1]);
        model->adjust().setValue(edit);
    }
};

// Pixels pass through fractions and back, so the sides are compared within a millionth of a pixel
// and not for equality.
void expectNear(const core::Rect& actual, const core::Rect& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6);
    EXPECT_NEAR(actual.y, expected.y, 1e-6);
    EXPECT_NEAR(actual.width, expected.width, 1e-6);
    EXPECT_NEAR(actual.height, expected.height, 1e-6);
}

} // namespace

TEST(CropGeometry, CropFractionsSnapToZeroAndClamp)
{
    core::Adjustments edit;
    editor::setCropRect(edit, {0, 0, 6000, 4000}, 6000, 4000);
    EXPECT_EQ(edit, core::Adjustments{}) << "the full image writes four exact zeros";
    // A left fraction of 0.0004 is close enough to the edge to be stored as exactly zero.
    editor::setCropRect(edit, {0.0004 * 6000, 0, 3000, 4000}, 6000, 4000);
    EXPECT_EQ(edit.cropLeft, 0);
    // A left edge at 0.99 is held at 0.98, even though the requested rectangle lies inside the
    // image.
    editor::setCropRect(edit, {0.99 * 6000, 0, 60, 4000}, 6000, 4000);
    EXPECT_EQ(edit.cropLeft, 0.98);
}

TEST(CropGeometry, DragRectKeepsTheMinimumAndTheRatio)
{
    const core::Rect start{1000, 1000, 2000, 1000};
    // The left edge starts at 1000, and 5000 more would carry it to 6000, beyond the right edge at
    // 3000. It stops at 3000 − 180 = 2820.
    const core::Rect pastRight = editor::dragRect(CropHandle::left, std::nullopt, start, 5000, 0, 6000, 4000);
    EXPECT_DOUBLE_EQ(pastRight.x, start.maxX() - 0.03 * 6000) << "the left edge stops 3 % short of the right";
    // In image coordinates y grows upward, so the corner opposite the dragged one is at `x` and
    // `maxY()`: both have to stay while width and height follow the ratio.
    const core::Rect corner = editor::dragRect(CropHandle::bottomRight, 1.5, start, 300, -400, 6000, 4000);
    EXPECT_DOUBLE_EQ(corner.width / corner.height, 1.5);
    EXPECT_DOUBLE_EQ(corner.x, start.x) << "the top-left corner stays";
    EXPECT_DOUBLE_EQ(corner.maxY(), start.maxY());
    // Moving the top edge changes the height, and the ratio then dictates a new width. The change
    // is split evenly, so the middle stays at x 2000.
    const core::Rect top = editor::dragRect(CropHandle::top, 1.5, start, 0, 200, 6000, 4000);
    EXPECT_DOUBLE_EQ(top.midX(), start.midX()) << "a top drag widens about the middle";
}

TEST(CropGeometry, ConstrainDragStopsWhereTheRotatedImageEnds)
{
    const double angle = core::cropRotationRadians(5);
    // The starting rectangle is first fitted to the rotated image, so the drag begins from a crop
    // that is valid.
    const core::Rect previous = core::fitCropRect({1000, 1000, 2000, 1000}, 6000, 4000, angle);
    // The target is the full image, which cannot fit once turned by 5 degrees. The result must
    // therefore lie between the two rectangles: still fitting, yet wider than the start.
    const core::Rect result = editor::constrainDrag(previous, {0, 0, 6000, 4000}, 6000, 4000, angle);
    EXPECT_TRUE(core::cropRectFits(result, 6000, 4000, angle));
    EXPECT_GT(result.width, previous.width) << "the drag went as far as it could";
}

TEST(CropTool, HitRadiiAreEighteenForCornersAndTenForEdgesCornersFirst)
{
    CropHarness h; // the crop is (100, 100) … (500, 400) in view points
    auto& tool = h.model->cropTool();
    struct Case {
        QPointF at;
        std::optional<CropHandle> hit;
    };
    // View points count y upward, so the top-left corner is at (100, 400). The point (105, 383) is
    // 5 from the left edge but √(25 + 289) ≈ 17.7 from that corner, within the corner's 18.
    // Outside the crop and beyond every handle a press rotates; inside it moves.
    const Case cases[] = {
        {{100, 400 + 18}, CropHandle::topLeft},        // exactly 18 from the corner
        {{100, 400 + 18.1}, CropHandle::rotate},       // just beyond
        {{105, 383}, CropHandle::topLeft},             // nearer the left edge, yet the corner wins
        {{110, 250}, CropHandle::left},                // 10 from the edge
        {{110.5, 250}, CropHandle::move},
        {{300, 390}, CropHandle::top},
        {{300, 90}, CropHandle::bottom},
        {{89.5, 250}, CropHandle::rotate},
        {{90, 90}, CropHandle::bottomLeft},
        {{100, 90}, CropHandle::bottomLeft},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tool.hitTest(c.at), c.hit) << c.at.x() << ", " << c.at.y();
    // Without a frame there is no way to relate view points to the image, so even the middle of
    // the crop gives no handle.
    h.canvas->cropFrame.reset();
    EXPECT_EQ(tool.hitTest({300, 250}), std::nullopt) << "no layout, no hit";
}

TEST(CropTool, StraightenStoresTenthsRoundingHalvesAwayFromZero)
{
    CropHarness h;
    for (const auto& [angle, stored] : {std::pair{7.24, 7.2}, {0.05, 0.1}, {-0.05, -0.1}, {44.96, 45.0}}) {
        h.model->cropTool().straighten(angle, h.crop());
        EXPECT_DOUBLE_EQ(h.model->adjust().value().straighten, stored) << angle;
    }
}

TEST(CropTool, ADragResizesFromThePressAndOnePressIsOneStep)
{
    CropHarness h;
    h.model->beginCropping();
    auto& tool = h.model->cropTool();
    tool.mouseDown({500, 250}); // the right edge
    EXPECT_TRUE(h.model->crop().dragging());
    EXPECT_FALSE(h.model->crop().automatic());
    // Offsets count from the press and not from the previous event. Added up, −20 and −50 points
    // would take 700 pixels off the width; measured from the press it is 500, leaving 3500.
    tool.mouseDragged({480, 250});
    tool.mouseDragged({450, 250}); // 50 points = 500 pixels left of the press
    tool.mouseUp();
    EXPECT_FALSE(h.model->crop().dragging());
    EXPECT_DOUBLE_EQ(h.crop().width, 3500);
    // Two drag events share the one step recorded for their press.
    EXPECT_EQ(h.model->undoStack(h.at(0).url).size(), 1u);
}

TEST(CropSession, EnteringDetectsTheAspectWithinOneHundredth)
{
    struct Case {
        double ratio;
        CropState::Aspect before, after;
    };
    // 1.505 is 0.005 away from 3 : 2 and is taken as such; 1.52 is 0.02 away and is not. The
    // aspect set beforehand differs from the expected one in the first two cases, which shows that
    // entering replaces it.
    const Case cases[] = {
        {1.505, CropState::Aspect::free, CropState::Aspect::r3x2},
        {1.52, CropState::Aspect::r3x2, CropState::Aspect::free},
        {1.5, CropState::Aspect::r3x2, CropState::Aspect::r3x2},
    };
    for (const Case& c : cases) {
        CropHarness h;
        h.model->crop().setAspect(c.before);
        h.setCropRect({500, 500, 2000 * c.ratio, 2000});
        h.model->beginCropping();
        EXPECT_EQ(h.model->crop().aspect(), c.after) << c.ratio;
        EXPECT_FALSE(h.model->crop().automatic());
        EXPECT_TRUE(h.model->status().cropping());
        EXPECT_EQ(h.canvas->cropEditing, true);
    }
}

TEST(CropSession, UndoWhileCroppingRestoresOnlyTheCropAndKeepsTheHistory)
{
    CropHarness h;
    // `recordUndo` stores the edit as it is, so it has to precede the change it should undo. The
    // undo, redo and undo that follow leave one step on the redo list, which the session must not
    // lose.
    h.model->recordUndo();
    h.model->adjust().setValue(EditorHarness::exposed(0.5));
    h.model->undo();
    h.model->redo();
    h.model->undo();
    // Copies of the lists, so they keep their contents while the session changes the model's own.
    const auto undoBefore = h.model->undoStack(h.at(0).url);
    const auto redoBefore = h.model->redoStack(h.at(0).url);
    ASSERT_EQ(redoBefore.size(), 1u);

    h.model->beginCropping();
    h.model->cropTool().mouseDown({500, 250});
    h.model->cropTool().mouseDragged({450, 250});
    h.model->cropTool().mouseUp();
    // An adjustment made during the session but not by the crop tool, so cancelling has to
    // separate the two.
    core::Adjustments brighter = h.model->adjust().value();
    brighter.exposure = 1;
    h.model->adjust().setValue(brighter);
    h.model->undo(); // while cropping: cancels

    EXPECT_FALSE(h.model->status().cropping());
    EXPECT_EQ(h.model->adjust().value().cropRight, 0) << "the crop is back";
    EXPECT_EQ(h.model->adjust().value().exposure, 1) << "the exposure change stays";
    EXPECT_EQ(h.model->undoStack(h.at(0).url), undoBefore) << "the session's press left no step";
    EXPECT_EQ(h.model->redoStack(h.at(0).url), redoBefore) << "the redo list is as it was";
}

TEST(CropSession, CancellingAtTheUndoCapRestoresTheWholeHistory)
{
    CropHarness h;
    // A different exposure each time makes every recorded step distinct, so a lost or shifted one
    // shows in the comparison.
    for (int i = 1; i <= static_cast<int>(editor::EditorModel::kUndoLimit); ++i) {
        h.model->recordUndo();
        h.model->adjust().setValue(EditorHarness::exposed(0.01 * i));
    }
    const auto undoBefore = h.model->undoStack(h.at(0).url);
    ASSERT_EQ(undoBefore.size(), editor::EditorModel::kUndoLimit);

    // Two presses, each a step that pushes the oldest one out of the full list.
    h.model->beginCropping();
    for (const double x : {450.0, 420.0}) {
        h.model->cropTool().mouseDown({500, 250});
        h.model->cropTool().mouseDragged({x, 250});
        h.model->cropTool().mouseUp();
    }
    // The size is the same as before the session although old steps have been pushed out. That is
    // why the contents are compared after cancelling, not just the count.
    ASSERT_EQ(h.model->undoStack(h.at(0).url).size(), editor::EditorModel::kUndoLimit);
    h.model->endCropping(false);

    EXPECT_EQ(h.model->adjust().value().cropRight, 0);
    EXPECT_EQ(h.model->undoStack(h.at(0).url), undoBefore) << "no crop step left, no old step lost";
    // After a cancelled session an undo is an ordinary one again and takes the newest step of the
    // restored list.
    h.model->undo();
    EXPECT_EQ(h.model->adjust().value(), undoBefore.back()) << "Undo goes to the step before the session";
}

TEST(CropSession, KeepingPushesThePreSessionEditOnceAndOnlyWhenChanged)
{
    CropHarness h;
    h.model->beginCropping();
    // Keeping a session in which nothing changed must not leave a step that undoes nothing.
    h.model->endCropping(true);
    EXPECT_TRUE(h.model->undoStack(h.at(0).url).empty());

    h.model->beginCropping();
    h.model->cropTool().mouseDown({500, 250});
    h.model->cropTool().mouseDragged({450, 250});
    // Ends the session with the button still down, since no `mouseUp` came before it.
    h.model->endCropping(true);
    const auto& steps = h.model->undoStack(h.at(0).url);
    // One step comes from the press; on top of it lies the edit from before the session, so a
    // single undo takes back the whole session.
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps.back(), core::Adjustments{});
    h.model->undo();
    EXPECT_EQ(h.model->adjust().value(), core::Adjustments{});
}

TEST(CropOverlay, SquareAndTheOrientationToggleMakeMaximalCrops)
{
    CropHarness h(6000, 4000);
    h.model->beginCropping();
    editor::CropOverlay overlay(*h.model);
    overlay.chooseAspect(CropState::Aspect::square);
    // The height limits the square to 4000, and centring leaves (6000 − 4000) / 2 = 1000 pixels on
    // each side.
    expectNear(h.crop(), {1000, 0, 4000, 4000});
    EXPECT_TRUE(overlay.resetEnabled());

    overlay.chooseAspect(CropState::Aspect::r3x2);
    EXPECT_DOUBLE_EQ(h.crop().width / h.crop().height, 1.5);
    overlay.toggleOrientation();
    EXPECT_TRUE(h.model->crop().portrait());
    // At the full height of 4000 a 2 : 3 crop is about 2667 wide. The slack in both checks allows
    // for the crop not reaching the exact limit.
    EXPECT_NEAR(h.crop().width / h.crop().height, 2.0 / 3.0, 1e-3);
    EXPECT_NEAR(h.crop().height, 4000, 1) << "2 : 3 of maximal size";
    EXPECT_EQ(overlay.orientationSymbol(), "rectangle.portrait");

    const core::Rect before = h.crop();
    overlay.chooseAspect(CropState::Aspect::free);
    EXPECT_EQ(h.crop(), before) << "free changes no crop";
}

TEST(CropOverlay, FreeOrientationTurnsTheCropAboutItsCentre)
{
    CropHarness h(6000, 4000);
    h.setCropRect({1500, 1500, 3000, 1000});
    h.model->beginCropping();
    // Set after `beginCropping`, which chooses an aspect of its own from the crop's ratio and
    // would replace an earlier choice.
    h.model->crop().setAspect(CropState::Aspect::free);
    editor::CropOverlay overlay(*h.model);
    overlay.toggleOrientation();
    // The centre is (3000, 2000). With the sides swapped to 1000 × 3000, the corner moves to (3000
    // − 500, 2000 − 1500).
    expectNear(h.crop(), {2500, 500, 1000, 3000});
}

TEST(CropOverlay, TheMenuClosesAfterAChoiceNotAtOnce)
{
    CropHarness h(6000, 4000);
    h.model->beginCropping();
    editor::CropOverlay overlay(*h.model);
    overlay.toggleAspectMenu();
    overlay.chooseAspect(CropState::Aspect::square);
    // The menu is still open 0.1 s after the choice and closed at 0.2 s, so the delay lies between
    // the two.
    h.advance(0.1);
    EXPECT_TRUE(overlay.choosingRatio());
    h.advance(0.1);
    EXPECT_FALSE(overlay.choosingRatio());
}

TEST(CropOverlay, TheSliderRefitsEveryValueFromTheCropItBeganWith)
{
    CropHarness h(6000, 4000);
    h.setCropRect({1000, 1000, 2000, 1000});
    h.model->beginCropping();
    editor::CropOverlay overlay(*h.model);
    const core::Rect start = h.crop();
    // Marks the crop that every later slider value is fitted from. Were each value fitted from the
    // previous result, whatever the crop lost at 30 degrees could still be missing back at 0.
    overlay.beginStraighten();
    EXPECT_TRUE(h.model->crop().rotating());
    overlay.setStraighten(30);
    overlay.setStraighten(0);
    overlay.endStraighten();
    EXPECT_EQ(h.crop(), start) << "moving the slider back restores the crop";
    // Zero is written with a plus sign and one decimal.
    EXPECT_EQ(overlay.straightenText(), "+0.0°");
    EXPECT_FALSE(h.model->crop().dragging());
    EXPECT_STREQ(editor::CropOverlay::kDoneTooltip, "Keep the crop (Enter)");
}
