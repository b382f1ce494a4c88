// Keys in the real editor reach the control they belong to: a focused slider keeps the arrows
// (they move it instead of switching photos), and in mask mode Delete and Backspace remove the
// selected shape and never offer to trash the open photo, although Delete is also the menu's
// "Move to Trash…".
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "canvas/CanvasView.h"
#include "controls/QuietSlider.h"
#include "editor/EditorModel.h"
#include "editor/LibraryEditor.h"
#include "editor_views/EditorScreen.h"
#include "editor_views/ZoomControl.h"
#include "library/LibraryStore.h"
#include "panels/AdjustmentColumn.h"
#include "panels/MaskPanel.h"
#include "panels/SliderRow.h"
#include "platform/MainQueue.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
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

} // namespace
