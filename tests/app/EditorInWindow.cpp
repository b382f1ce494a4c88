/*
 * Puts the real program window into the editor and sends it input for tests. Both constructors run
 * the same opening steps, so a test starts with an active window and a photo whose size is known.
 * Keys go to the widget with focus, while presses, drags, releases and clicks are mapped to window
 * coordinates and sent to the native window, where Qt picks the receiving widget. Each input
 * helper drains the main queue before it returns, so work already queued there has run when the
 * test checks the result.
 */
#include "EditorInWindow.h"

#include "app/MainWindow.h"
#include "app/RootView.h"
#include "canvas/CanvasView.h"
#include "editor/EditorModel.h"
#include "editor/LibraryEditor.h"
#include "editor_views/EditorScreen.h"
#include "panels/AdjustmentColumn.h"
#include "panels/MaskPanel.h"
#include "panels/MaskTiles.h"
#include "panels/SliderValueEntry.h"
#include "panels/TileStyle.h"
#include "platform/MainQueue.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>

namespace app_testing {

EditorInWindow::EditorInWindow(const std::vector<std::string>& samples) : w(samples)
{
    openFirstPhoto();
}

EditorInWindow::EditorInWindow(const std::vector<ShellWindow::MadeRaw>& raws) : w(raws)
{
    openFirstPhoto();
}

void EditorInWindow::openFirstPhoto()
{
    window().activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window()));
    w.openInEditor(0);
    // The size stays 0 until the photo is ready. A failed wait is recorded but does not end the
    // test.
    EXPECT_TRUE(testing_support::drainUntil([&] { return editor().status().imageSize()[0] > 0; }));
}

editor::EditorModel& EditorInWindow::editor() { return *editor::LibraryEditor::modelOf(w.shell().library()); }

editor_views::EditorScreen& EditorInWindow::screen() { return *w.root().editorScreen(); }

panels::Inspector& EditorInWindow::inspector() { return *qobject_cast<panels::Inspector*>(screen().inspector()); }

QWidget& EditorInWindow::window() { return w.shell().window(); }

void EditorInWindow::type(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &window(), key, modifiers);
    platform::mainQueue().drain();
}

// A failed check returns from this method only; the calling test goes on unless it looks for the
// failure itself.
void EditorInWindow::newMask(core::MaskComponent::Kind kind)
{
    if (!editor().status().masking()) {
        // The key goes to whatever has focus, so the canvas takes it first; a focused entry or
        // slider could receive the M instead.
        screen().canvasView().setFocus(Qt::OtherFocusReason);
        type(Qt::Key_M);
    }
    ASSERT_TRUE(editor().status().masking());
    const auto& kinds = panels::tileKinds();
    // Tiles are matched to kinds by position: the kind at index 2 needs the tile at index 2. A
    // kind not in the list gives the list's size, which is no valid position.
    const auto index = std::ranges::find(kinds, kind) - kinds.begin();
    panels::Tile* tile = inspector().maskPanel().newMaskTiles().at(static_cast<std::size_t>(index));
    ASSERT_TRUE(testing_support::drainUntil([&] { return tile->isVisible(); }));
    // Counted before the click so that exactly one added mask passes: from 2 masks, only 3 will
    // do.
    const std::size_t before = editor().adjust().value().masks.size();
    QTest::mouseClick(tile, Qt::LeftButton);
    platform::mainQueue().drain();
    ASSERT_EQ(editor().adjust().value().masks.size(), before + 1);
}

QPoint EditorInWindow::inWindow(const QWidget& widget, QPoint at) { return widget.mapTo(&window(), at); }

void EditorInWindow::hover(QWidget& widget, QPoint at)
{
    // With no button held QTest moves the cursor itself, so enter and leave follow as they would.
    QTest::mouseMove(&widget, at);
    platform::mainQueue().drain();
}

void EditorInWindow::press(QWidget& widget, QPoint at, Qt::KeyboardModifiers modifiers)
{
    // The button stays held until release() is called, so each press needs one.
    QTest::mousePress(window().windowHandle(), Qt::LeftButton, modifiers, inWindow(widget, at));
    platform::mainQueue().drain();
}

void EditorInWindow::dragTo(QWidget& widget, QPoint at, Qt::KeyboardModifiers modifiers)
{
    // No button is named because a move changes none. mouseEvent is used since QTest::mouseMove
    // takes no modifiers.
    QTest::mouseEvent(QTest::MouseMove, window().windowHandle(), Qt::NoButton, modifiers, inWindow(widget, at));
    platform::mainQueue().drain();
}

void EditorInWindow::release(QWidget& widget, QPoint at)
{
    QTest::mouseRelease(window().windowHandle(), Qt::LeftButton, {}, inWindow(widget, at));
    platform::mainQueue().drain();
}

void EditorInWindow::click(QWidget& widget, QPoint at, Qt::MouseButton button)
{
    QTest::mouseClick(window().windowHandle(), button, {}, inWindow(widget, at));
    platform::mainQueue().drain();
}

panels::SliderValuePopover* shownValueEntry()
{
    // The list also holds hidden widgets, so an entry that exists but is not on screen has to be
    // skipped.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* popover = qobject_cast<panels::SliderValuePopover*>(widget); popover && popover->isVisible())
            return popover;
    return nullptr;
}

} // namespace app_testing
