// Sliders by keys in the real window: every step lands on the slider's grid (ten tenths of an EV
// store exactly 1, and ten back leave the photo unedited), Home and End reach the ends, Page Up
// and Page Down take ten steps, Delete resets as a double-click does and never asks to trash, and
// F2 opens the typed entry that a click on the value opens, whose Return and Escape give the
// keys back to the slider.
#include "EditorInWindow.h"
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "browser/ThumbnailSizeTool.h"
#include "canvas/CanvasView.h"
#include "controls/QuietSlider.h"
#include "controls/WidgetHarness.h"
#include "core/Sidecar.h"
#include "editor/EditorModel.h"
#include "editor/EditorStatus.h"
#include "editor_views/EditorScreen.h"
#include "library/LibraryStore.h"
#include "panels/AdjustmentColumn.h"
#include "panels/MaskAdjustPanel.h"
#include "panels/MaskPanel.h"
#include "panels/Panel.h"
#include "panels/SliderRow.h"
#include "panels/SliderValueEntry.h"
#include "platform/MainQueue.h"
#include "support/DrainUntil.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

using app_testing::EditorInWindow;
using app_testing::ShellWindow;

EditorInWindow rawInEditor()
{
    return EditorInWindow(std::vector<ShellWindow::MadeRaw>{
        {"daylight.dng", testing_support::DngSpec{.width = 600, .height = 400, .illuminantKelvin = 5000}}});
}

/// A key as the keyboard sends it: to the focus widget, else to `window`.
void type(QWidget& window, Qt::Key key)
{
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &window, key);
    platform::mainQueue().drain();
}

/// Tabs from where the keys are until `target` holds them; false when the walk comes round
/// without reaching it.
bool tabTo(QWidget& window, const QWidget& target)
{
    for (int step = 0; step < 150 && QApplication::focusWidget() != &target; ++step)
        type(window, Qt::Key_Tab);
    return QApplication::focusWidget() == &target;
}

/// Counts the questions to move photos to the Trash for as long as it lives.
struct TrashQuestions {
    explicit TrashQuestions(library::LibraryStore& library)
        : connection(QObject::connect(&library, &library::LibraryStore::trashConfirmationRequested,
                                      [this] { ++count; }))
    {
    }
    ~TrashQuestions() { QObject::disconnect(connection); }
    int count = 0;
    QMetaObject::Connection connection;
};

/// One slider of the table: how to reach its keys from the place it is in, what the program
/// stores for it, and the values its keys must give.
struct SliderCase {
    const char* name;
    std::function<QWidget&()> slider;
    std::function<double()> stored;
    double lower, upper;
    double oneStepUp;  ///< Home, then Right
    double pageUp;     ///< Home, then Page Up
    std::optional<double> neutral;
};

/// Walks the keys of `c`, which holds the keys: Home, End, Right, Page Up, Page Down, and Delete
/// from the upper end, which must leave what `doubleClick` (when given) leaves. `settle` lets a
/// glide end.
void walkKeys(QWidget& window, const SliderCase& c, const std::function<void()>& settle,
              const std::function<void()>& doubleClick = {})
{
    SCOPED_TRACE(c.name);
    QWidget& slider = c.slider();
    ASSERT_EQ(QApplication::focusWidget(), &slider);
    const auto press = [&](Qt::Key key) {
        type(window, key);
        settle();
        EXPECT_EQ(QApplication::focusWidget(), &slider) << "the slider keeps the keys";
    };
    press(Qt::Key_End);
    EXPECT_EQ(c.stored(), c.upper) << "End";
    press(Qt::Key_Home);
    EXPECT_EQ(c.stored(), c.lower) << "Home";
    press(Qt::Key_Right);
    EXPECT_EQ(c.stored(), c.oneStepUp) << "Right from the lower end";
    press(Qt::Key_Home);
    press(Qt::Key_PageUp);
    EXPECT_EQ(c.stored(), c.pageUp) << "Page Up from the lower end";
    press(Qt::Key_PageDown);
    EXPECT_EQ(c.stored(), c.lower) << "Page Down back";
    for (const Qt::Key reset : {Qt::Key_Delete, Qt::Key_Backspace}) {
        press(Qt::Key_End);
        press(reset);
        EXPECT_EQ(c.stored(), c.neutral.value_or(c.upper)) << "the reset key (none without a neutral value)";
    }
    if (!doubleClick)
        return;
    press(Qt::Key_End);
    doubleClick();
    settle();
    EXPECT_EQ(c.stored(), c.neutral.value_or(c.upper)) << "the double-click leaves what the reset key left";
}

/// A double-click on the knob of `row` (`c`'s slider), through the window.
std::function<void()> doubleClickKnob(EditorInWindow& e, const SliderCase& c)
{
    return [&e, &c] {
        auto& row = static_cast<panels::SliderRow&>(c.slider());
        // Scrolled into view, as a user would before pointing at it.
        for (QWidget* up = row.parentWidget(); up; up = up->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(up))
                scroll->ensureWidgetVisible(&row);
        platform::mainQueue().drain();
        const QPoint knob(static_cast<int>(row.knobCenterX()), row.height() - row.height() / 4);
        const QWidget* under = e.window().childAt(e.inWindow(row, knob));
        ASSERT_EQ(under, &row) << "the knob shows under the pointer, not " << (under ? under->metaObject()->className() : "nothing");
        e.click(row, knob);
        e.click(row, knob);
    };
}

TEST(SliderKeysShell, TenKeyStepsOfExposureStoreExactlyOneAndTenBackLeaveThePhotoUnedited)
{
    controls::testing::VirtualTime time;
    EditorInWindow e = rawInEditor();
    const fs::path photo = e.editor().photo()->url;
    const fs::path editFile = core::Sidecar().fileFor(photo);
    panels::SliderRow& exposure = *e.inspector().row("exposure");
    e.screen().canvasView().setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(tabTo(e.window(), exposure));

    for (int n = 0; n < 10; ++n)
        e.type(Qt::Key_Right);
    time.advance(1.0); // the autosave
    ASSERT_TRUE(testing_support::drainUntil([&] { return fs::exists(editFile); }));
    const auto stored = core::Sidecar().readEdit(photo);
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ((*stored)->recipe.exposure, 1.0) << "the edit file holds exactly 1";
    EXPECT_EQ(exposure.display().label, QStringLiteral("+1.00 EV"));

    for (int n = 0; n < 10; ++n)
        e.type(Qt::Key_Left);
    EXPECT_EQ(e.editor().adjust().value().exposure, 0.0);
    time.advance(1.0);
    ASSERT_TRUE(testing_support::drainUntil([&] { return !fs::exists(editFile); }))
        << "an edit back at neutral is no edit: its file goes";
    EXPECT_FALSE(e.w.shell().library().edits().contains(photo)) << "and the photo is out of Edited";
    EXPECT_FALSE(e.inspector().panel(QStringLiteral("Basic"))->isModified()) << "nothing shows as edited";
}

TEST(SliderKeysShell, InTheEditorEverySliderTakesTheSameKeysAndTheResetKeyIsTheDoubleClick)
{
    controls::testing::VirtualTime time;
    EditorInWindow e = rawInEditor();
    TrashQuestions trash(e.w.shell().library());
    const auto settle = [&] { time.advance(1.0); };
    const auto recipe = [&] { return e.editor().adjust().value(); };
    const auto mask = [&] { return recipe().masks.front(); };
    panels::Inspector& inspector = e.inspector();

    const SliderCase plain[] = {
        {"Exposure", [&]() -> QWidget& { return *inspector.row("exposure"); }, [&] { return recipe().exposure; },
         -4, 4, -3.9, -3.0, 0.0},
        {"Temperature", [&]() -> QWidget& { return *inspector.row("temperature"); },
         [&] { return recipe().temperature; }, -150, 150, -149, -140, 0.0},
    };
    for (const SliderCase& c : plain) {
        e.screen().canvasView().setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(tabTo(e.window(), c.slider())) << c.name;
        walkKeys(e.window(), c, settle, doubleClickKnob(e, c));
    }

    e.newMask(core::MaskComponent::Kind::radial);
    panels::MaskAdjustPanel& adjust = inspector.maskPanel().adjustPanel();
    const SliderCase masked[] = {
        {"Mask exposure", [&]() -> QWidget& { return *adjust.row("mask.exposure"); }, [&] { return mask().exposure; },
         -4, 4, -3.9, -3.0, 0.0},
        {"Mask amount", [&]() -> QWidget& { return *adjust.row("mask.amount"); }, [&] { return mask().amount; }, 0,
         100, 1, 10, 100.0},
    };
    for (const SliderCase& c : masked) {
        e.screen().canvasView().setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(tabTo(e.window(), c.slider())) << c.name;
        walkKeys(e.window(), c, settle);
    }
    EXPECT_EQ(trash.count, 0) << "Delete and Backspace on a slider never ask to trash the photo";
    EXPECT_TRUE(e.editor().status().masking()) << "nor leave mask mode";
}

TEST(SliderKeysShell, TheThumbnailSizeSliderReachesItsSmallestAndLargestByKeys)
{
    controls::testing::VirtualTime time;
    ShellWindow w;
    w.focusGrid();
    library::LibraryStore& library = w.shell().library();
    TrashQuestions trash(library);
    auto& size = w.shell().window().findChild<browser::ThumbnailSizeTool*>()->slider();
    ASSERT_TRUE(tabTo(w.shell().window(), size));
    // The photo symbols beside it take no focus: Home and End are their key route.
    const SliderCase c{"Thumbnail size", [&]() -> QWidget& { return size; }, [&] { return library.thumbSize(); },
                       120, 420, 123, 150, std::nullopt};
    walkKeys(w.shell().window(), c, [&] { time.advance(1.0); });
    EXPECT_EQ(trash.count, 0) << "Delete on the slider never asks to trash the selected photos";
    EXPECT_EQ(w.settings().number("thumbSize"), std::optional<double>(420.0));
}

TEST(SliderKeysShell, F2OpensTheTypedEntryAsAClickOnTheValueDoesAndItsKeysReturnToTheSlider)
{
    controls::testing::VirtualTime time;
    EditorInWindow e = rawInEditor();
    ASSERT_TRUE(testing_support::drainUntil([&] { return e.editor().status().asShotKelvin().has_value(); }));
    panels::SliderRow& temperature = *e.inspector().row("temperature");
    ASSERT_TRUE(testing_support::drainUntil([&] { return temperature.display().entry.has_value(); }));
    EXPECT_TRUE(temperature.accessibleDescription().contains(QStringLiteral("F2")));
    EXPECT_TRUE(temperature.toolTip().contains(QStringLiteral("F2")));

    /// Types `text` into the shown entry by keys and ends it with `end`; the keys must be in its field.
    const auto typeIntoEntry = [&](const QString& text, Qt::Key end) {
        time.advance(0.3);
        ASSERT_TRUE(testing_support::drainUntil([] { return app_testing::shownValueEntry() != nullptr; }));
        QLineEdit* field = app_testing::shownValueEntry()->findChild<QLineEdit*>();
        ASSERT_TRUE(testing_support::drainUntil([&] { return QApplication::focusWidget() == field; }, 5))
            << "the entry takes the keys";
        e.type(Qt::Key_End);
        for (int n = 0; n < 12; ++n)
            e.type(Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        e.type(end);
        time.advance(0.3); // the popover fades out
        ASSERT_TRUE(testing_support::drainUntil([] { return app_testing::shownValueEntry() == nullptr; }));
        EXPECT_EQ(QApplication::focusWidget(), &temperature) << "the keys are back on the slider";
    };

    e.screen().canvasView().setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(tabTo(e.window(), temperature));
    e.type(Qt::Key_F2);
    typeIntoEntry(QStringLiteral("6500"), Qt::Key_Return);
    const double byKeys = e.editor().adjust().value().temperature;
    EXPECT_EQ(temperature.display().label, QStringLiteral("6500 K"));

    e.type(Qt::Key_F2);
    typeIntoEntry(QStringLiteral("9000"), Qt::Key_Escape);
    EXPECT_EQ(e.editor().adjust().value().temperature, byKeys) << "Escape applies nothing";

    e.type(Qt::Key_Delete);
    ASSERT_NE(e.editor().adjust().value().temperature, byKeys);
    // The click's route, typed into the field as the other typed-value tests do.
    e.click(temperature, temperature.valueTextRect().center().toPoint());
    time.advance(0.3);
    ASSERT_TRUE(testing_support::drainUntil([] { return app_testing::shownValueEntry() != nullptr; }));
    QLineEdit* field = app_testing::shownValueEntry()->findChild<QLineEdit*>();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("6500"));
    QTest::keyClick(field, Qt::Key_Return);
    platform::mainQueue().drain();
    time.advance(0.3);
    ASSERT_TRUE(testing_support::drainUntil([] { return app_testing::shownValueEntry() == nullptr; }));
    EXPECT_EQ(e.editor().adjust().value().temperature, byKeys) << "typed after a click, the same value";

    panels::SliderRow& exposure = *e.inspector().row("exposure");
    exposure.setFocus(Qt::OtherFocusReason);
    e.type(Qt::Key_F2);
    time.advance(0.3);
    EXPECT_EQ(app_testing::shownValueEntry(), nullptr) << "nothing on a row without typed entry";
    EXPECT_EQ(QApplication::focusWidget(), &exposure);
}

} // namespace
