// What assistive technologies find on the quiet slider and the choice rows.
#include "controls/ChoiceRows.h"
#include "controls/QuietSlider.h"

#include "WidgetHarness.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace controls {
namespace {

using testing::VirtualTime;

const QString kIncrease = QAccessibleActionInterface::increaseAction();
const QString kDecrease = QAccessibleActionInterface::decreaseAction();
const QString kPress = QAccessibleActionInterface::pressAction();

// A slider from 0 to 200 that starts at 50, so a step of one percent is 2. The clock is declared
// before the slider, so it is in place when the slider is built and outlives it.
class SliderAccessibility : public ::testing::Test {
protected:
    SliderAccessibility()
    {
        slider.resize(122, 24);
        slider.setRange(0, 200);
        slider.setValue(50);
        slider.setAccessibleName(QStringLiteral("Zoom"));
        slider.show();
    }

    QAccessibleInterface& accessible() { return *QAccessible::queryAccessibleInterface(&slider); }

    VirtualTime time;
    QuietSlider slider;
};

TEST_F(SliderAccessibility, IsASliderWithItsValueRangeAndAStepOfOnePercent)
{
    QAccessibleInterface& a = accessible();
    EXPECT_EQ(a.role(), QAccessible::Slider);
    EXPECT_EQ(a.text(QAccessible::Name), QStringLiteral("Zoom"));
    EXPECT_EQ(a.text(QAccessible::Value), QStringLiteral("50"));
    QAccessibleValueInterface* value = a.valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), 50);
    EXPECT_DOUBLE_EQ(value->minimumValue().toDouble(), 0);
    EXPECT_DOUBLE_EQ(value->maximumValue().toDouble(), 200);
    EXPECT_DOUBLE_EQ(value->minimumStepSize().toDouble(), 2);
}

TEST_F(SliderAccessibility, IncreaseAndDecreaseStepAsTheArrowKeysAndFrameOneInteractionEach)
{
    QSignalSpy editing(&slider, &QuietSlider::editingChanged);
    QSignalSpy values(&slider, &QuietSlider::valueChanged);
    QAccessibleActionInterface* actions = accessible().actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(kIncrease));
    ASSERT_TRUE(actions->actionNames().contains(kDecrease));
    actions->doAction(kIncrease);
    EXPECT_DOUBLE_EQ(slider.value(), 52);
    actions->doAction(kDecrease);
    actions->doAction(kDecrease);
    EXPECT_DOUBLE_EQ(slider.value(), 48);
    // Three steps, each with one signal at its start and one at its end, make six.
    EXPECT_EQ(editing.size(), 6) << "begin and end around every step";
    slider.setValue(200);
    // Drops what setValue may have sent, so the count below covers the step alone.
    values.clear();
    actions->doAction(kIncrease);
    EXPECT_DOUBLE_EQ(slider.value(), 200);
    EXPECT_EQ(values.size(), 1) << "a step at the bound still sends the value";
}

// Values set through the accessibility interface are rounded to the nearest step and kept in
// range: 7.4 / 5 = 1.48 rounds to 1, giving 5, and 140 is held at 100. One such write is framed as
// an interaction of its own, hence the two editing signals.
TEST_F(SliderAccessibility, SettingTheValueSnapsToTheStepAndClamps)
{
    slider.setRange(0, 100);
    slider.setStep(5);
    QSignalSpy editing(&slider, &QuietSlider::editingChanged);
    accessible().valueInterface()->setCurrentValue(7.4);
    EXPECT_DOUBLE_EQ(slider.value(), 5);
    EXPECT_EQ(editing.size(), 2);
    accessible().valueInterface()->setCurrentValue(140.0);
    EXPECT_DOUBLE_EQ(slider.value(), 100);
}

TEST_F(SliderAccessibility, ADisabledSliderOffersNoStepsAndTakesNoValue)
{
    slider.setEnabled(false);
    QAccessibleInterface& a = accessible();
    EXPECT_TRUE(a.state().disabled);
    EXPECT_FALSE(a.actionInterface()->actionNames().contains(kIncrease));
    // The action is called although it is not listed, because a client can call it by name without
    // asking first. Both this and the direct write must leave the value at 50.
    a.actionInterface()->doAction(kIncrease);
    a.valueInterface()->setCurrentValue(120.0);
    EXPECT_DOUBLE_EQ(slider.value(), 50);
}

TEST(ChoiceRowAccessibility, ARowIsANamedButtonWhosePressChoosesItWithoutThePressLook)
{
    VirtualTime time;
    ChoiceGroup group;
    int chosen = 0;
    // Declared ahead of its construction because the callback uses the row. The callback captures
    // the variable by reference and runs only on a press, when the pointer is set.
    TickChoice* row = nullptr;
    row = new TickChoice(QStringLiteral("Date taken"), [&] {
        ++chosen;
        // The selection read further down is made here, by the callback.
        row->setSelected(true);
    });
    group.addRow(row);
    group.show();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(row);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Date taken"));
    EXPECT_TRUE(a->state().selectable);
    EXPECT_FALSE(a->state().selected);
    ASSERT_TRUE(a->actionInterface()->actionNames().contains(kPress));
    a->actionInterface()->doAction(kPress);
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(a->state().selected);
    // The action goes to the choice without passing through the pressed state, so the row neither
    // counts as pressed nor shrinks.
    EXPECT_FALSE(row->isPressed());
    EXPECT_DOUBLE_EQ(row->pressScale(), 1);
    a->actionInterface()->doAction(kPress);
    EXPECT_EQ(chosen, 2) << "pressing a chosen row acts again; the caller decides";
    // The interface obtained before the change must report the new title, so the name has to be
    // read from the row when asked rather than kept from creation.
    row->setTitle(QStringLiteral("Name"));
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Name"));
}

} // namespace
} // namespace controls
