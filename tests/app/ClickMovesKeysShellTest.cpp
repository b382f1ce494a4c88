// After a click the keys are where the user clicked, in the real window: on every screen with Tab
// stops (the grid with its toolbar, the editor with its inspector, a mask's panel, the export
// sheet, the settings window), Tab first puts them on one stop; a click on a control that takes
// the keys by Tab then holds them (ringed, the next key reaches it, and Tab goes on from it), and
// a click on anything else (a button that takes no keys, a label, empty background) sends them to
// the home of where it lies: the grid, the editor's canvas, the sheet's own key catcher, or the
// settings window itself. A click in the settings window never moves the main window's keys.
#include "EditorInWindow.h"
#include "OverlayPlaces.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "app/SettingsWindow.h"
#include "browser/GridTools.h"
#include "browser/PhotoGridView.h"
#include "browser/ThumbnailSizeTool.h"
#include "canvas/CanvasView.h"
#include "controls/FlatSegmented.h"
#include "controls/FocusRing.h"
#include "controls/NeutralToggles.h"
#include "controls/Points.h"
#include "controls/QuietSlider.h"
#include "controls/StatusViews.h"
#include "controls/TouchButton.h"
#include "controls/WidgetHarness.h"
#include "editor/EditorModel.h"
#include "editor/EditorStatus.h"
#include "editor/ViewportModel.h"
#include "editor_views/EditorScreen.h"
#include "editor_views/EditorTools.h"
#include "editor_views/FavoriteButton.h"
#include "editor_views/ZoomControl.h"
#include "export_views/ExportOverlay.h"
#include "export_views/ExportSheet.h"
#include "library/LibraryStore.h"
#include "panels/AdjustmentColumn.h"
#include "panels/MaskDetail.h"
#include "panels/MaskPanel.h"
#include "panels/ModeBadge.h"
#include "panels/RevertButton.h"
#include "panels/ShapeRow.h"
#include "panels/SliderRow.h"
#include "panels/TileStyle.h"
#include "platform/MainQueue.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QToolBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace click_moves_keys_test {

using overlay_testing::describe;
using overlay_testing::isInside;

/// A key as the keyboard sends it: to the focus widget, else to the active window.
void type(QWidget& window, int key, Qt::KeyboardModifiers modifiers = {})
{
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &window, Qt::Key(key), modifiers);
    platform::mainQueue().drain();
    QCoreApplication::processEvents();
}

/// A click at `at` in `target`, through its window as a mouse's comes: whatever is drawn there
/// gets the press.
void clickThroughWindow(QWidget& target, QPoint at)
{
    QWidget& window = *target.window();
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, target.mapTo(&window, at));
    platform::mainQueue().drain();
    QCoreApplication::processEvents();
}

/// `widget`, scrolled into view in every scroll area around it, as a user scrolls to reach it.
QWidget* scrolledTo(QWidget* widget)
{
    for (QWidget* around = widget ? widget->parentWidget() : nullptr; around; around = around->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(around))
            area->ensureWidgetVisible(widget);
    }
    QCoreApplication::processEvents();
    return widget;
}

/// Tab until `reached` holds for the focus widget; false when a whole round never reaches one.
bool tabUntil(QWidget& window, const std::function<bool(QWidget*)>& reached)
{
    for (int step = 0; step < 200; ++step) {
        if (reached(QApplication::focusWidget()))
            return true;
        type(window, Qt::Key_Tab);
    }
    return false;
}

/// Whether `widget` or a widget around it inside `area` takes the keys by Tab or a click.
bool liesInAControl(const QWidget* widget, const QWidget& area)
{
    for (; widget && widget != &area; widget = widget->parentWidget()) {
        if (widget->focusPolicy() != Qt::NoFocus && !qobject_cast<const QScrollArea*>(widget))
            return true;
    }
    return false;
}

/// A point of `area` (in its coordinates) where nothing that takes the keys is drawn: a label or
/// empty background. Found by looking across the area from its middle.
QPoint backgroundOf(QWidget& area)
{
    const QRect inner = area.rect().adjusted(4, 4, -4, -4);
    for (int y = inner.center().y(); y < inner.bottom(); y += 6) {
        for (int x = inner.left(); x < inner.right(); x += 6) {
            const QPoint at(x, y);
            QWidget* drawn = area.window()->childAt(area.mapTo(area.window(), at));
            if (drawn && isInside(&area, drawn) && !liesInAControl(drawn, area))
                return at;
        }
    }
    ADD_FAILURE() << describe(&area) << " shows no background";
    return area.rect().center();
}

/// Where the keys should be after a click.
enum class Keys {
    onTheClicked, ///< on the control clicked, ringed, and Tab goes on from it
    atHome,       ///< at `home`, the place's home for the keys
    inTheWindow,  ///< on no control: the window itself takes them
};

/// One click of a screen's table and what must follow it.
struct Click {
    const char* what;
    std::function<QWidget*()> target;
    std::function<QPoint(QWidget&)> at = [](QWidget& target) { return target.rect().center(); };
    Keys keys = Keys::onTheClicked;
    /// The next key, typed where the keys are now; empty when it reached its target, else what
    /// went wrong.
    std::function<std::string()> nextKey = [] { return std::string(); };
};

/// Whether Tab goes on from `clicked`: Shift+Tab and Tab come back to it (from the stop Tab had
/// reached before the click, they would come back there).
std::string tabGoesOnFrom(QWidget& window, QWidget& clicked)
{
    type(window, Qt::Key_Backtab, Qt::ShiftModifier);
    type(window, Qt::Key_Tab);
    if (QApplication::focusWidget() != &clicked)
        return "Shift+Tab, Tab ends on " + describe(QApplication::focusWidget()) + ", not on " + describe(&clicked);
    return {};
}

/// Tab to the first stop `start` accepts, then for each click of `clicks`: the click, where the
/// keys are, and the next key. `home` is where the place's keys belong.
void runClicks(QWidget& window, const std::function<bool(QWidget*)>& start, const std::vector<Click>& clicks,
               const std::function<QWidget*()>& home)
{
    for (const Click& click : clicks) {
        SCOPED_TRACE(click.what);
        ASSERT_TRUE(tabUntil(window, start)) << "Tab reaches the first stop";
        QWidget* stop = QApplication::focusWidget();
        QWidget* target = click.target();
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->isVisible());
        clickThroughWindow(*target, click.at(*target));
        QWidget* focus = window.focusWidget();
        switch (click.keys) {
        case Keys::onTheClicked:
            ASSERT_EQ(focus, target) << "the keys are on " << describe(focus) << " after a click on " << describe(target)
                                     << " (they were on " << describe(stop) << ")";
            EXPECT_TRUE(controls::showsFocusRing(*target)) << "the ring shows where the keys went";
            EXPECT_EQ(controls::testing::ringCrossesText(*target), "") << "rings keep clear of text";
            break;
        case Keys::atHome:
            ASSERT_EQ(focus, home()) << "the keys are on " << describe(focus) << ", not at home";
            break;
        case Keys::inTheWindow:
            ASSERT_EQ(focus, nullptr) << "the keys are on " << describe(focus) << ", not in the window itself";
            break;
        }
        EXPECT_EQ(click.nextKey(), "");
        if (click.keys == Keys::onTheClicked && window.focusWidget() == target)
            EXPECT_EQ(tabGoesOnFrom(window, *target), "");
    }
}

// --- The editor, its inspector and a mask's panel ----------------------------------------------

struct Editor {
    controls::testing::VirtualTime time;
    app_testing::EditorInWindow e;

    Editor()
    {
        EXPECT_TRUE(e.w.waitForEditorPhoto(time));
        settle();
    }
    void settle()
    {
        platform::mainQueue().drain();
        time.advance(0.4);
        QCoreApplication::processEvents();
        platform::mainQueue().drain();
    }
    QWidget* canvas() { return &e.screen().canvasView(); }
    panels::SliderRow& row(const char* id) { return *e.inspector().row(id); }
    std::string photo() { return e.editor().photo() ? e.editor().photo()->name : std::string(); }
    /// Right (Left on the last photo), then whether it stepped to another photo.
    std::string rightStepsThePhoto()
    {
        const std::string before = photo();
        const auto& visible = e.w.shell().library().visible();
        const bool last = !visible.empty() && visible.back().name == before;
        type(e.window(), last ? Qt::Key_Left : Qt::Key_Right);
        settle();
        return photo() != before ? std::string() : "the arrow leaves the editor on " + before;
    }
};

/// The first stop: the zoom slider; while the photo shows whole and the slider hides, Exposure.
bool isZoomSlider(Editor& f, QWidget* focus)
{
    QWidget& zoom = f.e.screen().zoomControl().slider();
    return focus == &zoom || (!zoom.isVisible() && focus == &f.row("exposure"));
}

TEST(ClickMovesKeysShell, InTheEditorAClickOnAControlGivesItTheKeysAndElsewhereTheCanvasHasThem)
{
    Editor f;
    QWidget& window = f.e.window();
    const auto tint = [&f] { return f.e.editor().adjust().value().tint; };
    const auto zoom = [&f] { return f.e.editor().viewport().zoom(); };
    const std::vector<Click> clicks{
        {.what = "the Tint slider's knob",
         .target = [&] { return scrolledTo(&f.row("tint")); },
         .at = [](QWidget& row) {
             const auto& slider = static_cast<panels::SliderRow&>(row);
             return QPointF(slider.knobCenterX(), controls::points(panels::SliderRow::kUpperLinePoints + 11)).toPoint();
         },
         .nextKey = [&] {
             const double before = tint();
             const auto zoomBefore = zoom();
             type(window, f.row("tint").display().value < 100 ? Qt::Key_Right : Qt::Key_Left);
             f.settle();
             if (tint() == before)
                 return std::string("the arrow leaves Tint at ") + std::to_string(before);
             return zoom() == zoomBefore ? std::string() : std::string("the arrow zooms");
         }},
        {.what = "a touch button: zoom in",
         .target = [&] { return &f.e.screen().zoomControl().zoomInButton(); },
         .nextKey = [&] {
             const auto before = zoom();
             type(window, Qt::Key_Space);
             f.settle();
             return zoom() != before ? std::string() : std::string("Space on zoom in does not zoom");
         }},
        {.what = "a toggle: Black & White",
         .target = [&] { return scrolledTo(f.e.inspector().findChild<controls::NeutralSwitch*>()); },
         .nextKey = [&] {
             auto* toggle = f.e.inspector().findChild<controls::NeutralSwitch*>();
             const bool before = toggle->isChecked();
             type(window, Qt::Key_Space);
             f.settle();
             return toggle->isChecked() != before ? std::string() : std::string("Space does not toggle it");
         }},
        {.what = "the favourite button, which takes no keys",
         .target = [&] { return &f.e.screen().tools().favoriteButton(); },
         .keys = Keys::atHome,
         .nextKey = [&] { return f.rightStepsThePhoto(); }},
        {.what = "the inspector's background",
         .target = [&] { return f.e.screen().inspector(); },
         .at = backgroundOf,
         .keys = Keys::atHome,
         .nextKey = [&] { return f.rightStepsThePhoto(); }},
    };
    runClicks(window, [&](QWidget* focus) { return isZoomSlider(f, focus); }, clicks, [&] { return f.canvas(); });
}

TEST(ClickMovesKeysShell, InAMasksPanelATileKeepsTheKeysTillItGoesThenAStopBesideAndABadgeTakesThem)
{
    Editor f;
    QWidget& window = f.e.window();
    // The tile's click makes the mask and leaves the keys on the tile.
    f.e.newMask(core::MaskComponent::Kind::radial);
    f.settle();
    QWidget* tile = window.focusWidget();
    ASSERT_TRUE(qobject_cast<panels::Tile*>(tile)) << "the tile clicked has the keys, not " << describe(tile);
    EXPECT_TRUE(controls::showsFocusRing(*tile));
    // M leaves mask mode and the tiles go with the mask panel: the keys they held go to a stop
    // beside them that shows them, not unseen to the canvas, and M there brings mask mode back.
    type(window, Qt::Key_M);
    f.settle();
    ASSERT_FALSE(f.e.editor().status().masking()) << "M reaches the keys' holder";
    ASSERT_NE(window.focusWidget(), nullptr);
    EXPECT_NE(window.focusWidget(), f.canvas()) << "after the tiles went the keys are on the canvas, unseen";
    EXPECT_TRUE(controls::showsFocusRing(*window.focusWidget())) << describe(window.focusWidget()) << " shows no ring";
    type(window, Qt::Key_M);
    ASSERT_TRUE(f.e.editor().status().masking()) << "M reaches the editor from there";
    f.settle();

    panels::MaskDetail* detail = f.e.inspector().maskPanel().detail();
    ASSERT_NE(detail, nullptr);
    ASSERT_FALSE(detail->shapeRows().empty());
    const std::vector<Click> clicks{
        {.what = "a shape's mode badge",
         .target = [&] { return scrolledTo(&detail->shapeRows().front()->badge()); }},
        {.what = "the mask panel's background",
         .target = [&] { return static_cast<QWidget*>(detail); },
         .at = backgroundOf,
         .keys = Keys::atHome,
         .nextKey = [&] {
             type(window, Qt::Key_M);
             return f.e.editor().status().masking() ? std::string("M does not leave mask mode") : std::string();
         }},
    };
    runClicks(window, [&](QWidget* focus) { return isZoomSlider(f, focus); }, clicks, [&] { return f.canvas(); });

    // "Remove All Masks" turns itself off once no mask is left: the keys it held go to a stop
    // beside it that shows them, not unseen to the canvas, and M there leaves mask mode.
    f.canvas()->setFocus(Qt::OtherFocusReason);
    type(window, Qt::Key_M);
    f.settle();
    ASSERT_TRUE(f.e.editor().status().masking());
    auto& removeAll = f.e.inspector().revertButton();
    ASSERT_TRUE(removeAll.isEnabled());
    removeAll.setFocus(Qt::TabFocusReason);
    type(window, Qt::Key_Space);
    f.settle();
    ASSERT_TRUE(f.e.editor().adjust().value().masks.empty()) << "Space removes the masks";
    ASSERT_FALSE(removeAll.isEnabled());
    ASSERT_NE(window.focusWidget(), nullptr);
    EXPECT_NE(window.focusWidget(), f.canvas()) << "the keys are on the canvas, unseen";
    EXPECT_TRUE(controls::showsFocusRing(*window.focusWidget())) << describe(window.focusWidget()) << " shows no ring";
    type(window, Qt::Key_M);
    EXPECT_FALSE(f.e.editor().status().masking()) << "M reaches the editor from there";
}

// --- The grid with its toolbar -----------------------------------------------------------------

TEST(ClickMovesKeysShell, InTheGridAClickOnTheToolbarsSliderGivesItTheKeysAndItsBackgroundTheGrid)
{
    overlay_testing::Place p(false);
    QWidget& window = p.window();
    auto& tools = *window.findChild<browser::GridTools*>();
    auto& sizeSlider = window.findChild<browser::ThumbnailSizeTool*>()->slider();
    const auto isSortButton = [&](QWidget* focus) { return focus == &tools.sortButton(); };
    const std::vector<Click> clicks{
        {.what = "the thumbnail size slider",
         .target = [&] { return static_cast<QWidget*>(&sizeSlider); },
         .nextKey = [&] {
             const double before = p.w.shell().library().thumbSize();
             type(window, sizeSlider.value() < sizeSlider.maximum() ? Qt::Key_Right : Qt::Key_Left);
             p.settle();
             return p.w.shell().library().thumbSize() != before ? std::string() : std::string("the arrow does not resize");
         }},
        {.what = "the toolbar's background",
         .target = [&] { return static_cast<QWidget*>(&static_cast<app::MainWindow&>(window).toolbar()); },
         .at = backgroundOf,
         .keys = Keys::atHome,
         .nextKey = [&] { return p.rightMovesOn(); }},
    };
    runClicks(window, isSortButton, clicks, [&] { return &p.home(); });
}

// --- Overlays: the export sheet and the settings window ----------------------------------------

TEST(ClickMovesKeysShell, InTheExportSheetASegmentTakesTheKeysAndItsBackgroundGivesThemToTheSheet)
{
    overlay_testing::Place p(false);
    QWidget& window = p.window();
    p.type(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    p.settle();
    export_views::ExportOverlay& overlay = *p.w.root().exportOverlay();
    ASSERT_NE(overlay.sheet(), nullptr);
    export_views::ExportSheet& sheet = *overlay.sheet();
    auto* keys = sheet.findChild<controls::PanelKeys*>();
    ASSERT_NE(keys, nullptr);
    const auto segment = [&](controls::FlatSegmented& choice, int index) -> QWidget* {
        return choice.childAt(choice.segmentRect(index).center().toPoint());
    };
    const std::vector<Click> clicks{
        {.what = "a segment of the format", .target = [&] { return segment(sheet.formatChoice(), 1); }},
        {.what = "a segment of the border", .target = [&] { return segment(sheet.borderChoice(), 0); }},
        {.what = "the sheet's background", .target = [&] { return static_cast<QWidget*>(&sheet); }, .at = backgroundOf,
         .keys = Keys::atHome,
         .nextKey = [&] {
             type(window, Qt::Key_Escape);
             p.settle();
             if (overlay.sheet())
                 return std::string("Escape does not close the sheet");
             return QApplication::focusWidget() == &p.home() ? std::string() : std::string("the keys do not come home");
         }},
    };
    const auto insideTheSheet = [&](QWidget* focus) {
        return isInside(&sheet, focus) && focus != keys && (focus->focusPolicy() & Qt::TabFocus);
    };
    runClicks(window, insideTheSheet, clicks, [&] { return static_cast<QWidget*>(keys); });
}

TEST(ClickMovesKeysShell, InTheSettingsWindowClicksMoveItsKeysOnlyAndItsBackgroundTakesThemOffItsControls)
{
    overlay_testing::Place p(true);
    QWidget& main = p.window();
    // The main window's keys on a slider row: a click in another window leaves them there.
    panels::SliderRow* tint = qobject_cast<panels::Inspector*>(p.w.root().editorScreen()->inspector())->row("tint");
    tint->setFocus(Qt::TabFocusReason);
    p.w.shell().showSettings();
    // The window deletes itself once closed, which the last click's Escape does.
    const QPointer<app::SettingsWindow> settings = p.w.shell().settingsWindow();
    ASSERT_TRUE(settings);
    QApplication::setActiveWindow(settings);
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    controls::FlatSegmented& appearance = settings->appearance();
    const auto segment = [&](int index) { return appearance.childAt(appearance.segmentRect(index).center().toPoint()); };
    const auto isACheckbox = [&](QWidget* focus) { return focus == &settings->photoBar(); };
    const std::vector<Click> clicks{
        {.what = "the Light segment", .target = [&] { return segment(1); }},
        {.what = "the System segment", .target = [&] { return segment(0); }},
        {.what = "the window's background", .target = [&] { return static_cast<QWidget*>(settings.data()); },
         .at = backgroundOf, .keys = Keys::inTheWindow,
         .nextKey = [&] {
             type(*settings, Qt::Key_Escape);
             return settings && settings->isVisible() ? std::string("Escape does not close the window") : std::string();
         }},
    };
    runClicks(*settings, isACheckbox, clicks, [] { return nullptr; });
    EXPECT_EQ(main.focusWidget(), tint) << "the main window's keys moved to " << describe(main.focusWidget());
    if (settings)
        settings->close();
    p.settle();
}

} // namespace click_moves_keys_test
