/*
 * Drives the brush settings and the radial feather row with pointer events and checks where each
 * change ends up. Brush size, flow and feather go to the mask model and straight on to the
 * settings store, leaving the recipe and the undo stack alone. The radial feather belongs to a
 * mask in the recipe, so there each drag that changes it makes an undo step.
 */
#include "MaskListHarness.h"
#include "PointerEvents.h"
#include "controls/FlatSegmented.h"
#include "core/settings/SettingsStore.h"
#include "panels/BrushSettings.h"
#include "panels/RadialFeatherRow.h"
#include "panels/SliderRow.h"

#include <QLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace panels_testing;
using panels::BrushSettings;
using panels::SliderRow;

namespace {

/// Drags `row`'s track by `dx` points in `steps` moves.
void dragKnob(SliderRow& row, double dx, int steps = 6)
{
    // Starts on the knob's present centre, so the drag begins from the current value and the press
    // does not make it jump.
    const QPointF start(row.knobCenterX(), 28);
    press(row, start);
    for (int i = 1; i <= steps; ++i)
        moveTo(row, start + QPointF(dx * i / steps, 0));
    release(row, start + QPointF(dx, 0));
}

// A mask list with one mask and the brush settings added to its extras area. The in-memory store
// is a member initializer, so it already exists when the constructor's body attaches it.
struct BrushHarness : MaskListHarness {
    BrushHarness() : MaskListHarness({maskNamed("Mask 1")})
    {
        model().masks().attachSettings(settings);
        brush = new BrushSettings(model(), extras);
        extras->layout()->addWidget(brush);
        host->resize(292, 300);
        advance(0.5);
    }
    std::shared_ptr<core::SettingsStore> settings = core::SettingsStore::makeInMemory("brush-tests");
    BrushSettings* brush = nullptr;
};

} // namespace

TEST(BrushSettings, TheSizeReadsAsADiameterInPhotoPixels)
{
    struct Case {
        double size;
        double longerSide;
        const char* text;
    };
    // The figures fit a diameter of the longer side times 0.008 + 0.392 × (size / 100)². Size 50
    // on 6000 px gives 0.106 × 6000 = 636, and size 100 gives 0.4 × 6000 = 2400. A size that is
    // not finite shows a dash in place of the number.
    const Case cases[] = {
        {50, 6000, "636 px"},
        {35, 6000, "336 px"},
        {100, 6000, "2400 px"},
        {1, 6000, "48 px"},
        {35, 0, "0 px"}, // no photo size known yet
        {std::numeric_limits<double>::quiet_NaN(), 6000, "\u2013 px"},
        {std::numeric_limits<double>::infinity(), 6000, "\u2013 px"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(BrushSettings::diameterText(c.size, c.longerSide), QString::fromUtf8(c.text));
    }
}

TEST(BrushSettings, EachChangeIsStoredAtOnceAndNeverUndone)
{
    BrushHarness h;
    const core::Adjustments edit = h.model().adjust().value();
    EXPECT_EQ(h.brush->sizeRow().display().label, QStringLiteral("336 px")) << "35 on the 6000 px side";

    // Far more than the knob can travel, so the value ends at its lower limit.
    dragKnob(h.brush->sizeRow(), -400);
    EXPECT_EQ(h.model().masks().brushSize(), 1) << "the size stops at 1";
    EXPECT_EQ(h.settings->number("brushSize"), 1);

    dragKnob(h.brush->flowRow(), -400);
    EXPECT_EQ(h.model().masks().brushFlow(), 1);
    EXPECT_EQ(h.settings->number("brushFlow"), 1);

    dragKnob(h.brush->featherRow(), 30);
    EXPECT_GT(h.model().masks().brushFeather(), 60);
    EXPECT_EQ(h.settings->number("brushFeather"), h.model().masks().brushFeather()) << "stored as the row gives it";
    // The label shows a whole number while the model and the store keep the fraction.
    EXPECT_EQ(h.brush->featherRow().display().label.toDouble(), std::round(h.model().masks().brushFeather()));

    h.brush->paintOrErase().choose(1);
    EXPECT_TRUE(h.model().masks().erasing());
    // Changed through the model this time, to show that the control follows it as well as setting
    // it.
    h.model().masks().setErasing(false);
    EXPECT_EQ(h.brush->paintOrErase().selection(), QVariant(false)) << "follows the E key";

    EXPECT_EQ(h.model().adjust().value(), edit) << "the recipe never changes";
    EXPECT_EQ(h.undoSteps(), 0u);
}

TEST(BrushSettings, AValueFromOutsideThatIsNoNumberShowsADash)
{
    BrushHarness h;
    h.model().masks().setBrushFeather(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(h.brush->featherRow().display().label, QStringLiteral("\u2013"));
    EXPECT_EQ(h.brush->featherRow().display().value, 60) << "the knob rests at neutral";
}

TEST(RadialFeatherRow, ADragIsOneUndoStepAndAClickNone)
{
    core::LocalMask mask = maskNamed("Mask 1");
    mask.components[0].kind = core::MaskComponent::Kind::radial;
    MaskListHarness h({mask});
    // The row works on the selected mask, so the selection is made before the row is built.
    h.model().selectMask(mask.id, std::nullopt);
    auto* row = new panels::RadialFeatherRow(h.model(), h.extras);
    h.extras->layout()->addWidget(row);
    h.advance(0.5);
    EXPECT_EQ(row->display().value, 50);

    dragKnob(*row, 40, 10);
    const double feather = h.masks()[0].components[0].feather;
    EXPECT_GT(feather, 50);
    EXPECT_EQ(row->display().value, feather);
    EXPECT_EQ(h.undoSteps(), 1u);

    // Read again after the drag, because the knob has moved; a press at its old place could change
    // the value.
    const QPointF knob(row->knobCenterX(), 28);
    press(*row, knob);
    release(*row, knob);
    EXPECT_EQ(h.undoSteps(), 1u) << "a press that changes nothing records nothing";
    h.advance(1); // past the double-click time: the next press is no reset

    dragKnob(*row, 600);
    EXPECT_EQ(h.masks()[0].components[0].feather, 100);
    EXPECT_EQ(h.undoSteps(), 2u);
    // Goes back to where the first drag ended, not to the initial 50, which shows that the two
    // drags are separate steps.
    h.model().undo();
    EXPECT_EQ(h.masks()[0].components[0].feather, feather);
}
