/*
 * Checks what the editor model does to the mask list, the selection, the undo stack and the canvas
 * when masks or shapes are deleted, copied or switched. A test opens a photo with a prepared list,
 * selects by id, makes one or two calls, and compares the result with ids copied beforehand. Undo
 * steps and cross-fades are counted too, because a change to the list should cost one step, and a
 * call that finds nothing to change should leave no trace.
 */
#include "EditorFakes.h"

#include <gtest/gtest.h>

#include <algorithm>

using editor_testing::EditorHarness;

namespace {

// The shapes are default-made and no id is set here, so the tests rely on new masks and shapes
// coming with ids of their own.
core::LocalMask maskNamed(const std::string& name, int shapes = 1)
{
    core::LocalMask mask;
    mask.name = name;
    mask.components.resize(static_cast<std::size_t>(shapes));
    return mask;
}

/// Photo "p0" open in mask mode with `masks` as its edit.
struct ListHarness : EditorHarness {
    explicit ListHarness(std::vector<core::LocalMask> masks)
    {
        model->showPhoto(at(0));
        model->status().setMasking(true);
        core::Adjustments edit;
        edit.masks = std::move(masks);
        // Setting the value directly records no undo step, so undoSteps starts at 0 and the counts
        // in the tests belong to the calls under test.
        model->adjust().setValue(edit);
    }
    // Refers to the model's current list. Tests that need the state from before a change copy it
    // first.
    const std::vector<core::LocalMask>& masks() { return model->adjust().value().masks; }
    const core::Uuid& idAt(std::size_t index) { return masks().at(index).id; }
    std::size_t undoSteps() { return model->undoStack(at(0).url).size(); }
    std::optional<core::Uuid> selected() { return model->masks().selected(); }
    std::optional<core::Uuid> shape() { return model->masks().component(); }
};

} // namespace

TEST(MaskList, DeletingMovesTheSelectionToTheMaskThatTakesItsPlace)
{
    struct Case {
        const char* name;
        std::size_t count;
        std::optional<std::size_t> selected;
        std::size_t deleted;
        std::optional<std::size_t> expected; ///< index in the list before the delete
    };
    const Case cases[] = {
        {"the middle one selected: the next moves up", 3, 1, 1, 2},
        {"the last one selected: the new last", 3, 2, 2, 1},
        {"the only mask: nothing", 1, 0, 0, std::nullopt},
        {"another one selected: kept", 3, 0, 2, 0},
        {"nothing selected: nothing", 3, std::nullopt, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<core::LocalMask> masks;
        // Two shapes per mask, so that selecting the last shape differs from selecting the first.
        for (std::size_t i = 0; i < c.count; ++i)
            masks.push_back(maskNamed("Mask " + std::to_string(i + 1), 2));
        ListHarness h(masks);
        // With no shape given, selecting a mask picks its last shape; the case that keeps another
        // mask selected depends on this in the shape check below.
        if (c.selected)
            h.model->selectMask(masks[*c.selected].id, std::nullopt);
        // Read after the set-up and the selection, so only drawing caused by the delete can come
        // after this count.
        const std::size_t drawnBefore = h.canvas->drawn.size();

        h.model->deleteMask(masks[c.deleted].id);

        EXPECT_EQ(h.masks().size(), c.count - 1);
        EXPECT_EQ(h.undoSteps(), 1u);
        ASSERT_EQ(h.canvas->crossFades.size(), 1u);
        EXPECT_EQ(h.canvas->crossFades[0], drawnBefore) << "the cross-fade comes before the change is drawn";
        // Looked up in the local copy, whose indexes do not shift. With masks 0, 1, 2 and mask 1
        // deleted, the expected mask is 2 here although it now sits at index 1 in the model.
        const std::optional<core::Uuid> expected = c.expected ? std::optional(masks[*c.expected].id) : std::nullopt;
        EXPECT_EQ(h.selected(), expected);
        if (c.expected) {
            EXPECT_EQ(h.shape(), masks[*c.expected].components.back().id) << "with its last shape";
        } else {
            EXPECT_EQ(h.shape(), std::nullopt);
        }
    }
}

TEST(MaskList, AnIdNoMaskHasChangesNothing)
{
    ListHarness h({maskNamed("Mask 1")});
    const core::Adjustments before = h.model->adjust().value();
    const core::Uuid stranger = core::Uuid::random();
    h.model->deleteMask(stranger);
    h.model->duplicateMask(stranger);
    // The return value tells whether a mask was found and switched; the test for a known id gets
    // true.
    EXPECT_FALSE(h.model->toggleMaskEnabled(stranger, true));
    EXPECT_FALSE(h.model->toggleMaskInvert(stranger, true));
    EXPECT_EQ(h.model->adjust().value(), before);
    EXPECT_EQ(h.undoSteps(), 0u);
    EXPECT_TRUE(h.canvas->crossFades.empty());
}

TEST(MaskList, DuplicatingInsertsASelectedCopyWithNewIdsBelowTheOriginal)
{
    core::LocalMask original = maskNamed("Mask 2", 2);
    original.invert = true;
    original.amount = 40;
    original.exposure = 1.5;
    original.components[1].mode = core::MaskComponent::Mode::subtract;
    ListHarness h({maskNamed("Mask 1"), original, maskNamed("Mask 3")});

    h.model->duplicateMask(original.id);

    ASSERT_EQ(h.masks().size(), 4u);
    const core::LocalMask& copy = h.masks()[2];
    EXPECT_EQ(copy.name, "Mask 2 Copy");
    EXPECT_NE(copy.id, original.id);
    ASSERT_EQ(copy.components.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_NE(copy.components[i].id, original.components[i].id);
    // The id and name fields that have to differ are put back, then the whole masks are compared.
    // A setting that the copy loses is caught this way without being listed here.
    core::LocalMask sameSettings = copy;
    sameSettings.id = original.id;
    sameSettings.name = original.name;
    for (std::size_t i = 0; i < 2; ++i)
        sameSettings.components[i].id = original.components[i].id;
    EXPECT_EQ(sameSettings, original) << "everything else is copied";
    EXPECT_EQ(h.selected(), copy.id);
    EXPECT_EQ(h.shape(), copy.components.back().id);
    EXPECT_EQ(h.undoSteps(), 1u);
    EXPECT_TRUE(h.canvas->crossFades.empty()) << "a copy changes nothing on the photo";

    // The second copy goes right below the mask it was made from, at index 3, and pushes "Mask 3"
    // to index 4. The suffix is added again, not replaced by a number.
    h.model->duplicateMask(copy.id);
    EXPECT_EQ(h.masks()[3].name, "Mask 2 Copy Copy");
}

TEST(MaskList, AMaskWithoutANameCopiesToTheSuffixAlone)
{
    ListHarness h({maskNamed("")});
    h.model->duplicateMask(h.idAt(0));
    EXPECT_EQ(h.masks()[1].name, " Copy");
}

TEST(MaskList, SwitchingAndInvertingAreOneUndoStepEach)
{
    ListHarness h({maskNamed("Mask 1")});
    EXPECT_TRUE(h.model->toggleMaskEnabled(h.idAt(0), true));
    EXPECT_FALSE(h.masks()[0].enabled);
    EXPECT_TRUE(h.model->toggleMaskInvert(h.idAt(0), true));
    EXPECT_TRUE(h.masks()[0].invert);
    EXPECT_EQ(h.undoSteps(), 2u);
    // One undo takes back the inversion only, so the mask stays switched off by the earlier step.
    h.model->undo();
    EXPECT_FALSE(h.masks()[0].invert);
    EXPECT_FALSE(h.masks()[0].enabled);
}

TEST(MaskList, RemovingTheSelectedShapeSelectsTheNewLastShape)
{
    ListHarness h({maskNamed("Mask 1", 3)});
    // A copy, not a reference, because the removal below changes the model's list and the old ids
    // are still needed.
    const auto shapes = h.masks()[0].components;
    h.model->selectMask(h.idAt(0), shapes[2].id);

    h.model->removeSelectedComponent(shapes[2].id);

    ASSERT_EQ(h.masks()[0].components.size(), 2u);
    EXPECT_EQ(h.shape(), shapes[1].id);
    EXPECT_EQ(h.selected(), h.idAt(0));
    EXPECT_EQ(h.undoSteps(), 1u);
    EXPECT_EQ(h.canvas->crossFades.size(), 1u);
}

TEST(MaskList, RemovingAnotherShapeKeepsTheSelectedOne)
{
    ListHarness h({maskNamed("Mask 1", 3)});
    const auto shapes = h.masks()[0].components;
    h.model->selectMask(h.idAt(0), shapes[2].id);
    int displayChanges = 0;
    // Set after the selection, so notices caused by selecting are not counted. The check asks for
    // at least one, as the exact number is not part of the rule.
    h.model->setOnMaskDisplayChange([&] { ++displayChanges; });

    h.model->removeSelectedComponent(shapes[0].id);

    EXPECT_EQ(h.shape(), shapes[2].id);
    EXPECT_EQ(h.masks()[0].components.front().id, shapes[1].id);
    EXPECT_GT(displayChanges, 0);
}

TEST(MaskList, RemovingTheFirstShapeKeepsTheNextOnesStoredMode)
{
    core::LocalMask mask = maskNamed("Mask 1", 2);
    mask.components[1].mode = core::MaskComponent::Mode::subtract;
    ListHarness h({mask});
    h.model->selectMask(mask.id, std::nullopt);
    // The shape to remove is the one named by the argument, not the one selected: the selection
    // above is on the last shape, and the first one goes.
    h.model->removeSelectedComponent(mask.components[0].id);
    ASSERT_EQ(h.masks()[0].components.size(), 1u);
    // The remaining shape moves to first place and still says subtract; the removal does not
    // rewrite it to suit its new position.
    EXPECT_EQ(h.masks()[0].components[0].mode, core::MaskComponent::Mode::subtract);
}

TEST(MaskList, RemovingTheOnlyShapeDeletesTheMask)
{
    ListHarness h({maskNamed("Mask 1"), maskNamed("Mask 2")});
    const core::LocalMask second = h.masks()[1];
    h.model->selectMask(second.id, std::nullopt);

    // With its last shape gone the mask would be empty, so the whole mask is deleted, with the
    // same new selection, single step and single cross-fade as deleteMask.
    h.model->removeSelectedComponent(second.components[0].id);

    ASSERT_EQ(h.masks().size(), 1u);
    EXPECT_EQ(h.selected(), h.idAt(0)) << "as the mask row's Delete does";
    EXPECT_EQ(h.undoSteps(), 1u);
    EXPECT_EQ(h.canvas->crossFades.size(), 1u);
}

TEST(MaskList, RemovingAShapeTheMaskLacksRecordsNothing)
{
    ListHarness h({maskNamed("Mask 1", 2)});
    h.model->selectMask(h.idAt(0), std::nullopt);
    h.model->removeSelectedComponent(core::Uuid::random());
    EXPECT_EQ(h.masks()[0].components.size(), 2u);
    EXPECT_EQ(h.undoSteps(), 0u);

    h.model->selectMask(std::nullopt, std::nullopt);
    // This id does exist in the list. It is ignored because shapes are looked up in the selected
    // mask only, and none is selected.
    h.model->removeSelectedComponent(h.masks()[0].components[0].id);
    EXPECT_EQ(h.masks()[0].components.size(), 2u) << "no selected mask: nothing";
    EXPECT_EQ(h.undoSteps(), 0u);
}
