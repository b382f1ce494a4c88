/*
 * Drives the temperature row with pointer events to show that its value text has two behaviours.
 * With an as-shot Kelvin value in the model, a click opens a popover whose typed Kelvin is turned
 * into a temperature shift and stored as one undo step. Without that value, the same spot drags
 * like a slider.
 */
#include "ColumnHarness.h"
#include "PointerEvents.h"
#include "controls/FlatPopover.h"
#include "panels/SliderRow.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace panels_testing;

namespace {

panels::SliderValuePopover* openPopover()
{
    // The popover is looked up among the application's widgets, and hidden ones are passed over;
    // nullptr means that none is open.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* popover = qobject_cast<panels::SliderValuePopover*>(widget); popover && popover->isVisible())
            return popover;
    }
    return nullptr;
}

} // namespace

TEST(KelvinEntry, AClickOnTheValueTextOpensTypedEntryAndApplyingIsOneStep)
{
    ColumnHarness h;
    // In a window as wide as the editor's, so the popover opens beside the column.
    QWidget window;
    window.resize(720, h.inspector->height());
    h.inspector->setParent(&window);
    h.inspector->move(window.width() - h.inspector->width(), 0);
    // Shown after the reparenting, because setParent() hides a visible widget and showing the new
    // parent brings it back.
    window.show();
    h.model().status().setAsShotKelvin(5000);
    panels::SliderRow& temperature = *h.inspector->row("temperature");
    const QPointF valueText = temperature.valueTextRect().center();
    press(temperature, valueText);
    release(temperature, valueText);
    h.advance(0.5);
    EXPECT_TRUE(temperature.isShowingEntry());
    EXPECT_EQ(h.undoSteps(), 0u) << "a press on the value text is no gesture";
    panels::SliderValuePopover* popover = openPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->text(), QStringLiteral("5000"));
    popover->setText(QStringLiteral("6500"));
    h.advance(0.5);
    controls::testing::saveScreenshot(window, QStringLiteral("inspector-kelvin-entry"));
    popover->submit();
    h.advance(0.5);
    // The shift is the difference in mireds: 1,000,000 / 5000 - 1,000,000 / 6500 = 200 - 153.85 =
    // 46.15.
    EXPECT_NEAR(h.edit().temperature, 46.15, 0.01);
    EXPECT_EQ(h.undoSteps(), 1u);
    EXPECT_FALSE(temperature.isShowingEntry());
    EXPECT_EQ(temperature.display().label, QStringLiteral("6500 K"));
    // The window is declared after the harness and so is destroyed before it. Were the inspector
    // still its child, the window would delete it and the harness's unique_ptr would delete it
    // again.
    h.inspector->setParent(nullptr);
}

TEST(KelvinEntry, WithoutAnAsShotValueTheValueTextDrags)
{
    ColumnHarness h;
    panels::SliderRow& temperature = *h.inspector->row("temperature");
    const QPointF valueText = temperature.valueTextRect().center();
    press(temperature, valueText);
    moveTo(temperature, valueText - QPointF(30, 0));
    release(temperature, valueText - QPointF(30, 0));
    EXPECT_LT(h.edit().temperature, 0);
    EXPECT_FALSE(temperature.isShowingEntry());
}
