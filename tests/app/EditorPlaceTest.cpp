// Opening a photo from the grid shows the editor screen in the root view; Escape and the back
// button return to the grid.
#include "ShellHarness.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "app/Shell.h"
#include "browser/GridScreen.h"
#include "core/settings/SettingsStore.h"
#include "editor/LibraryEditor.h"
#include "editor_views/EditorScreen.h"
#include "editor_views/LeadingTools.h"
#include "controls/FlatButton.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"
#include "support/TempFolder.h"

#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

/// The shell over a temporary copy of two sample photos, its window shown.
struct ShellWithPhotos {
    ShellWithPhotos()
    {
        for (const char* name : {"pentax_ist_d.jpg", "sony_dsc_h9.jpg"})
            fs::copy_file(fs::path(VELLOMARINE_TESTDATA) / "jpeg" / name, temp / name);
        app_testing::StoreHarness::addAndLoad(shell.library(), temp.path());
        shell.window().resize(1280, 800);
        shell.window().show();
    }
    ~ShellWithPhotos() { shell.library().removeFolder(temp.path()); }

    app::RootView& root() { return shell.window().root(); }
    QWidget* shownPlace() { return root().findChild<QStackedWidget*>()->currentWidget(); }
    void openFirst()
    {
        shell.library().openInEditor(shell.library().visible().front());
        app_testing::drainUntil([&] { return shownPlace() != &root().grid(); });
    }

    testing_support::TempFolder temp;
    std::shared_ptr<core::SettingsStore> settings = core::SettingsStore::makeInMemory("editor-place");
    app::Shell shell{*settings};
};

TEST(EditorPlace, OpeningAPhotoShowsTheEditorScreenOnTheLibrarysEditorModel)
{
    ShellWithPhotos s;
    EXPECT_EQ(s.root().editorScreen(), nullptr) << "built only when the editor is first entered";
    s.openFirst();
    auto* screen = s.root().editorScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(s.shownPlace(), screen);
    EXPECT_EQ(&screen->editor(), editor::LibraryEditor::modelOf(s.shell.library()));
}

TEST(EditorPlace, EscapeAndTheBackButtonReturnToTheGrid)
{
    ShellWithPhotos s;
    s.openFirst();
    QTest::keyClick(s.root().editorScreen(), Qt::Key_Escape);
    ASSERT_TRUE(app_testing::drainUntil([&] { return s.shownPlace() == &s.root().grid(); }));
    EXPECT_FALSE(s.shell.library().isEditing());

    s.openFirst();
    s.root().editorScreen()->leadingTools().backButton().click();
    ASSERT_TRUE(app_testing::drainUntil([&] { return s.shownPlace() == &s.root().grid(); }));
}

} // namespace
