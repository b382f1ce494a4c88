// Keys in the real editor reach the control they belong to: a focused slider keeps the arrows
// (they move it instead of switching photos), and in mask mode Delete and Backspace remove the
// selected shape and never offer to trash the open photo, although Delete is also the menu's
// "Move to Trash…".
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "canvas/CanvasView.h"
#include "controls/AnimatedIcons.h"
#include "controls/QuietSlider.h"
#include "controls/ToolbarButtons.h"
#include "controls/WidgetHarness.h"
#include "editor/EditorModel.h"
#include "editor/LibraryEditor.h"
#include "editor_views/EditorScreen.h"
#include "editor_views/EditorTools.h"
#include "editor_views/Filmstrip.h"
#include "editor_views/PhotoBar.h"
#include "editor_views/StatusOverlay.h"
#include "editor_views/ZoomControl.h"
#include "library/LibrarySlice.h"
#include "library/LibraryStore.h"
#include "panels/AdjustmentColumn.h"
#include "panels/MaskPanel.h"
#include "panels/SliderRow.h"
#include "platform/MainQueue.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

/// The shell with its window active (keys go to the focus widget only in the active window) and
/// the first photo open in the editor at its known size.
struct EditorWithKeys {
    EditorWithKeys()
    {
        QWidget& window = w.shell().window();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        w.openInEditor(0);
        opened = w.shell().library().visible().front();
        EXPECT_TRUE(testing_support::drainUntil([&] { return editor().status().imageSize()[0] > 0; }));
    }

    editor::EditorModel& editor() { return *editor::LibraryEditor::modelOf(w.shell().library()); }
    editor_views::EditorScreen& screen() { return *w.root().editorScreen(); }
    panels::Inspector& inspector() { return *qobject_cast<panels::Inspector*>(screen().inspector()); }

    /// A key as the keyboard sends it: to the focus widget, else to the window.
    void type(Qt::Key key)
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &w.shell().window(), key);
        platform::mainQueue().drain();
    }
    void focus(QWidget& widget)
    {
        widget.setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), &widget);
    }
    bool showsOpened() { return editor().photo() && editor().photo()->url == opened.url; }

    app_testing::ShellWindow w;
    core::Photo opened;
};

TEST(EditorKeys, AFocusedSliderKeepsTheArrowsAndThePhotoStays)
{
    EditorWithKeys e;
    ASSERT_EQ(e.w.shell().library().visible().size(), 2u);

    controls::QuietSlider& zoom = e.screen().zoomControl().slider();
    e.focus(zoom);
    const double zoomBefore = zoom.value();
    e.type(Qt::Key_Right);
    EXPECT_GT(zoom.value(), zoomBefore) << "Right moves the zoom slider";
    EXPECT_TRUE(e.showsOpened()) << "and does not switch photos";

    panels::SliderRow* exposure = e.inspector().row("exposure");
    ASSERT_NE(exposure, nullptr);
    e.focus(*exposure);
    e.type(Qt::Key_Right);
    EXPECT_DOUBLE_EQ(e.editor().adjust().value().exposure, 0.1) << "Right steps the exposure row";
    e.type(Qt::Key_Left);
    EXPECT_DOUBLE_EQ(e.editor().adjust().value().exposure, 0.0);
    EXPECT_TRUE(e.showsOpened());

    // Without a slider in focus, Right still steps to the next photo.
    e.focus(e.screen().canvasView());
    e.type(Qt::Key_Right);
    EXPECT_TRUE(testing_support::drainUntil([&] { return !e.showsOpened(); }));
}

TEST(EditorKeys, DeleteAndBackspaceInMaskModeRemoveTheSelectedShapeAndNeverAskToTrash)
{
    EditorWithKeys e;
    library::LibraryStore& library = e.w.shell().library();
    int trashQuestions = 0;
    QObject::connect(&library, &library::LibraryStore::trashConfirmationRequested, [&] { ++trashQuestions; });
    QAction* trash = nullptr;
    for (QAction* action : e.w.shell().window().findChildren<QAction*>())
        if (action->text() == QStringLiteral("Move to Trash…"))
            trash = action;
    ASSERT_NE(trash, nullptr);
    ASSERT_EQ(trash->shortcut(), QKeySequence(Qt::Key_Delete)) << "the menu command that must not get the key";

    e.focus(e.screen().canvasView());
    e.type(Qt::Key_M);
    ASSERT_TRUE(e.editor().status().masking());
    panels::MaskPanel& masks = e.inspector().maskPanel();
    masks.newMask(panels::MaskPanel::Kind::radial);
    masks.addShape(panels::MaskPanel::Kind::linear, panels::MaskPanel::Mode::subtract);
    masks.addShape(panels::MaskPanel::Kind::brush, panels::MaskPanel::Mode::add);
    platform::mainQueue().drain();
    const auto shapes = [&] {
        const auto& all = e.editor().adjust().value().masks;
        return all.empty() ? 0 : static_cast<int>(all.front().components.size());
    };
    ASSERT_EQ(shapes(), 3);
    ASSERT_TRUE(trash->isEnabled());

    struct Case {
        const char* name;
        Qt::Key key;
        int shapesAfter;
    };
    for (const Case& c : {Case{"Delete", Qt::Key_Delete, 2}, Case{"Backspace", Qt::Key_Backspace, 1}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(e.editor().masks().component().has_value()) << "a shape is selected";
        e.type(c.key);
        EXPECT_EQ(shapes(), c.shapesAfter) << "the selected shape is removed";
        EXPECT_TRUE(e.editor().status().masking());
        EXPECT_EQ(trashQuestions, 0) << "no Trash question";
        for (QDialog* dialog : e.w.shell().window().findChildren<QDialog*>())
            EXPECT_FALSE(dialog->isVisible()) << "no Trash question";
        EXPECT_TRUE(e.showsOpened());
        EXPECT_EQ(library.visible().size(), 2u) << "the photo is still in the library";
        EXPECT_TRUE(fs::exists(e.opened.url));
    }
    EXPECT_FALSE(fs::exists(e.w.trashFiles()) && !fs::is_empty(e.w.trashFiles()));
}

// A backslash held while the window or the application loses the focus is released where this
// window never sees it; the original must not stay shown.
TEST(EditorKeys, AHeldBackslashEndsWhenTheWindowOrTheApplicationDeactivates)
{
    struct Leaving {
        const char* name;
        std::function<void(QWidget& window)> leave;
    };
    const Leaving ways[] = {
        {"the window deactivates",
         [](QWidget& window) {
             QEvent deactivate(QEvent::WindowDeactivate);
             QCoreApplication::sendEvent(&window, &deactivate);
         }},
        {"the application deactivates",
         [](QWidget&) {
             QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
             QCoreApplication::sendEvent(qApp, &inactive);
         }},
    };
    EditorWithKeys e;
    auto& overlay = e.screen().statusOverlay();
    for (const Leaving& way : ways) {
        SCOPED_TRACE(way.name);
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &e.w.shell().window();
        QTest::keyPress(focus, Qt::Key_Backslash);
        platform::mainQueue().drain();
        ASSERT_FALSE(overlay.originalRect().isEmpty()) << "the Original caption while held";
        way.leave(e.w.shell().window());
        platform::mainQueue().drain();
        EXPECT_FALSE(e.editor().status().showOriginal());
        EXPECT_TRUE(overlay.originalRect().isEmpty()) << "the caption goes with the hold";
        // The release, wherever it lands later, changes nothing.
        QTest::keyRelease(focus, Qt::Key_Backslash);
        platform::mainQueue().drain();
        EXPECT_FALSE(e.editor().status().showOriginal());
    }
}

// The heart fills with its animation for every toggle of the open photo, whichever way it comes;
// opening a photo that already is a favourite shows it full at once.
TEST(EditorKeys, TheHeartAnimatesForEveryFavouriteToggle)
{
    EditorWithKeys e;
    controls::testing::VirtualTime time;
    auto& button = e.screen().tools().favoriteButton();
    const auto heart = [&] { return button.findChild<controls::FillingHeart*>(); };
    struct Route {
        const char* name;
        std::function<void()> toggle;
    };
    const Route routes[] = {
        {"the . key",
         [&] {
             QWidget* focus = QApplication::focusWidget();
             QTest::keyClick(focus ? focus : &e.w.shell().window(), '.');
         }},
        {"the button", [&] { QTest::mouseClick(&button, Qt::LeftButton); }},
        {"the photo bar's menu",
         [&] {
             e.w.shell().library().setShowsFilmstrip(true);
             ASSERT_TRUE(testing_support::drainUntil([&] { return e.screen().photoBar().strip() != nullptr; }));
             editor_views::Filmstrip& strip = *e.screen().photoBar().strip();
             const QPoint at = strip.itemFrame(0).center().toPoint();
             QContextMenuEvent event(QContextMenuEvent::Mouse, at, strip.mapToGlobal(at));
             QApplication::sendEvent(&strip, &event);
             platform::mainQueue().drain();
             auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
             ASSERT_NE(menu, nullptr);
             for (QAction* action : menu->actions()) {
                 if (action->text() == QStringLiteral("Favorite") || action->text() == QStringLiteral("Remove from Favorites")) {
                     menu->close();
                     action->trigger();
                 }
             }
         }},
    };
    for (const Route& route : routes) {
        for (const bool on : {true, false}) {
            SCOPED_TRACE(std::string(route.name) + (on ? " on" : " off"));
            route.toggle();
            platform::mainQueue().drain();
            ASSERT_EQ(e.w.shell().library().editorTools().value().isFavorite, on);
            ASSERT_NE(heart(), nullptr);
            time.advance(0.1);
            EXPECT_GT(heart()->fill(), 0.0);
            EXPECT_LT(heart()->fill(), 1.0) << "on its way";
            time.advance(1);
            EXPECT_EQ(heart()->fill(), on ? 1.0 : 0.0);
        }
    }

    // Another photo that is a favourite: its heart shows full, without the animation.
    library::LibraryStore& library = e.w.shell().library();
    library.toggleFavorites({library.visible().at(1).url});
    e.type(Qt::Key_Right);
    ASSERT_TRUE(testing_support::drainUntil([&] { return library.editorTools().value().isFavorite; }));
    EXPECT_EQ(heart()->fill(), 1.0);
}

} // namespace
