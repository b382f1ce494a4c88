// Typed values in the real window: the temperature row's Kelvin entry reads what is typed the
// same way in every desktop language (a comma is the decimal point, a full stop never groups),
// and a value that takes no typing does not look like a field when pointed at or pressed.
#include "EditorInWindow.h"
#include "canvas/CanvasView.h"
#include "controls/WidgetHarness.h"
#include "editor_views/EditorScreen.h"
#include "editor/EditorModel.h"
#include "editor/EditorStatus.h"
#include "panels/AdjustmentColumn.h"
#include "panels/SliderRow.h"
#include "panels/SliderValueEntry.h"
#include "platform/MainQueue.h"
#include "support/DesktopLanguage.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

using app_testing::EditorInWindow;
using app_testing::ShellWindow;

EditorInWindow rawInEditor()
{
    return EditorInWindow(std::vector<ShellWindow::MadeRaw>{
        {"daylight.dng", testing_support::DngSpec{.width = 600, .height = 400, .illuminantKelvin = 5000}}});
}

/// Clicks the row's value text, types `text` into the entry that opens and presses Return.
void typeKelvin(EditorInWindow& e, controls::testing::VirtualTime& time, panels::SliderRow& row, const QString& text)
{
    const QPoint valueText = row.valueTextRect().center().toPoint();
    e.click(row, valueText);
    time.advance(0.3);
    ASSERT_TRUE(testing_support::drainUntil([] { return app_testing::shownValueEntry() != nullptr; }));
    panels::SliderValuePopover* entry = app_testing::shownValueEntry();
    QLineEdit* field = entry->findChild<QLineEdit*>();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    platform::mainQueue().drain();
    time.advance(0.3); // the popover fades out
    ASSERT_TRUE(testing_support::drainUntil([] { return app_testing::shownValueEntry() == nullptr; })) << text.toStdString();
}

/// The colour inside the value text's pill, left of the text (which the pill pads by 5 pt).
QRgb pillColour(panels::SliderRow& row)
{
    const QRectF pill = row.valueTextRect();
    const QImage shot = row.grab().toImage();
    return shot.pixel(QPointF(pill.left() + 2, pill.center().y()).toPoint());
}

TEST(TypedValuesShell, KelvinIsReadTheSameInTheCLocaleAndOnAGermanDesktop)
{
    controls::testing::VirtualTime time;
    EditorInWindow e = rawInEditor();
    ASSERT_TRUE(testing_support::drainUntil([&] { return e.editor().status().asShotKelvin().has_value(); }));
    panels::SliderRow& temperature = *e.inspector().row("temperature");
    ASSERT_TRUE(testing_support::drainUntil([&] { return temperature.display().entry.has_value(); }));
    const double lowest = temperature.display().entry->range.lower;
    const QString lowestText = QString::number(std::lround(lowest)) + QStringLiteral(" K");

    struct Case {
        const char* typed;
        QString shown;
    };
    const Case cases[] = {
        {"6500", QStringLiteral("6500 K")},
        {"6,500", lowestText}, // 6.5 K, held at the lowest the slider reaches
        {"7200 k", QStringLiteral("7200 K")},
        {"4.000", lowestText}, // 4 K, never four thousand
        {"5 500,4", QStringLiteral("5500 K")},
    };
    for (const bool german : {false, true}) {
        std::optional<testing_support::DesktopLanguage> desktop;
        if (german)
            desktop.emplace(QLocale::German, QLocale::Germany, "de_DE.UTF-8");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (german ? " (German)" : " (C)"));
            typeKelvin(e, time, temperature, QString::fromUtf8(c.typed));
            EXPECT_EQ(temperature.display().label, c.shown);
        }
    }
}

TEST(TypedValuesShell, OnlyTheRowThatTakesTypingLooksLikeAFieldUnderThePointer)
{
    controls::testing::VirtualTime time;
    EditorInWindow e = rawInEditor();
    ASSERT_TRUE(testing_support::drainUntil([&] { return e.editor().status().asShotKelvin().has_value(); }));
    panels::SliderRow& temperature = *e.inspector().row("temperature");
    panels::SliderRow& exposure = *e.inspector().row("exposure");
    ASSERT_TRUE(testing_support::drainUntil([&] { return temperature.display().entry.has_value(); }));
    ASSERT_FALSE(exposure.display().entry.has_value());
    time.advance(1.0); // the columns settle

    const QPoint aside = e.inWindow(e.screen().canvasView(), e.screen().canvasView().rect().center());
    QTest::mouseMove(e.window().windowHandle(), aside);
    platform::mainQueue().drain();
    const QRgb exposureAtRest = pillColour(exposure);
    const QRgb temperatureAtRest = pillColour(temperature);

    const QPoint exposureValue = exposure.valueTextRect().center().toPoint();
    e.hover(exposure, exposureValue);
    EXPECT_EQ(pillColour(exposure), exposureAtRest) << "pointing at \"0.00 EV\" shows no field";
    e.press(exposure, exposureValue);
    ASSERT_TRUE(exposure.press().has_value()) << "the press drags the row";
    EXPECT_EQ(pillColour(exposure), exposureAtRest) << "pressing it shows no field either";
    controls::testing::saveScreenshot(e.window(), QStringLiteral("app-exposure-value-pressed"));
    e.release(exposure, exposureValue);

    e.hover(temperature, temperature.valueTextRect().center().toPoint());
    EXPECT_NE(pillColour(temperature), temperatureAtRest) << "the Kelvin value is a button and looks like one";
}

} // namespace
