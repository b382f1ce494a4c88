// What assistive technologies find on the inspector's slider rows and the mask panel's tiles.
#include "TestClock.h"
#include "panels/Kelvin.h"
#include "panels/SliderRow.h"
#include "panels/TileStyle.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace panels_testing;
using panels::SliderRow;

namespace {

/// A row whose owner stores each value and shows it again, as the inspector does.
struct RecordingRow {
    // The callbacks capture this, so the object must stay where it was built. The id must be one
    // that find knows, as its result is dereferenced directly.
    RecordingRow(const char* id, double start)
    {
        SliderRow::Actions actions;
        actions.begin = [this] { calls.push_back("begin"); };
        actions.set = [this](double v) {
            calls.push_back("set");
            // Feeds the value back into the row, so that what the row shows, and its accessible
            // value, follow the change.
            show(v);
        };
        actions.end = [this] { calls.push_back("end"); };
        row = std::make_unique<SliderRow>(*core::AdjustmentSpec::find(id), std::move(actions));
        row->resize(216, static_cast<int>(SliderRow::kHeightPoints));
        show(start);
        row->show();
    }

    // Reads withEntry at the moment of the call, so a test that changes the flag must call show
    // again. It does not touch calls, which keeps the setup out of the recorded gestures.
    void show(double v)
    {
        value = v;
        SliderRow::Display display{.value = v, .label = panels::valueText(row->spec().format, v, {})};
        if (withEntry)
            display.entry = panels::SliderValueEntry{5000, {2000, 50000}, QStringLiteral("K"), [](double) {}};
        row->setDisplay(display);
    }

    QAccessibleInterface& accessible() { return *QAccessible::queryAccessibleInterface(row.get()); }

    // Declared before the row and therefore destroyed after it, so the clock exists for as long as
    // the row does.
    TestClock time;
    bool withEntry = false;
    std::unique_ptr<SliderRow> row;
    double value = 0;
    std::vector<std::string> calls;
};

} // namespace

TEST(PanelsAccessibility, ASliderRowIsOneSliderNamedByItsTitleReadingItsLabel)
{
    RecordingRow o("exposure", 1.25);
    QAccessibleInterface& a = o.accessible();
    EXPECT_EQ(a.role(), QAccessible::Slider);
    EXPECT_EQ(a.text(QAccessible::Name), QStringLiteral("Exposure"));
    // Compared with the row's own label, so assistive technologies read the same formatted text
    // that is displayed.
    EXPECT_EQ(a.text(QAccessible::Value), o.row->display().label);
    ASSERT_NE(a.valueInterface(), nullptr);
    EXPECT_DOUBLE_EQ(a.valueInterface()->currentValue().toDouble(), 1.25);
    EXPECT_DOUBLE_EQ(a.valueInterface()->minimumValue().toDouble(), o.row->spec().range.lower);
    EXPECT_DOUBLE_EQ(a.valueInterface()->maximumValue().toDouble(), o.row->spec().range.upper);
    EXPECT_DOUBLE_EQ(a.valueInterface()->minimumStepSize().toDouble(), 0.1);
    EXPECT_EQ(a.childCount(), 0) << "the value button is exposed only with an entry";
}

TEST(PanelsAccessibility, IncreaseAndDecreaseStepATenthOfAStopOnExposureElseOneAndStayInRange)
{
    struct Case {
        const char* id;
        double from;
        bool increase;
        double to;
    };
    // Steps are limited to the range: 3.95 + 0.1 would be 4.05 and becomes 4, and 149.5 + 1
    // becomes 150. Contrast at -100 cannot go lower, yet still goes through begin, set and end.
    const Case cases[] = {
        {"exposure", 3.95, true, 4},   {"exposure", 1, false, 0.9},     {"contrast", 10, true, 11},
        {"contrast", -100, false, -100}, {"shadows", 149.5, true, 150}, {"shadows", 0, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.from));
        RecordingRow o(c.id, c.from);
        QAccessibleActionInterface* actions = o.accessible().actionInterface();
        ASSERT_NE(actions, nullptr);
        const QString name =
            c.increase ? QAccessibleActionInterface::increaseAction() : QAccessibleActionInterface::decreaseAction();
        ASSERT_TRUE(actions->actionNames().contains(name));
        actions->doAction(name);
        // Compared with a tolerance, because steps of 0.1 are not exact in binary floating point.
        EXPECT_NEAR(o.value, c.to, 1e-12);
        EXPECT_EQ(o.calls, (std::vector<std::string>{"begin", "set", "end"})) << "one gesture, one undo step";
        EXPECT_NEAR(o.accessible().valueInterface()->currentValue().toDouble(), c.to, 1e-12);
    }
}

TEST(PanelsAccessibility, SettingTheValueIsOneClampedGestureAndAZeroStepOnlyEnds)
{
    RecordingRow o("contrast", 0);
    o.accessible().valueInterface()->setCurrentValue(250.0);
    EXPECT_DOUBLE_EQ(o.value, 100);
    EXPECT_EQ(o.calls, (std::vector<std::string>{"begin", "set", "end"}));
    o.calls.clear();
    // A zero step neither begins a gesture nor sets a value; it just closes one.
    o.row->stepBy(0);
    EXPECT_EQ(o.calls, (std::vector<std::string>{"end"}));
}

TEST(PanelsAccessibility, WithAnEntryTheValueButtonIsAChildWhosePressOpensTypedEntry)
{
    RecordingRow o("temperature", 0);
    o.withEntry = true;
    // The row was built without an entry, so it has to be shown again before the button appears as
    // a child.
    o.show(0);
    QAccessibleInterface& a = o.accessible();
    ASSERT_EQ(a.childCount(), 1);
    QAccessibleInterface* button = a.child(0);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(a.indexOfChild(button), 0);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Enter temperature in Kelvin"));
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(o.row->isShowingEntry());
    EXPECT_TRUE(o.calls.empty()) << "opening the entry changes nothing";
    // Closes the entry again before the row is destroyed.
    o.row->setShowingEntry(false);
}

TEST(PanelsAccessibility, ATilesPressActionClicksAtOnceAndSelectionIsItsState)
{
    TestClock time;
    panels::Tile tile({panels::TileLabel::Layout::compact, QStringLiteral("plus"), QStringLiteral("Brush")});
    tile.show();
    QSignalSpy clicks(&tile, &QAbstractButton::clicked);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&tile);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Brush"));
    EXPECT_FALSE(a->state().selected);
    // The clock is not advanced after this, so a click that waited for a timer would leave the
    // count at zero.
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks.size(), 1) << "no held-down moment on a timer first";
    EXPECT_FALSE(tile.isDown());
    tile.setSelected(true);
    EXPECT_TRUE(a->state().selected);
    tile.setEnabled(false);
    // A disabled tile stops offering the press action at all, instead of offering one that does
    // nothing.
    EXPECT_FALSE(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
}
