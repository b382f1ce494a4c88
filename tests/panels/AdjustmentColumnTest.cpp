/*
 * Operates the adjustment column as a user would, with pointer events, clicks and typed values,
 * and checks the resulting recipe, undo steps and control states. Input on a row or button changes
 * the model, and the rows, notes and buttons then follow the model. The recipe and what the canvas
 * draws are checked separately, because holding a compare control changes only the latter. Some
 * checks first advance the harness's time, so that the column has caught up with the model.
 */
#include "ColumnHarness.h"
#include "PointerEvents.h"
#include "controls/NeutralToggles.h"
#include "panels/ColumnRows.h"
#include "panels/CompareControl.h"
#include "panels/Panel.h"
#include "panels/RevertButton.h"
#include "panels/SliderRow.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <limits>

using namespace panels_testing;
using panels::SliderRow;

namespace {

core::LocalMask someMask()
{
    core::LocalMask mask;
    mask.exposure = 0.5;
    return mask;
}

/// Drags the row's lower line by `dx` in `steps` moves.
void drag(SliderRow& row, double dx, int steps)
{
    // With dx 40 and 8 steps the pointer goes from x = 80 through 85, 90 and so on to 120.
    const QPointF start(80, 28);
    press(row, start);
    for (int i = 1; i <= steps; ++i)
        moveTo(row, start + QPointF(dx * i / steps, 0));
    // Released where the last move ended, so the release itself brings no further change of
    // position.
    release(row, start + QPointF(dx, 0));
}

} // namespace

TEST(Inspector, OneDragIsOneUndoStep)
{
    ColumnHarness h;
    SliderRow* exposure = h.inspector->row("exposure");
    ASSERT_NE(exposure, nullptr);
    drag(*exposure, 40, 8);
    EXPECT_GT(h.edit().exposure, 0);
    EXPECT_EQ(h.undoSteps(), 1u);
    EXPECT_EQ(h.model().undoStack(h.editor.at(0).url).back(), core::Adjustments{}) << "taken at the start";
    h.model().undo();
    EXPECT_EQ(h.edit(), core::Adjustments{});
}

TEST(Inspector, KelvinFollowsTheAsShotWhiteBalance)
{
    ColumnHarness h;
    SliderRow* temperature = h.inspector->row("temperature");
    h.model().status().setAsShotKelvin(5000);
    EXPECT_EQ(temperature->display().label, QStringLiteral("5000 K"));
    ASSERT_TRUE(temperature->display().entry.has_value());
    // The slider's 150 either way is a shift in mireds, a million divided by kelvin. 5000 K is 200
    // mireds, so the warm limit is 350 mireds or 2857 K, and the other limit is 50 mireds or 20000
    // K.
    EXPECT_EQ(QString::number(temperature->display().entry->range.lower, 'f', 0), QStringLiteral("2857"));
    EXPECT_EQ(temperature->display().entry->range.upper, 20000);
    EXPECT_TRUE(h.inspector->whitePointButton().isEnabled());

    temperature->display().entry->apply(6500);
    // 6500 K is 153.85 mireds, which is 46.15 below the 200 of the as-shot value.
    EXPECT_NEAR(h.edit().temperature, 46.15, 0.01);
    // 100000 K would be 10 mireds, a shift of 190, so the value stops at 150.
    temperature->display().entry->apply(100000);
    EXPECT_EQ(h.edit().temperature, 150);
    EXPECT_EQ(temperature->display().label, QStringLiteral("20000 K"));
    EXPECT_EQ(h.undoSteps(), 2u) << "each typed value is one step";
}

TEST(Inspector, AnAsShotKelvinThatIsNotAPositiveNumberCountsAsAbsent)
{
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), 0.0, -3.0}) {
        ColumnHarness h;
        h.model().status().setLoading(false);
        core::Adjustments edit;
        // A value other than zero, so that the label shows the plain signed number the row falls
        // back to when it has no kelvin to show.
        edit.temperature = 12;
        h.model().replaceAdjustments(edit);
        h.model().status().setAsShotKelvin(bad);
        SliderRow* temperature = h.inspector->row("temperature");
        EXPECT_EQ(temperature->display().label, QStringLiteral("+12")) << bad;
        EXPECT_FALSE(temperature->display().entry.has_value());
        EXPECT_FALSE(h.inspector->whitePointButton().isEnabled());
        h.advance(0.1);
        // isVisibleTo asks whether the note would show if the column did, so the answer does not
        // depend on the column being on screen.
        EXPECT_TRUE(h.inspector->detailNote().isVisibleTo(h.inspector.get()));
    }
}

TEST(Inspector, RevertFollowsTheTableNotTheMasks)
{
    ColumnHarness h;
    core::Adjustments brightnessOnly;
    // Brightness has no slider row of its own, yet it marks Basic as modified, brings up a note
    // and is cleared by that panel's reset.
    brightnessOnly.brightness = 20;
    h.model().replaceAdjustments(brightnessOnly);
    h.advance(0.1);
    EXPECT_TRUE(h.inspector->revertButton().isEnabled());
    EXPECT_TRUE(h.inspector->panel("Basic")->isModified());
    EXPECT_TRUE(h.inspector->brightnessNote().isVisibleTo(h.inspector.get()));
    h.inspector->panel("Basic")->resetButton()->click();
    EXPECT_EQ(h.edit().brightness, 0);
    EXPECT_FALSE(h.inspector->panel("Basic")->isModified());
    EXPECT_FALSE(h.inspector->brightnessNote().isVisibleTo(h.inspector.get()));

    core::Adjustments masksOnly;
    masksOnly.masks = {someMask()};
    h.model().replaceAdjustments(masksOnly);
    // Masks alone give the button nothing to revert here. In mask mode the same button acts on the
    // masks, so the same recipe enables it.
    EXPECT_FALSE(h.inspector->revertButton().isEnabled());
    h.model().status().setMasking(true);
    EXPECT_TRUE(h.inspector->revertButton().isEnabled()) << "Remove All Masks";
    EXPECT_EQ(h.inspector->revertButton().text(), QStringLiteral("Remove All Masks"));
    EXPECT_FALSE(h.inspector->adjustmentsPlace().isVisibleTo(h.inspector.get()));
}

TEST(Inspector, RevertingKeepsTheMasksAndIsOneStep)
{
    ColumnHarness h;
    core::Adjustments edit;
    edit.cropLeft = 0.1;
    edit.exposure = 1;
    edit.masks = {someMask()};
    h.model().replaceAdjustments(edit);
    // Counted after the recipe is set, so that only the step made by the click is measured.
    const std::size_t steps = h.undoSteps();
    h.inspector->revertButton().click();
    // The crop goes back to its default along with the exposure; only the masks are carried over.
    core::Adjustments expected;
    expected.masks = edit.masks;
    EXPECT_EQ(h.edit(), expected);
    EXPECT_EQ(h.undoSteps(), steps + 1);
    EXPECT_FALSE(h.inspector->revertButton().isEnabled());
}

TEST(Inspector, HoldingCompareChangesOnlyWhatTheCanvasDraws)
{
    ColumnHarness h;
    core::Adjustments edit;
    edit.exposure = 1;
    edit.contrast = 20;
    edit.vibrance = 10;
    h.model().replaceAdjustments(edit);
    const std::size_t steps = h.undoSteps();
    panels::CompareControl* eye = h.inspector->panel("Basic")->compareControl();
    ASSERT_NE(eye, nullptr);
    press(*eye, {9, 8});
    // Vibrance stays in the expected picture because Basic's compare control leaves out only that
    // panel's own adjustments.
    core::Adjustments withoutBasic = edit;
    withoutBasic.exposure = 0;
    withoutBasic.contrast = 0;
    EXPECT_EQ(h.editor.canvas->drawn.back(), withoutBasic);
    // The pointer is let go far outside the control, and the hold must still end there.
    moveTo(*eye, {200, 300});
    release(*eye, {200, 300});
    EXPECT_EQ(h.editor.canvas->drawn.back(), edit);
    EXPECT_EQ(h.edit(), edit);
    EXPECT_EQ(h.undoSteps(), steps);
}

TEST(Inspector, ACompareHoldEndsWhenItsControlGoesAway)
{
    enum class Ending { hidden, grabLost, destroyed };
    // Each ending gets a harness of its own, since the last one deletes a panel.
    for (const Ending ending : {Ending::hidden, Ending::grabLost, Ending::destroyed}) {
        ColumnHarness h;
        core::Adjustments edit;
        edit.vignette = -40;
        h.model().replaceAdjustments(edit);
        panels::CompareControl* eye = h.inspector->panel("Effects")->compareControl();
        press(*eye, {9, 8});
        ASSERT_EQ(h.editor.canvas->drawn.back().vignette, 0);
        switch (ending) {
        case Ending::hidden: h.model().status().setMasking(true); break; // the panels make way
        // A move with no button down means that the release went elsewhere, so the control has to
        // end the hold by itself.
        case Ending::grabLost: sendMouse(*eye, QEvent::MouseMove, {9, 8}, {}, Qt::NoButton); break;
        // `eye` must not be used after this, as the compare control goes with its panel.
        case Ending::destroyed: delete h.inspector->panel("Effects"); break;
        }
        EXPECT_EQ(h.editor.canvas->drawn.back(), edit) << static_cast<int>(ending);
    }
}

TEST(Inspector, BlackAndWhiteIsOneStepAndGreysEveryTrack)
{
    ColumnHarness h;
    h.inspector->blackAndWhiteSwitch().click();
    // The switch is stored as a number in the recipe: 1 for on, 0 for off.
    EXPECT_EQ(h.edit().blackAndWhite, 1);
    EXPECT_EQ(h.undoSteps(), 1u);
    EXPECT_TRUE(h.inspector->row("hue")->display().monochrome);
    h.inspector->blackAndWhiteSwitch().click();
    EXPECT_EQ(h.edit().blackAndWhite, 0);
    EXPECT_FALSE(h.inspector->row("tint")->display().monochrome);
}

TEST(Inspector, PanelsAndTheirRowsFollowTheTable)
{
    ColumnHarness h;
    QStringList titles;
    for (const panels::Panel* panel : h.inspector->panels())
        titles << panel->title();
    EXPECT_EQ(titles, (QStringList{"White Balance", "Basic", "Hue & Saturation", "Detail", "Effects"}));
    // These adjustments exist in the recipe but have no slider row, and looking one up gives null.
    EXPECT_EQ(h.inspector->row("brightness"), nullptr);
    EXPECT_EQ(h.inspector->row("blackAndWhite"), nullptr);
    EXPECT_EQ(h.inspector->row("cropLeft"), nullptr);
    EXPECT_EQ(h.inspector->panel("Hue & Saturation")->resetButton()->accessibleName(),
              QStringLiteral("Reset Hue & Saturation"));
    EXPECT_TRUE(h.inspector->revertButton().toolTip().contains(panels::undoKeyText()));
}
