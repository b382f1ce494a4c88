// How committing edits moves photos in the real window's list: never while the editor is in
// front (stepping goes on from the open photo's place), and in the grid as soon as a search
// or the Edited scope would show something else.
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "canvas/CanvasView.h"
#include "controls/WidgetHarness.h"
#include "editor/EditorModel.h"
#include "editor/LibraryEditor.h"
#include "editor_views/EditorScreen.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

/// Every visible photo of `library` edited in one commit.
void editAll(library::LibraryStore& library)
{
    std::vector<std::pair<fs::path, core::Adjustments>> edits;
    for (const core::Photo& photo : library.visible()) {
        core::Adjustments edit;
        edit.exposure = 0.3;
        edits.emplace_back(photo.url, edit);
    }
    library.commitEdit(edits);
}

TEST(EditsInTheList, RightAfterAnAutosaveInTheEditedScopeOpensThePhotoAfterTheOpenOne)
{
    controls::testing::VirtualTime time;
    app_testing::ShellWindow w({"pentax_ist_d.jpg", "sony_dsc_h9.jpg", "canon_eos_450d.jpg"});
    library::LibraryStore& library = w.shell().library();
    editAll(library);
    library.setScope({library::Scope::Kind::edited});
    platform::mainQueue().drain();
    const std::vector<std::string> order = w.gridNames();
    ASSERT_EQ(order.size(), 3u);

    QWidget& window = w.shell().window();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    w.openInEditor(1);
    editor::EditorModel& editor = *editor::LibraryEditor::modelOf(library);
    ASSERT_TRUE(testing_support::drainUntil([&] { return editor.status().imageSize()[0] > 0; }));
    const fs::path opened = editor.photo()->url;
    ASSERT_EQ(opened.filename().string(), order[1]);

    // A slider's change, saved 0.8 s later: the open photo is now the most recently edited.
    core::Adjustments recipe = editor.adjust().value();
    recipe.exposure = 0.9;
    editor.adjust().setValue(recipe);
    time.advance(1.0);
    ASSERT_EQ(library.edits().at(opened).exposure, 0.9) << "the autosave committed the edit";

    auto& canvas = w.root().editorScreen()->canvasView();
    canvas.setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&canvas, Qt::Key_Right);
    ASSERT_TRUE(testing_support::drainUntil([&] { return editor.photo() && editor.photo()->url != opened; }));
    EXPECT_EQ(editor.photo()->url.filename().string(), order[2]) << "the photo after the open one, not one before it";
    ASSERT_TRUE(testing_support::drainUntil([&] {
        time.advance(1.0 / 60);
        return !editor.status().isLoading();
    })) << "the next photo is shown before the editor closes";

    // Back in the grid the list follows the edit dates again: the photo edited last comes first.
    QTest::keyClick(&canvas, Qt::Key_Escape);
    ASSERT_TRUE(w.waitForGrid());
    EXPECT_EQ(w.gridNames().front(), opened.filename().string());
}

TEST(EditsInTheList, RevertingAPhotoInTheGridTakesItOutOfASearchForEditedPhotos)
{
    app_testing::ShellWindow w;
    library::LibraryStore& library = w.shell().library();
    editAll(library);
    library.setSearchText(QStringLiteral("edited"));
    platform::mainQueue().drain();
    const std::vector<std::string> found = w.gridNames();
    ASSERT_EQ(found.size(), 2u);

    QMenu* menu = w.openContextMenu(0);
    ASSERT_NE(menu, nullptr);
    QAction* revert = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Revert to Original"))
            revert = action;
    ASSERT_NE(revert, nullptr);
    revert->trigger();
    menu->close();
    platform::mainQueue().drain();

    EXPECT_EQ(w.gridNames(), std::vector<std::string>{found[1]}) << "the search no longer finds the reverted photo";
}

} // namespace
