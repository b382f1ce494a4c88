/*
 * Saves pictures of the whole inspector in mask mode for three states: no masks, a selected mask
 * with shapes and adjustments, and masks with none selected. Masks are made through the panel's
 * own methods and values are set through the model, then time is moved on before the screenshot.
 */
#include "ColumnHarness.h"
#include "panels/MaskPanel.h"

#include <gtest/gtest.h>

using panels_testing::ColumnHarness;
using Kind = core::MaskComponent::Kind;
using Mode = core::MaskComponent::Mode;

namespace {

void enterMaskMode(ColumnHarness& h)
{
    h.model().status().setLoading(false);
    h.model().status().setImageSize({6000, 4000});
    h.model().status().setMasking(true);
    h.advance(0.5);
}

} // namespace

TEST(MaskPanelScreen, NoMasksYet)
{
    ColumnHarness h;
    enterMaskMode(h);
    for (const bool dark : {false, true}) {
        const QImage shot = h.screenshot(dark ? QStringLiteral("mask-panel-empty-dark") : QStringLiteral("mask-panel-empty-light"), dark);
        EXPECT_TRUE(controls::testing::hasContent(shot));
    }
}

TEST(MaskPanelScreen, TwoMasksOneSelectedWithShapesAndAdjust)
{
    ColumnHarness h;
    enterMaskMode(h);
    panels::MaskPanel& panel = h.inspector->maskPanel();
    panel.newMask(Kind::linear);
    panel.newMask(Kind::radial);
    // A new mask becomes the selected one, so the brush is subtracted from the radial mask and not
    // from the linear one.
    panel.addShape(Kind::brush, Mode::subtract);
    h.model().setMaskValue(std::nullopt, true, core::LocalMask::specs()[0], 0.4);
    h.model().setMaskValue(std::nullopt, true, core::LocalMask::specs()[5], 25);
    h.model().setMaskAmount(std::nullopt, 80);
    // Leaves the add mode open, so that the row of kind tiles is in the picture.
    panel.toggleAdding(Mode::add);
    h.advance(1);
    for (const bool dark : {false, true}) {
        const QImage shot =
            h.screenshot(dark ? QStringLiteral("mask-panel-selected-dark") : QStringLiteral("mask-panel-selected-light"), dark);
        EXPECT_TRUE(controls::testing::hasContent(shot));
    }
}

TEST(MaskPanelScreen, TwoMasksNoneSelectedWithTheOverlayPill)
{
    ColumnHarness h;
    enterMaskMode(h);
    panels::MaskPanel& panel = h.inspector->maskPanel();
    panel.newMask(Kind::brush);
    panel.newMask(Kind::radial);
    // The second new mask is still selected at this point, and the overlay pill shows only while
    // none is.
    h.model().selectMask(std::nullopt, std::nullopt);
    h.model().toggleMaskOverlay();
    h.advance(1);
    EXPECT_TRUE(controls::testing::hasContent(h.screenshot(QStringLiteral("mask-panel-unselected-light"), false)));
}
