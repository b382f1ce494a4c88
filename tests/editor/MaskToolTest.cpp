/*
 * Checks how mouse input on a photo turns into changes of masks, and how the brush settings and
 * the mask overlay follow the editor's state. The harness draws the photo at a fixed scale, so
 * mask units and view points convert by a factor of 1000. A test selects a shape, sets the held
 * modifier keys, and sends press, drag and release to the tool. It then reads the edit, the undo
 * stack or the overlays sent to the fake canvas.
 */
#include "EditorFakes.h"

#include "core/settings/SettingsStore.h"
#include "editor/MaskTool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using editor::MaskHandle;
using editor::MaskTool;
using editor_testing::EditorHarness;

namespace {

// Centre and radius are in mask units and the angle is in degrees. The same radius goes on both
// axes, so the shape is a circle.
core::MaskComponent radial(double cx, double cy, double radius, double angle = 0)
{
    core::MaskComponent shape;
    shape.kind = core::MaskComponent::Kind::radial;
    shape.start = {cx, cy};
    shape.end = {radius, radius};
    shape.angle = angle;
    return shape;
}

core::MaskComponent brush()
{
    core::MaskComponent shape;
    shape.kind = core::MaskComponent::Kind::brush;
    return shape;
}

core::LocalMask maskOf(core::MaskComponent shape)
{
    core::LocalMask mask;
    mask.components.push_back(std::move(shape));
    return mask;
}

// A 4000 × 3000 photo in mask mode, drawn so that one mask unit spans 1000 view points from the
// view's origin: a mask point (x, y) sits at view point (1000 x, 1000 y).
struct MaskHarness : EditorHarness {
    explicit MaskHarness(std::vector<core::LocalMask> masks)
    {
        model->showPhoto(at(0));
        model->status().setImageSize({4000, 3000});
        model->status().setMasking(true);
        // At 0.25, the 4000 pixels of width cover 1000 view points and the 3000 of height cover
        // 750. The middle of the photo is therefore (0.5, 0.375) in mask units.
        canvas->pixelToView = QTransform::fromScale(0.25, 0.25);
        core::Adjustments edit;
        edit.masks = std::move(masks);
        model->adjust().setValue(edit);
        // Reads the field at the time of asking, so a test can change the held keys between two
        // mouse events.
        tool().setModifiers([this] { return modifiers; });
    }
    MaskTool& tool() { return model->maskTool(); }
    void select(std::size_t mask, std::size_t shape = 0)
    {
        const auto& chosen = model->adjust().value().masks.at(mask);
        model->selectMask(chosen.id, chosen.components.at(shape).id);
    }
    // Needs a selected shape; with none there is nothing to dereference.
    core::MaskComponent selected() const { return *model->selectedComponent(); }

    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

} // namespace

TEST(MaskTool, PinsHitWithinThirteenPointsAndTheLaterPinWins)
{
    MaskHarness h({maskOf(radial(0.1, 0.1, 0.02)), maskOf(radial(0.5, 0.4, 0.1)), maskOf(radial(0.5, 0.4, 0.05))});
    // The selected gradient sits far off at view point (100, 100), so its own handles cannot take
    // the hits meant for the two pins at (500, 400).
    h.select(0);
    const auto later = h.model->adjust().value().masks[2].id;
    EXPECT_EQ(h.tool().hitTest({513, 400}), MaskHandle::pin(later)) << "13 points away, the later of two pins";
    EXPECT_EQ(h.tool().hitTest({513.5, 400}), std::nullopt);
    EXPECT_EQ(h.tool().cursor({513, 400}), editor::ToolCursor::pointingHand);

    ASSERT_TRUE(h.tool().mouseDown({505, 400}));
    EXPECT_EQ(h.model->masks().selected(), later);
    EXPECT_EQ(h.tool().active(), MaskHandle::of(MaskHandle::Kind::move)) << "the pinned gradient drags at once";
}

TEST(MaskTool, ShiftRotationSnapsToFifteenAndItsStepComesWithTheFirstRealChange)
{
    MaskHarness h({maskOf(radial(0.5, 0.375, 0.1, 0))});
    h.select(0);
    const QPointF centre(500, 375);
    const auto onRing = [&](double degrees) {
        const double a = degrees * M_PI / 180;
        return centre + QPointF(130 * std::cos(a), 130 * std::sin(a)); // 30 points outside the edge
    };
    ASSERT_EQ(h.tool().hitTest(onRing(0)), MaskHandle::of(MaskHandle::Kind::rotate));
    h.modifiers = Qt::ShiftModifier;
    ASSERT_TRUE(h.tool().mouseDown(onRing(0)));
    // The angle goes to the nearest multiple of 15, and 5 is nearer to 0. As the shape stays the
    // same, the press has not recorded its step yet.
    h.tool().mouseDragged(onRing(5)); // rounds back to 0: nothing changes
    EXPECT_TRUE(h.model->undoStack(h.at(0).url).empty());
    h.tool().mouseDragged(onRing(22.5));
    EXPECT_NEAR(h.selected().angle, 30, 1e-9);
    EXPECT_EQ(h.model->undoStack(h.at(0).url).size(), 1u) << "the press's step came with its first change";
    h.tool().mouseUp();

    core::Adjustments edit = h.model->adjust().value();
    edit.masks[0].components[0].angle = 10;
    h.model->adjust().setValue(edit);
    ASSERT_TRUE(h.tool().mouseDown(onRing(0)));
    // Starting from 10 shows that the resulting angle is snapped and not the turn: 10 + 22.5 =
    // 32.5 gives 30, whereas snapping the turn first would give 10 + 30 = 40.
    h.tool().mouseDragged(onRing(22.5));
    EXPECT_NEAR(h.selected().angle, 30, 1e-9) << "32.5 snaps to 30";
}

TEST(MaskTool, BrushStrokesTakeTheSizeRadiusRoundedPointsAndTheEraseChoice)
{
    // The three values fit 0.004 + 0.196 × (size / 100)²: size 35 gives 0.196 × 0.1225 = 0.02401,
    // plus 0.004 makes 0.02801.
    EXPECT_NEAR(MaskTool::brushRadius(35), 0.02801, 1e-12);
    EXPECT_NEAR(MaskTool::brushRadius(1), 0.00402, 1e-6); // 0.0040196
    EXPECT_NEAR(MaskTool::brushRadius(100), 0.2, 1e-12);

    struct Case {
        bool erasing; // the panel's choice, or the E key
        Qt::KeyboardModifiers held;
        bool erases;
    };
    // A held Alt or Ctrl reverses the current choice, so it erases while painting and paints while
    // erasing.
    const Case cases[] = {
        {false, Qt::NoModifier, false},
        {false, Qt::AltModifier, true},
        {false, Qt::ControlModifier, true}, // where the window manager keeps Alt-drags
        {true, Qt::NoModifier, true},
        {true, Qt::AltModifier, false},
        {true, Qt::ControlModifier, false},
    };
    for (const Case& c : cases) {
        MaskHarness h({maskOf(brush())});
        h.select(0);
        h.model->masks().setErasing(c.erasing);
        h.modifiers = c.held;
        // The choice to erase is fixed at the press, which is why the keys can be released on the
        // next line.
        ASSERT_TRUE(h.tool().mouseDown({123.456, 200}));
        h.modifiers = Qt::NoModifier; // letting go mid-stroke changes nothing
        // A tenth of the radius is 0.0028, so a move of 0.002 adds no point. The next drag is
        // about 0.0165 from the first point and does.
        h.tool().mouseDragged({123.456 + 2, 200}); // 0.002 units: under a tenth of the radius
        h.tool().mouseDragged({140, 200});
        const auto& strokes = h.selected().strokes;
        ASSERT_EQ(strokes.size(), 1u);
        EXPECT_EQ(strokes[0].erase, c.erases) << c.erasing << " " << c.held;
        EXPECT_NEAR(strokes[0].radius, 0.02801, 1e-12);
        // Points are stored flat as x, y, x, y, so two points make four numbers.
        ASSERT_EQ(strokes[0].points.size(), 4u) << "the close point is skipped";
        // 123.456 view points are 0.123456 units, rounded to five decimals.
        EXPECT_DOUBLE_EQ(strokes[0].points[0], 0.12346);
        EXPECT_EQ(h.model->undoStack(h.at(0).url).size(), 1u) << "one step per stroke";
    }
}

TEST(MaskTool, AClickBesideAGradientDropsItButABrushStays)
{
    MaskHarness h({maskOf(radial(0.5, 0.375, 0.1)), maskOf(brush())});
    h.select(0);
    // A press that hits nothing returns false and leaves the selection alone; dropping it is left
    // to the separate clickAway call.
    EXPECT_FALSE(h.tool().mouseDown({900, 700}));
    h.tool().clickAway();
    EXPECT_EQ(h.model->masks().selected(), std::nullopt);
    h.select(1);
    h.tool().clickAway();
    EXPECT_TRUE(h.model->masks().selected());
}

TEST(MaskState, StoredBrushValuesAreUsedWhenFiniteNumbers)
{
    struct Case {
        nlohmann::json stored;
        double size;
    };
    const Case cases[] = {
        {250, 250},
        {"big", 35},
        {nullptr, 35},
        {std::numeric_limits<double>::infinity(), 35},
        {std::numeric_limits<double>::quiet_NaN(), 35},
    };
    for (const Case& c : cases) {
        auto settings = core::SettingsStore::makeInMemory("mask-tests");
        settings->setObject("brushSize", c.stored);
        editor::MaskState state;
        state.attachSettings(settings);
        EXPECT_EQ(state.brushSize(), c.size) << c.stored.dump();
        EXPECT_EQ(state.brushFeather(), 60);
        state.setBrushFlow(20);
        // The setter writes to the same store the values came from.
        EXPECT_EQ(settings->number("brushFlow"), 20);
    }
}

TEST(MaskState, TheOverlayFollowsMaskingPauseAndSelection)
{
    MaskHarness h({maskOf(radial(0.5, 0.375, 0.1))});
    h.model->updateMaskOverlay();
    // The second value of the pair tells whether mask mode is on, and an empty first value means
    // no overlay is drawn. The steps below change the two separately: pausing clears the overlay
    // but leaves mask mode on, and only endMasking turns the second value to false.
    EXPECT_EQ(h.canvas->maskOverlays.back(), std::pair(std::optional<editor::MaskOverlay>{}, true));
    h.model->toggleMaskOverlay();
    EXPECT_EQ(h.canvas->maskOverlays.back().first, editor::MaskOverlay::all());
    h.select(0);
    const auto id = h.model->adjust().value().masks[0].id;
    // No update is asked for here: selecting a mask narrows the overlay from all masks to that one
    // by itself.
    EXPECT_EQ(h.canvas->maskOverlays.back().first, editor::MaskOverlay::mask(id));
    h.model->setOverlayPaused(true);
    EXPECT_EQ(h.canvas->maskOverlays.back(), std::pair(std::optional<editor::MaskOverlay>{}, true));
    h.model->endMasking();
    EXPECT_EQ(h.canvas->maskOverlays.back(), std::pair(std::optional<editor::MaskOverlay>{}, false));
}
