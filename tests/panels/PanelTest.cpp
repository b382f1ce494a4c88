/*
 * Tests the frame around a group of controls and the turning revert symbol, without a model behind
 * them. The panel reports through two callbacks, one for reset and one for compare, and the test
 * records what they receive. Animations follow a test clock, so a result is read after time has
 * been advanced.
 */
#include "PointerEvents.h"
#include "TestClock.h"
#include "controls/ReduceMotion.h"
#include "controls/TouchButton.h"
#include "panels/CompareControl.h"
#include "panels/Panel.h"
#include "panels/RevertButton.h"

#include <gtest/gtest.h>

#include <vector>

using namespace panels_testing;
using panels::Panel;

TEST(Panel, ControlsActOnlyWhileModifiedAndAHoldOutlivesTheChange)
{
    panels_testing::TestClock time;
    int resets = 0;
    std::vector<bool> peeks;
    Panel panel(QStringLiteral("Hue & Saturation"), [&] { ++resets; }, [&](bool on) { peeks.push_back(on); });
    panel.show();
    panel.resetButton()->click();
    press(*panel.compareControl(), {9, 8});
    release(*panel.compareControl(), {9, 8});
    EXPECT_EQ(resets, 0);
    EXPECT_TRUE(peeks.empty()) << "an unmodified panel's controls do nothing";

    panel.setModified(true);
    // Lets the compare control finish fading in before its opacity is read.
    time.advance(0.2);
    EXPECT_EQ(panel.compareControl()->shownOpacity(), 1);
    press(*panel.compareControl(), {9, 8});
    moveTo(*panel.compareControl(), {30, 40});
    // The change disappears in the middle of a hold. The control must stay until the release, or
    // the closing false would not arrive and the comparison would remain on.
    panel.setModified(false);
    EXPECT_TRUE(panel.compareControl()->isHolding()) << "the eye stays while held";
    release(*panel.compareControl(), {300, 40});
    EXPECT_EQ(peeks, (std::vector<bool>{true, false})) << "once at the press, once at the release";
    EXPECT_EQ(panel.resetButton()->toolTip().contains(QStringLiteral("Reset Hue")), true);

    // An empty compare callback means that no compare control is made, so callers must expect a
    // null pointer.
    const Panel withoutPeek(QStringLiteral("Adjust"), [] {}, {});
    EXPECT_EQ(withoutPeek.compareControl(), nullptr);
}

TEST(RevertButton, ReduceMotionLeavesTheSymbolStill)
{
    panels_testing::TestClock time;
    panels::RevertButton button;
    button.configure(QStringLiteral("Revert to Original"), QStringLiteral("arrow.counterclockwise"), {});
    controls::setReduceMotionSetting(true);
    button.turn();
    time.advance(1);
    EXPECT_EQ(button.turns(), 0);
    // The setting is made through a free function and not on the button, so it is put back for
    // whatever runs next.
    controls::setReduceMotionSetting(false);
    button.turn();
    time.advance(2);
    EXPECT_NEAR(button.turns(), 1, 1e-3);
    // The trash symbol tilts instead of spinning: half a turn gives -22 degrees, and a whole
    // number of turns brings it upright again.
    EXPECT_NEAR(panels::RevertButton::symbolAngle(QStringLiteral("trash"), 1.5), -22, 1e-9);
    EXPECT_NEAR(panels::RevertButton::symbolAngle(QStringLiteral("trash"), 2), 0, 1e-9);
}
