/*
 * Covers how new masks and shapes come into being: the name they get, their starting values, the
 * selection afterwards and the effect on the brush settings. The panel takes the request, and the
 * results are read from the edit and the mask state in the model. Adding a shape depends on a
 * selected mask, which newMask provides by selecting what it makes. Names are worked out from the
 * masks present at that moment, so a deleted number can return.
 */
#include "ColumnHarness.h"
#include "panels/MaskPanel.h"
#include "panels/NewMasks.h"

#include <gtest/gtest.h>

using namespace panels_testing;
using Kind = core::MaskComponent::Kind;
using Mode = core::MaskComponent::Mode;

namespace {

// Gives masks that differ from the default in their name, which is what the naming cases vary.
std::vector<core::LocalMask> named(std::initializer_list<const char*> names)
{
    std::vector<core::LocalMask> masks;
    for (const char* name : names) {
        core::LocalMask mask;
        mask.name = name;
        masks.push_back(mask);
    }
    return masks;
}

// An inspector in mask mode with no masks yet. The 6000 by 4000 image gives an aspect of 1.5, on
// which the expected position of a new linear shape depends.
struct MaskingHarness : ColumnHarness {
    MaskingHarness()
    {
        model().status().setImageSize({6000, 4000});
        model().status().setMasking(true);
        advance(0.2);
    }
    panels::MaskPanel& panel() { return inspector->maskPanel(); }
};

} // namespace

// A number counts as taken only if a name matches "Mask N" exactly. For "Mask 1" and "Mask 3" the
// search stops at 2, while "mask 1", "Mask 1 Copy" and "Mask 01" leave 1 free.
TEST(NewMasks, NamesTakeTheSmallestFreeNumber)
{
    const struct {
        const char* name;
        std::vector<core::LocalMask> masks;
        std::string expected;
    } cases[] = {
        {"first", {}, "Mask 1"},
        {"gap", named({"Mask 1", "Mask 3"}), "Mask 2"},
        {"renamed in lower case", named({"mask 1", "Mask 2"}), "Mask 1"},
        {"a copy is another name", named({"Mask 1 Copy", "Mask 1"}), "Mask 2"},
        {"empty and odd names", named({"", "Mask", "Mask 01"}), "Mask 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(panels::nextMaskName(c.masks), c.expected) << c.name;
}

TEST(NewMasks, ImageAspectTakesTheHeightAsAtLeastOne)
{
    EXPECT_DOUBLE_EQ(panels::imageAspect({6000, 4000}), 1.5);
    EXPECT_DOUBLE_EQ(panels::imageAspect({3000, 4000}), 0.75);
    // With the height raised to 1 the result is 0 / 1 = 0. Dividing by the real height would give
    // NaN, which equals nothing.
    EXPECT_DOUBLE_EQ(panels::imageAspect({0, 0}), 0);
}

TEST(NewMasks, ANewMaskIsOneStepAndSelectedWithItsShape)
{
    MaskingHarness h;
    h.panel().newMask(Kind::linear);
    ASSERT_EQ(h.edit().masks.size(), 1u);
    const core::LocalMask& mask = h.edit().masks[0];
    EXPECT_EQ(mask.name, "Mask 1");
    EXPECT_TRUE(mask.enabled);
    EXPECT_FALSE(mask.invert);
    EXPECT_EQ(mask.amount, 100);
    EXPECT_FALSE(mask.hasNonZeroLocalSlider());
    ASSERT_EQ(mask.components.size(), 1u);
    EXPECT_EQ(mask.components[0].kind, Kind::linear);
    EXPECT_EQ(mask.components[0].mode, Mode::add);
    // The vertical position is divided by the aspect: 0.95 / 1.5 is about 0.633.
    EXPECT_DOUBLE_EQ(mask.components[0].start.y, 0.95 / 1.5);
    EXPECT_EQ(h.model().masks().selected(), mask.id);
    EXPECT_EQ(h.model().masks().component(), mask.components[0].id);
    EXPECT_EQ(h.undoSteps(), 1u);

    // A single undo removes the mask together with its shape, as both were stored in one step.
    h.model().undo();
    EXPECT_TRUE(h.edit().masks.empty());
}

TEST(NewMasks, DeletingAMaskFreesItsNumber)
{
    MaskingHarness h;
    for (int i = 0; i < 3; ++i)
        h.panel().newMask(Kind::radial);
    core::Adjustments edit = h.edit();
    // Erases the middle one of three, leaving "Mask 1" and "Mask 3". The next mask fills the gap
    // in the numbers but still goes to the end of the list.
    edit.masks.erase(edit.masks.begin() + 1);
    h.model().replaceAdjustments(edit);
    h.panel().newMask(Kind::radial);
    EXPECT_EQ(h.edit().masks.back().name, "Mask 2");
}

TEST(NewMasks, OnlyABrushResetsTheBrush)
{
    for (const Kind kind : {Kind::brush, Kind::linear, Kind::radial}) {
        SCOPED_TRACE(static_cast<int>(kind));
        MaskingHarness h;
        // Both settings are moved off their reset values, erasing off and flow 50, so that a reset
        // can be told from no change.
        h.model().masks().setErasing(true);
        h.model().masks().setBrushFlow(12);
        h.panel().newMask(kind);
        const bool brush = kind == Kind::brush;
        EXPECT_EQ(h.model().masks().erasing(), !brush);
        EXPECT_EQ(h.model().masks().brushFlow(), brush ? 50 : 12);

        // Set again because the brush case has just reset them. The mask made above is still
        // selected, which addShape needs.
        h.model().masks().setErasing(true);
        h.model().masks().setBrushFlow(12);
        h.panel().addShape(kind, Mode::add);
        EXPECT_EQ(h.model().masks().erasing(), !brush);
        EXPECT_EQ(h.model().masks().brushFlow(), brush ? 50 : 12);
    }
}

TEST(NewMasks, AnAddedShapeIsSelectedAndTheKindTilesClose)
{
    MaskingHarness h;
    h.panel().newMask(Kind::radial);
    const core::Uuid mask = h.edit().masks[0].id;
    const std::size_t steps = h.undoSteps();
    h.panel().toggleAdding(Mode::subtract);
    ASSERT_EQ(h.panel().adding(), Mode::subtract);
    // Paused beforehand, so that an addShape that resumed the overlay would be noticed.
    h.model().setOverlayPaused(true);
    // The mode comes from the open tiles and is read before the call, which closes them and clears
    // it.
    h.panel().addShape(Kind::brush, *h.panel().adding());

    const auto& shapes = h.edit().masks[0].components;
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[1].kind, Kind::brush);
    EXPECT_EQ(shapes[1].mode, Mode::subtract);
    EXPECT_EQ(h.model().masks().selected(), mask);
    EXPECT_EQ(h.model().masks().component(), shapes[1].id);
    EXPECT_TRUE(h.model().masks().overlayPaused()) << "the overlay is left as it is";
    EXPECT_FALSE(h.panel().adding());
    EXPECT_EQ(h.undoSteps(), steps + 1);
    h.model().undo();
    EXPECT_EQ(h.edit().masks[0].components.size(), 1u);
}

TEST(NewMasks, NoShapeIsAddedWithoutASelectedMask)
{
    MaskingHarness h;
    h.panel().newMask(Kind::radial);
    // A new mask is selected on creation, so the selection must be cleared to reach this case.
    h.model().selectMask(std::nullopt, std::nullopt);
    const core::Adjustments before = h.edit();
    const std::size_t steps = h.undoSteps();
    h.panel().addShape(Kind::linear, Mode::add);
    EXPECT_EQ(h.edit(), before);
    EXPECT_EQ(h.undoSteps(), steps);
    EXPECT_FALSE(h.model().masks().component());
}
