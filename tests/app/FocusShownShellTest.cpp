// Wherever Tab and Shift+Tab take the keys in the real window, the window shows it: in the grid
// with its toolbar and sidebar, in the editor with its inspector (a JPEG and a RAW), in a mask's
// panel and in crop mode, in both appearances. At every stop the window differs from the same
// window with no focus at all, the stop lies in view, Space (Return, in the dark) does what a
// click there does, and a last key reaches what the ring showed.
#include "EditorInWindow.h"
#include "ExportViewsFixture.h"
#include "KeyClicks.h"
#include "OverlayPlaces.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/RootView.h"
#include "browser/PhotoGridView.h"
#include "canvas/CanvasView.h"
#include "controls/FocusRing.h"
#include "controls/StatusViews.h"
#include "controls/WidgetHarness.h"
#include "editor/EditorModel.h"
#include "editor_views/CropBar.h"
#include "editor_views/EditorScreen.h"
#include "export/Exporter.h"
#include "export_views/BoltExportButton.h"
#include "export_views/ExportOverlay.h"
#include "export_views/ExportSheet.h"
#include "export_views/ExportStatus.h"
#include "panels/SliderRow.h"
#include "platform/MainQueue.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace focus_shown_test {

using overlay_testing::describe;
using overlay_testing::isInside;
using overlay_testing::outOfSight;

/// Pixels that timing draws, not the focus: a spinner turns with the clock, and a text field's
/// caret blinks on a timer of its own, so either may differ between two pictures of one state.
QRegion timingDrawn(QWidget& window, QWidget& focus)
{
    QRegion region;
    for (auto* spinner : window.findChildren<controls::FlatSpinner*>()) {
        if (spinner->isVisible())
            region += QRect(spinner->mapTo(&window, QPoint()), spinner->size());
    }
    if (focus.testAttribute(Qt::WA_InputMethodEnabled)) {
        const QRect caret = focus.inputMethodQuery(Qt::ImCursorRectangle).toRect();
        if (caret.isValid())
            region += QRect(focus.mapTo(&window, caret.topLeft()), caret.size()).adjusted(-2, -2, 2, 2);
    }
    return region;
}

/// How many pixels differ between two pictures of the same part of a window, outside `ignored`
/// (in the window's coordinates; the pictures' top left lies at `origin` in the window).
int differingPixels(const QImage& a, const QImage& b, const QRegion& ignored, QPoint origin)
{
    if (a.size() != b.size() || a.format() != b.format())
        return a.width() * a.height();
    const double ratio = a.devicePixelRatio();
    const auto rowBytes = static_cast<std::size_t>(a.width()) * static_cast<std::size_t>(a.depth()) / 8;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        // Rows that are byte for byte the same hold no differing pixel: only the others are read
        // pixel by pixel.
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), rowBytes) == 0)
            continue;
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)
                && !ignored.contains(origin + QPoint(int(x / ratio), int(y / ratio))))
                ++count;
        }
    }
    return count;
}

/// How many pixels of `area` (in `window`'s coordinates) differ, outside `ignored`, between the
/// window with the keys on `focus` and the same window with the keys nowhere; the keys go back
/// to `focus`.
int pixelsTheFocusChanges(QWidget& window, QWidget& focus, const QRect& area, const QRegion& ignored)
{
    const QImage focused = window.grab(area).toImage();
    focus.clearFocus();
    const QImage bare = window.grab(area).toImage();
    focus.setFocus(Qt::TabFocusReason);
    return differingPixels(focused, bare, ignored, area.topLeft());
}

/// Empty when the window shows that `focus` holds the keys: it lies in view, and the window
/// with it differs from the same window with the keys nowhere by more than a stray pixel.
std::string focusNotShown(QWidget& window, QWidget& focus)
{
    if (std::string hidden = outOfSight(window, focus); !hidden.empty())
        return hidden;
    const QRegion ignored = timingDrawn(window, focus);
    // A ring two points wide around even the smallest control covers far more than this.
    constexpr int kStrayPixels = 8;
    // Where the ring is drawn, on the control itself, the pictures are small; more than a stray
    // pixel changed there is more than a stray pixel changed in the window. Only a stop that
    // shows nothing there is looked at in the whole window.
    const QRect around = QRect(focus.mapTo(&window, QPoint()), focus.size()).adjusted(-4, -4, 4, 4) & window.rect();
    if (pixelsTheFocusChanges(window, focus, around, ignored) > kStrayPixels)
        return {};
    const int changed = pixelsTheFocusChanges(window, focus, window.rect(), ignored);
    if (changed <= kStrayPixels)
        return "the window looks the same with and without the keys on it (" + std::to_string(changed) + " pixels)";
    return {};
}

/// The program in one place, its window active, on virtual time.
struct Walk {
    controls::testing::VirtualTime time;
    std::unique_ptr<app_testing::ShellWindow> grid;
    std::unique_ptr<app_testing::EditorInWindow> editor;

    app_testing::ShellWindow& shell() { return editor ? editor->w : *grid; }
    QWidget& window() { return shell().shell().window(); }
    void settle()
    {
        platform::mainQueue().drain();
        time.advance(0.4);
        QCoreApplication::processEvents();
        platform::mainQueue().drain();
    }
    void type(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &window(), Qt::Key(key), modifiers);
        settle();
    }
};

/// A place the keys are walked through, and how the program gets there.
struct Screen {
    const char* name;
    std::function<void(Walk&)> open;
    /// A part of the window whose controls the walk must pass through; none when null.
    std::function<QWidget*(Walk&)> passesThrough = [](Walk&) -> QWidget* { return nullptr; };
    /// Whether the program still shows this place.
    std::function<bool(Walk&)> shows = [](Walk&) { return true; };
    /// Shows it again in the same window, once a click has left it; null where no click leaves.
    std::function<void(Walk&)> reopen = {};
};

void openGrid(Walk& walk, std::vector<std::string> samples)
{
    walk.grid = std::make_unique<app_testing::ShellWindow>(samples);
    walk.grid->focusGrid();
    ASSERT_TRUE(walk.grid->waitForGridPictures());
    browser::PhotoGridView& grid = walk.grid->gridView();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.viewportFrame(0).center().toPoint());
    walk.settle();
}

void openEditor(Walk& walk)
{
    walk.editor = std::make_unique<app_testing::EditorInWindow>();
    ASSERT_TRUE(walk.editor->w.waitForEditorPhoto(walk.time));
    walk.settle();
}

/// An export into a folder that cannot be made (under a file) fails, and a pill with a failure
/// stays until it is closed, however long the walk.
void exportIntoNowhere(Walk& w)
{
    w.grid->shell().window().commands().action(QStringLiteral("Export…"))->trigger();
    export_views::ExportOverlay& overlay = *w.grid->root().exportOverlay();
    ASSERT_TRUE(testing_support::drainUntil([&] { return overlay.sheet() != nullptr; }));
    w.settle();
    app_testing::ExportViewsFixture::chooseFolder(*overlay.sheet(), w.grid->photos() / "pentax_ist_d.jpg" / "Exports");
    QTest::mouseClick(&overlay.sheet()->exportButton(), Qt::LeftButton);
    ASSERT_TRUE(testing_support::drainUntil([&] {
        w.time.advance(0.05);
        return !w.grid->shell().exporter().running() && overlay.sheet() == nullptr;
    }));
    w.settle();
    ASSERT_EQ(w.grid->root().exportStatus()->shown(), export_views::ExportStatus::Shown::result);
    w.grid->gridView().setFocus(Qt::OtherFocusReason);
}

/// The grid with the export's result pill up.
void openGridWithThePill(Walk& w)
{
    openGrid(w, {"pentax_ist_d.jpg", "sony_dsc_h9.jpg"});
    exportIntoNowhere(w);
}

testing_support::DngSpec smallRaw()
{
    return testing_support::DngSpec{.width = 600, .height = 400, .illuminantKelvin = 5500};
}

bool showsTheGrid(Walk& w) { return w.shell().showsGrid(); }

/// The editor shows, in crop mode or mask mode as asked.
std::function<bool(Walk&)> showsTheEditor(bool cropping, bool masking)
{
    return [cropping, masking](Walk& w) {
        if (!w.editor || w.shell().showsGrid())
            return false;
        const editor::EditorStatus& status = w.editor->editor().status();
        return status.cropping() == cropping && status.masking() == masking;
    };
}

const std::vector<Screen>& screens()
{
    const auto noPart = [](Walk&) -> QWidget* { return nullptr; };
    static const std::vector<Screen> all{
        {"the grid with its toolbar and sidebar", [](Walk& w) { openGrid(w, {"pentax_ist_d.jpg", "sony_dsc_h9.jpg"}); },
         noPart, showsTheGrid},
        {"the grid with the export's result pill", openGridWithThePill,
         [](Walk& w) -> QWidget* { return w.grid->root().exportStatus(); },
         [](Walk& w) {
             return showsTheGrid(w)
                    && w.grid->root().exportStatus()->shown() == export_views::ExportStatus::Shown::result;
         },
         exportIntoNowhere},
        {"the editor with its inspector, a JPEG", openEditor, noPart, showsTheEditor(false, false)},
        {"the editor with its inspector, a RAW",
         [](Walk& w) {
             w.editor = std::make_unique<app_testing::EditorInWindow>(
                 std::vector<app_testing::ShellWindow::MadeRaw>{{"made.dng", smallRaw()}, {"other.dng", smallRaw()}});
             ASSERT_TRUE(w.editor->w.waitForEditorPhoto(w.time));
             w.settle();
         },
         noPart, showsTheEditor(false, false)},
        {"a mask's panel",
         [](Walk& w) {
             openEditor(w);
             w.editor->newMask(core::MaskComponent::Kind::radial);
             w.settle();
         },
         noPart, showsTheEditor(false, true)},
        {"crop mode",
         [](Walk& w) {
             openEditor(w);
             w.editor->screen().canvasView().setFocus(Qt::OtherFocusReason);
             w.type(Qt::Key_C);
             ASSERT_TRUE(w.editor->editor().status().cropping());
         },
         [](Walk& w) -> QWidget* { return &w.editor->screen().cropBar(); }, showsTheEditor(true, false),
         // Cancel and Done end crop mode.
         [](Walk& w) {
             w.editor->editor().beginCropping();
             w.settle();
         }},
    };
    return all;
}

/// At a stop the keys click, `key` does there what a click does. Returns the stop the walk goes
/// on from: another at the same place when the click built that part of the window anew; null
/// when there is none.
QWidget* checkKeyClick(Walk& w, const Screen& screen, QWidget& stop, int key)
{
    if (!key_clicks::keysClick(stop))
        return &stop;
    QPointer<QWidget> at(&stop);
    key_clicks::WalkPlace place{w.shell(), [&w] { w.settle(); }, [&] { return screen.shows(w); }, {}, &w.time};
    if (screen.reopen) {
        place.reopen = [&]() -> QWidget* {
            screen.reopen(w);
            return at;
        };
    }
    EXPECT_EQ(key_clicks::keyActsAsAClick(place, at, key), "") << describe(&stop);
    return at;
}

/// Tab (or Shift+Tab) round the whole cycle, checking every stop; returns the stops in order.
std::vector<QWidget*> walkRound(Walk& w, bool backwards)
{
    std::vector<QWidget*> stops;
    std::set<QWidget*> seen;
    std::string path;
    for (int step = 0; step < 200; ++step) {
        w.type(backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget* focus = QApplication::focusWidget();
        if (!focus) {
            ADD_FAILURE() << "after " << path << "the keys are nowhere";
            break;
        }
        if (!seen.insert(focus).second)
            break;
        stops.push_back(focus);
        path += describe(focus) + " → ";
        SCOPED_TRACE("stop " + std::to_string(stops.size()) + ": " + path);
        EXPECT_EQ(focus->window(), &w.window()) << "Tab leaves the window for " << describe(focus);
        // The grid, which draws no ring, shows the keys by its selection's colour (or, with none,
        // its current photo's ring).
        EXPECT_EQ(focusNotShown(w.window(), *focus), "") << describe(focus);
        // Rings keep clear of text.
        if (controls::showsFocusRing(*focus))
            EXPECT_EQ(controls::testing::ringCrossesText(*focus), "") << describe(focus);
    }
    return stops;
}

/// Tab round the `stops` stops once more, and at each that the keys click, `key` does what a
/// click there does. A click may build a part of the window anew (a mask's row after its
/// removal is undone): the walk then goes on from the stop at the same place.
void clickRound(Walk& w, const Screen& screen, std::size_t stops, int key)
{
    std::string path;
    for (std::size_t stop = 0; stop < stops; ++stop) {
        w.type(Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "after " << path << "the keys are nowhere";
        path += describe(focus) + " → ";
        SCOPED_TRACE("stop " + std::to_string(stop + 1) + ": " + path);
        ASSERT_NE(checkKeyClick(w, screen, *focus, key), nullptr) << "the walk lost its stop";
    }
}

/// The last key: the grid's Right moves its selection; on the editor's first slider row, an arrow
/// edits what that row shows.
void lastKeyReachesItsTarget(Walk& w)
{
    if (!w.editor) {
        for (int step = 0; step < 200 && QApplication::focusWidget() != &w.grid->gridView(); ++step)
            w.type(Qt::Key_Tab);
        const auto before = app_testing::drawnSelected(w.grid->gridView());
        w.type(Qt::Key_Right);
        EXPECT_NE(app_testing::drawnSelected(w.grid->gridView()), before) << "Right moves the grid's selection";
        return;
    }
    const auto onARow = [] { return qobject_cast<panels::SliderRow*>(QApplication::focusWidget()); };
    for (int step = 0; step < 200 && !onARow(); ++step)
        w.type(Qt::Key_Tab);
    auto* slider = onARow();
    if (!slider)
        return; // crop mode keeps the inspector's rows from the keys
    // Towards whichever end the value is not at.
    const auto range = slider->accessibleRange();
    ASSERT_TRUE(range.has_value());
    const int key = range->value < range->maximum ? Qt::Key_Right : Qt::Key_Left;
    const core::Adjustments before = w.editor->editor().adjust().value();
    w.type(key);
    EXPECT_NE(w.editor->editor().adjust().value(), before)
        << QKeySequence(key).toString().toStdString() << " on " << slider->spec().title << " edits the photo";
}

TEST(FocusShownShell, EveryStopOfTabAndShiftTabShowsWhereTheKeysAreInEveryScreenAndAppearance)
{
    for (const Screen& screen : screens()) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(screen.name) + (dark ? ", dark" : ", light"));
            Walk w;
            screen.open(w);
            if (testing::Test::HasFatalFailure())
                return;
            w.shell().useAppearance(dark);
            w.settle();
            const std::vector<QWidget*> forwards = walkRound(w, false);
            const std::vector<QWidget*> backwards = walkRound(w, true);
            EXPECT_GT(forwards.size(), 1u) << "Tab finds the window's controls";
            EXPECT_EQ(std::set<QWidget*>(forwards.begin(), forwards.end()),
                      std::set<QWidget*>(backwards.begin(), backwards.end()))
                << "Shift+Tab goes round the same stops";
            if (QWidget* part = screen.passesThrough(w)) {
                EXPECT_TRUE(std::ranges::any_of(forwards, [part](QWidget* stop) { return isInside(part, stop); }))
                    << "Tab reaches " << describe(part);
            }
            // One key an appearance: Space in the light, Return in the dark.
            clickRound(w, screen, forwards.size(), dark ? Qt::Key_Return : Qt::Key_Space);
            lastKeyReachesItsTarget(w);
            w.shell().useAppearance(false);
        }
    }
}

} // namespace focus_shown_test
