// The quiet texts of the mask panel (the caption above the new-mask tiles, with masks and without,
// a switched-off mask's name and its "inverted" tag) read at least 4.5:1 against what they are
// drawn on, in the light and the dark appearance, as the real window paints them.
#include "EditorInWindow.h"
#include "TextContrast.h"
#include "controls/WidgetHarness.h"
#include "editor/EditorModel.h"
#include "panels/AdjustmentColumn.h"
#include "panels/MaskPanel.h"
#include "panels/MaskRow.h"
#include "platform/MainQueue.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace mask_captions_test {

using app_testing::EditorInWindow;
using text_contrast::textContrast;

TEST(MaskCaptionsShell, TheMaskPanelsQuietTextsReadAtLeast4Point5To1InBothAppearances)
{
    EditorInWindow e;
    e.newMask(core::MaskComponent::Kind::radial);
    e.newMask(core::MaskComponent::Kind::linear);
    panels::MaskPanel& panel = e.inspector().maskPanel();
    // Mask 1 switched off and inverted, not chosen: its name and tag are both quiet.
    const core::Uuid first = e.editor().adjust().value().masks.front().id;
    e.editor().toggleMaskEnabled(first, true);
    e.editor().toggleMaskInvert(first, true);
    controls::testing::VirtualTime time;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        e.w.useAppearance(dark);
        time.advance(1);
        QLabel& caption = panel.caption();
        ASSERT_EQ(caption.text(), QStringLiteral("New mask"));
        EXPECT_GE(textContrast(caption.grab().toImage(), caption.rect()), 4.5) << "the caption over the tiles";
        panels::MaskRow& row = *panel.maskRow(first);
        ASSERT_FALSE(row.isSelected());
        EXPECT_GE(textContrast(row.grab().toImage(), row.nameRect().toAlignedRect()), 4.5)
            << "a switched-off mask's name and its tag";
    }
    // Without masks the caption invites to start one.
    e.editor().selectMask(std::nullopt, std::nullopt);
    for (const auto& mask : std::vector<core::LocalMask>(e.editor().adjust().value().masks))
        e.editor().deleteMask(core::Uuid(mask.id));
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark, no masks" : "light, no masks");
        e.w.useAppearance(dark);
        time.advance(1);
        QLabel& caption = panel.caption();
        ASSERT_EQ(caption.text(), QStringLiteral("Adjust part of the photo. Start a mask:"));
        EXPECT_GE(textContrast(caption.grab().toImage(), caption.rect()), 4.5);
    }
    e.w.useAppearance(false);
}

} // namespace mask_captions_test
