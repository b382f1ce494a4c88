// The photo information in the editor, in the real window: "Get Info" from the photo bar's menu
// opens the information of that photo above it, and Ctrl+I opens the open photo's information
// also while the zoom has the header faded away; Escape then closes the popover, not the editor.
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "browser/PhotoGridView.h"
#include "canvas/CanvasView.h"
#include "controls/FlatButton.h"
#include "controls/FlatPopover.h"
#include "controls/PopoverPresenter.h"
#include "controls/WidgetHarness.h"
#include "editor/EditorModel.h"
#include "editor/LibraryEditor.h"
#include "editor/ViewportModel.h"
#include "editor_views/EditorInfo.h"
#include "editor_views/EditorScreen.h"
#include "editor_views/Filmstrip.h"
#include "editor_views/LeadingTools.h"
#include "editor_views/PhotoBar.h"
#include "editor_views/PhotoInfoView.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using controls::testing::VirtualTime;
using testing_support::drainUntil;

/// The program with its window active (keys and shortcuts reach it only then) and the first
/// photo open in the editor, drawn.
struct InfoEditorShell {
    InfoEditorShell()
    {
        QWidget& window = w.shell().window();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        w.openInEditor(0);
        EXPECT_TRUE(w.waitForEditorPhoto(time));
    }

    editor_views::EditorScreen& screen() { return *w.root().editorScreen(); }
    editor::EditorModel& editor() { return *editor::LibraryEditor::modelOf(w.shell().library()); }
    /// A key as the keyboard sends it: to the focus widget, else to the window.
    void type(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &w.shell().window(), key, modifiers);
        platform::mainQueue().drain();
    }

    VirtualTime time;
    app_testing::ShellWindow w;
};

/// The item of `menu` titled `title`, or null.
QAction* titledItem(QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

TEST(EditorInfoShell, GetInfoFromThePhotoBarOpensThatPhotosInformationAboveIt)
{
    InfoEditorShell e;
    editor_views::Filmstrip* strip = e.screen().photoBar().strip();
    ASSERT_NE(strip, nullptr);
    const core::Photo other = e.w.shell().library().visible().at(1);

    const QPoint at = strip->itemFrame(1).center().toPoint();
    QContextMenuEvent press(QContextMenuEvent::Mouse, at, strip->mapToGlobal(at));
    QApplication::sendEvent(strip, &press);
    platform::mainQueue().drain();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "a right click on the strip opens its menu";
    QAction* getInfo = titledItem(*menu, QStringLiteral("Get Info"));
    ASSERT_NE(getInfo, nullptr);
    // The test platform activates the menu's own window; once the menu is gone, the window
    // takes the activation back (a popover closes when the application goes inactive).
    QCoreApplication::processEvents();
    menu->close();
    QWidget& window = e.w.shell().window();
    window.activateWindow();
    getInfo->trigger();

    ASSERT_TRUE(drainUntil([&] { return strip->infoPopover() != nullptr; })) << "the information opens";
    controls::FlatPopover& popover = *strip->infoPopover();
    auto* view = qobject_cast<editor_views::PhotoInfoView*>(popover.content());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->photo().url, other.url) << "of the photo clicked, not the open one";
    const QRectF item = strip->itemFrame(1).translated(strip->mapTo(&window, QPoint(0, 0)));
    EXPECT_LT(popover.frameForContent()->bottom(), item.top()) << "above the photo";
    EXPECT_LT(popover.frameForContent()->left(), item.center().x());
    EXPECT_GT(popover.frameForContent()->right(), item.center().x());
    EXPECT_EQ(e.w.gridView().infoPopover(), nullptr) << "the hidden grid shows nothing";
    EXPECT_EQ(e.editor().photo()->url, e.w.shell().library().visible().at(0).url) << "the open photo stays";

    ASSERT_TRUE(drainUntil([&] {
        e.time.advance(1.0 / 30);
        return view->info().has_value();
    }));
    for (const bool dark : {false, true}) {
        e.w.useAppearance(dark);
        ASSERT_TRUE(e.w.waitForEditorPictures(e.time));

        EXPECT_TRUE(controls::testing::hasContent(controls::testing::saveScreenshot(
            e.w.shell().window(), dark ? "app-editor-strip-info-dark" : "app-editor-strip-info-light")));
        ASSERT_NE(strip->infoPopover(), nullptr) << "the popover stays through the appearance change";
    }

    e.type(Qt::Key_Escape);
    e.time.advance(0.5);
    EXPECT_EQ(strip->infoPopover(), nullptr) << "Escape closes the popover";
    EXPECT_FALSE(e.w.showsGrid()) << "and only the popover";
}

TEST(EditorInfoShell, CtrlIWhileZoomedInOpensTheInformationAndEscapeClosesOnlyIt)
{
    InfoEditorShell e;
    canvas::CanvasView& canvas = e.screen().canvasView();
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, canvas.rect().center());
    ASSERT_TRUE(drainUntil([&] {
        e.time.advance(1.0 / 30);
        return e.editor().viewport().zoom().has_value();
    })) << "a click on the fitted photo zooms in";
    QWidget& infoButton = e.screen().leadingTools().infoButton();
    ASSERT_TRUE(drainUntil([&] {
        e.time.advance(1.0 / 30);
        return !infoButton.isVisible();
    })) << "the header fades away";

    e.type(Qt::Key_I, Qt::ControlModifier);
    auto* popover = controls::ToolbarPopover::info().popover();
    ASSERT_TRUE(drainUntil([&] {
        popover = controls::ToolbarPopover::info().popover();
        return popover && popover->isShown();
    })) << "Ctrl+I opens the information while zoomed in";
    auto* info = qobject_cast<editor_views::EditorInfo*>(popover->content());
    ASSERT_NE(info, nullptr);
    const QRect buttonInWindow(infoButton.mapTo(&e.w.shell().window(), QPoint(0, 0)), infoButton.size());
    const QRectF panel = *popover->frameForContent();
    EXPECT_GT(panel.top(), buttonInWindow.bottom()) << "under the place of the hidden Info button";
    EXPECT_LT(panel.top(), buttonInWindow.bottom() + 20);
    EXPECT_LT(panel.left(), buttonInWindow.right());
    // The screenshot waits for the information, the full resolution and the strip's pictures.
    editor_views::Filmstrip* strip = e.screen().photoBar().strip();
    ASSERT_TRUE(drainUntil([&] {
        e.time.advance(1.0 / 30);
        return info->view() && info->view()->info().has_value() && !e.editor().status().isLoading()
               && (!strip || strip->hasPicturesInView());
    }));
    e.time.advance(0.5); // the panel's fade-in
    platform::mainQueue().drain();
    QCoreApplication::processEvents();
    EXPECT_TRUE(controls::testing::hasContent(
        controls::testing::saveScreenshot(e.w.shell().window(), "app-editor-zoomed-info")));

    e.type(Qt::Key_Escape);
    e.time.advance(0.5);
    EXPECT_FALSE(popover->isShown()) << "Escape closes the popover";
    EXPECT_FALSE(e.w.showsGrid()) << "and leaves the editor open";
    EXPECT_TRUE(e.editor().viewport().zoom().has_value());
}

} // namespace
