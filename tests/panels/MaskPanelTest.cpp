/*
 * Tests how the mask panel follows the editor model and how its controls write back to it. A test
 * changes the model or clicks a tile, then reads the panel's widgets, the edit and the selection.
 * Most changes are expected to show at once, without moving time on; deleting a row is followed by
 * a short advance. The detail under a selected mask comes and goes with the selection, so tests
 * fetch it again after selecting another mask.
 */
#include "ColumnHarness.h"
#include "controls/PlainText.h"
#include "panels/MaskAdjustPanel.h"
#include "panels/MaskDetail.h"
#include "panels/MaskPanel.h"
#include "panels/BrushSettings.h"
#include "panels/MaskRow.h"
#include "panels/RadialFeatherRow.h"
#include "panels/RowList.h"
#include "panels/ShapeRow.h"
#include "panels/MaskTiles.h"
#include "panels/TileStyle.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace panels_testing;
using Kind = core::MaskComponent::Kind;
using Mode = core::MaskComponent::Mode;

namespace {

/// The tooltip as the control holds it: shown literally.
QString tip(const char* text)
{
    // Expected texts go through the same conversion as the control's own, so the comparison holds
    // whatever form that gives them.
    return controls::plainToolTip(QString::fromUtf8(text));
}

// The base constructor has already built the inspector and opened the photo when this one enters
// mask mode. The image size is set first, so that it is known once masks can be made.
struct PanelHarness : ColumnHarness {
    PanelHarness()
    {
        model().status().setImageSize({6000, 4000});
        model().status().setMasking(true);
        advance(0.2);
    }
    panels::MaskPanel& panel() { return inspector->maskPanel(); }
    /// Two masks, none selected.
    void addTwoMasks()
    {
        panel().newMask(Kind::radial);
        panel().newMask(Kind::linear);
        // Making a mask selects it, so the selection has to be cleared for the state the tests
        // start from.
        model().selectMask(std::nullopt, std::nullopt);
        advance(0.2);
    }
    // Asks whether the widget would be visible if the inspector were, so the answer depends on the
    // widgets in between and not on the inspector's own window.
    bool shown(const QWidget& widget) { return widget.isVisibleTo(inspector.get()); }
};

} // namespace

TEST(MaskPanel, TakesTheAdjustmentPanelsPlaceInMaskMode)
{
    PanelHarness h;
    EXPECT_TRUE(h.shown(h.panel()));
    EXPECT_FALSE(h.shown(h.inspector->adjustmentsPlace()));
    // The two panels swap inside this call; the checks below run without any time passing.
    h.model().status().setMasking(false);
    EXPECT_FALSE(h.shown(h.panel()));
    EXPECT_TRUE(h.shown(h.inspector->adjustmentsPlace()));
}

TEST(MaskPanel, WithoutMasksItInvitesTheFirst)
{
    PanelHarness h;
    EXPECT_FALSE(h.shown(h.panel().overlayPill()));
    EXPECT_FALSE(h.shown(h.panel().maskList()));
    EXPECT_EQ(h.panel().caption().text(), "Adjust part of the photo. Start a mask:");
    ASSERT_EQ(h.panel().newMaskTiles().size(), 3u);
    const char* titles[] = {"Brush", "Linear", "Radial"};
    const char* helps[] = {"New brush mask", "New linear gradient mask", "New radial gradient mask"};
    for (std::size_t i = 0; i < 3; ++i) {
        const panels::Tile& tile = *h.panel().newMaskTiles()[i];
        EXPECT_EQ(tile.label().title, titles[i]);
        EXPECT_EQ(tile.toolTip(), tip(helps[i]));
        EXPECT_EQ(tile.label().layout, panels::TileLabel::Layout::large);
        EXPECT_EQ(tile.height(), 60);
    }
    EXPECT_FALSE(h.shown(h.panel().adjustPanel()));
    EXPECT_EQ(h.panel().detail(), nullptr);

    // Index 2 is the radial tile, by the order of the titles above. The first mask also turns the
    // tiles from large to compact, 60 to 28 high, and changes the caption.
    h.panel().newMaskTiles()[2]->click();
    ASSERT_EQ(h.edit().masks.size(), 1u);
    EXPECT_EQ(h.edit().masks[0].components.at(0).kind, Kind::radial);
    EXPECT_EQ(h.panel().caption().text(), "New mask");
    EXPECT_EQ(h.panel().newMaskTiles()[0]->label().layout, panels::TileLabel::Layout::compact);
    EXPECT_EQ(h.panel().newMaskTiles()[0]->height(), 28);
}

TEST(MaskPanel, SelectionSwapsThePillForTheDetailAndAdjust)
{
    PanelHarness h;
    h.addTwoMasks();
    EXPECT_TRUE(h.shown(h.panel().overlayPill()));
    EXPECT_EQ(h.panel().detail(), nullptr);
    EXPECT_FALSE(h.shown(h.panel().adjustPanel()));

    const core::Uuid second = h.edit().masks[1].id;
    h.model().selectMask(second, std::nullopt);
    EXPECT_FALSE(h.shown(h.panel().overlayPill()));
    // There is no detail at all without a selected mask, so the pointer is checked before it is
    // used.
    ASSERT_NE(h.panel().detail(), nullptr);
    EXPECT_TRUE(h.shown(*h.panel().detail()));
    EXPECT_TRUE(h.shown(h.panel().adjustPanel()));
    EXPECT_EQ(h.panel().adjustPanel().mask(), second);
    EXPECT_EQ(h.panel().adjustPanel().title(), "Adjust");
}

TEST(MaskPanel, AddAndSubtractOpenOneRowOfKindTiles)
{
    PanelHarness h;
    h.addTwoMasks();
    h.model().selectMask(h.edit().masks[0].id, std::nullopt);
    // This reference is good while the first mask stays selected; after the switch to the second
    // mask below, the detail is fetched from the panel again.
    panels::MaskDetail& detail = *h.panel().detail();
    EXPECT_FALSE(h.shown(detail.kindRow()));

    detail.modeTile(Mode::subtract).click();
    EXPECT_EQ(h.panel().adding(), Mode::subtract);
    EXPECT_TRUE(h.shown(detail.kindRow()));
    EXPECT_TRUE(detail.modeTile(Mode::subtract).isSelected());
    EXPECT_EQ(detail.kindTiles()[0]->toolTip(), tip("Subtract a brush shape"));

    detail.modeTile(Mode::add).click(); // switches without closing
    EXPECT_EQ(h.panel().adding(), Mode::add);
    EXPECT_TRUE(h.shown(detail.kindRow()));
    EXPECT_FALSE(detail.modeTile(Mode::subtract).isSelected());
    EXPECT_EQ(detail.kindTiles()[2]->toolTip(), tip("Add a radial gradient shape"));

    detail.modeTile(Mode::add).click(); // the same tile again closes
    EXPECT_FALSE(h.panel().adding());
    EXPECT_FALSE(h.shown(detail.kindRow()));

    // Opened again so that there is an open mode for the change of mask to close.
    detail.modeTile(Mode::subtract).click();
    h.model().selectMask(h.edit().masks[1].id, std::nullopt);
    EXPECT_FALSE(h.panel().adding()) << "another mask closes the kind tiles";
    EXPECT_FALSE(h.shown(h.panel().detail()->kindRow()));

    h.panel().detail()->modeTile(Mode::add).click();
    // Leaving and entering mask mode in a row, with no time between, is enough to drop the open
    // mode.
    h.model().status().setMasking(false);
    h.model().status().setMasking(true);
    EXPECT_FALSE(h.panel().adding()) << "mask mode starts afresh";
}

TEST(MaskPanel, KindTilesAddAShapeInTheOpenMode)
{
    PanelHarness h;
    h.panel().newMask(Kind::radial);
    panels::MaskDetail& detail = *h.panel().detail();
    detail.modeTile(Mode::subtract).click();
    // Index 1 is the linear tile. The new shape goes behind the radial one the mask began with,
    // takes its mode from the open row, and closes that row.
    detail.kindTiles()[1]->click();
    const auto& shapes = h.edit().masks[0].components;
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[1].kind, Kind::linear);
    EXPECT_EQ(shapes[1].mode, Mode::subtract);
    EXPECT_FALSE(h.panel().adding());
}

TEST(MaskPanel, OverlayControlsFollowTheStateAndShowOffWhilePaused)
{
    PanelHarness h;
    h.addTwoMasks();
    panels::OverlayPill& pill = h.panel().overlayPill();
    EXPECT_FALSE(pill.isOn());
    EXPECT_EQ(pill.toolTip(), tip("Show where all the masks apply, in orange (O)"));
    pill.click();
    EXPECT_TRUE(h.model().masks().overlayAll());
    EXPECT_TRUE(pill.isOn());
    EXPECT_EQ(pill.toolTip(), tip("Hide the orange overlay (O)"));
    // Pausing changes what the pill shows, not the overlayAll flag it stands for, which is checked
    // again at the end.
    h.model().setOverlayPaused(true);
    EXPECT_FALSE(pill.isOn());

    h.model().selectMask(h.edit().masks[0].id, std::nullopt);
    panels::Tile& tile = h.panel().detail()->overlayTile();
    // The tile is on although the overlay was paused a moment ago, so selecting a mask also ends
    // the pause.
    EXPECT_TRUE(tile.isSelected());
    EXPECT_EQ(tile.toolTip(), tip("Hide this mask's orange overlay (O)"));
    tile.click();
    EXPECT_TRUE(h.model().masks().overlayHidden().contains(h.edit().masks[0].id));
    EXPECT_FALSE(tile.isSelected());
    EXPECT_EQ(tile.toolTip(), tip("Show where this mask applies, in orange (O)"));
    // A second click takes the mask out of the hidden set again. Without it the tile would already
    // be off, and the check after the pause would prove nothing.
    tile.click();
    h.model().setOverlayPaused(true);
    EXPECT_FALSE(tile.isSelected()) << "paused during a slider drag";
    EXPECT_TRUE(h.model().masks().overlayAll()) << "the pill's flag is untouched by the tile";
}

TEST(MaskPanel, TheSelectedShapeDecidesTheSettings)
{
    PanelHarness h;
    h.panel().newMask(Kind::linear);
    // The same detail serves while shapes are added to this mask, so the pointer is kept through
    // the next two additions.
    panels::MaskDetail* detail = h.panel().detail();
    ASSERT_NE(detail, nullptr);
    ASSERT_EQ(detail->shapeRows().size(), 1u);
    EXPECT_FALSE(h.shown(detail->settingsPlace())) << "a linear shape has none";

    // An added shape becomes the selected one, and the settings follow it: brush settings for a
    // brush, the feather row for a radial shape.
    h.panel().addShape(Kind::brush, Mode::add);
    ASSERT_EQ(detail->shapeRows().size(), 2u);
    EXPECT_TRUE(h.shown(detail->settingsPlace()));
    EXPECT_TRUE(h.shown(detail->brushSettings()));
    EXPECT_FALSE(h.shown(detail->radialFeather()));

    h.panel().addShape(Kind::radial, Mode::subtract);
    EXPECT_FALSE(h.shown(detail->brushSettings()));
    EXPECT_TRUE(h.shown(detail->radialFeather()));
    EXPECT_EQ(detail->shapeRows().back()->shape().mode, Mode::subtract);

    // The edit is only readable through the harness, so the test changes a copy and hands it back
    // whole. The copied mask keeps its id, which is why empty.id can select it afterwards.
    core::Adjustments edit = h.edit();
    core::LocalMask empty;
    empty.name = "Empty";
    edit.masks.push_back(empty);
    h.model().replaceAdjustments(edit);
    h.model().selectMask(empty.id, std::nullopt);
    detail = h.panel().detail();
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(h.shown(*detail));
    EXPECT_TRUE(detail->shapeRows().empty());
    // A mask without shapes still gets a detail, but with no shape to decide them there are no
    // settings.
    EXPECT_FALSE(h.shown(detail->settingsPlace()));
}

TEST(MaskPanel, RowsFollowTheMasksAndTheSelection)
{
    PanelHarness h;
    h.addTwoMasks();
    // The ids are copied, because the edit they come from changes when a mask is deleted below.
    const core::Uuid first = h.edit().masks[0].id;
    const core::Uuid second = h.edit().masks[1].id;
    ASSERT_NE(h.panel().maskRow(first), nullptr);
    ASSERT_NE(h.panel().maskRow(second), nullptr);
    EXPECT_FALSE(h.panel().maskRow(first)->isSelected());

    h.model().selectMask(second, std::nullopt);
    EXPECT_TRUE(h.panel().maskRow(second)->isSelected());
    EXPECT_FALSE(h.panel().maskRow(first)->isSelected());
    EXPECT_EQ(h.panel().detail()->parentWidget(), h.panel().maskRow(second)->parentWidget())
        << "the detail sits under its mask's row";

    h.panel().maskRow(second)->deleteMask();
    // Gives the panel time to let the deleted row go before it is looked up; an id without a row
    // gives nullptr.
    h.advance(0.1);
    EXPECT_EQ(h.panel().maskRow(second), nullptr);
    // Deleting the selected mask moves the selection to the one that remains instead of clearing
    // it.
    EXPECT_EQ(h.model().masks().selected(), first);
    EXPECT_TRUE(h.panel().maskRow(first)->isSelected());

    h.panel().maskRow(first)->startRenaming();
    EXPECT_EQ(h.panel().renaming(), first);
    EXPECT_TRUE(h.panel().maskRow(first)->isRenaming());
}
