// Opening a photo from the grid shows the editor screen in the root view; Escape and the back
// button return to the grid. The photo information opens from the editor's info button and from
// the grid's Get Info, each for the right photo.
#include "ShellHarness.h"
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/RootView.h"
#include "app/Shell.h"
#include "browser/GridScreen.h"
#include "core/settings/SettingsStore.h"
#include "editor/LibraryEditor.h"
#include "editor_views/EditorScreen.h"
#include "editor_views/LeadingTools.h"
#include "controls/FlatButton.h"
#include "controls/FlatPopover.h"
#include "controls/PopoverPresenter.h"
#include "controls/WidgetHarness.h"
#include "browser/PhotoGridView.h"
#include "editor_views/EditorInfo.h"
#include "editor_views/PhotoInfoView.h"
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
    // The photos are copied first because the library loads the folder as it stands. The window is
    // resized and shown only after that load.
    ShellWithPhotos()
    {
        for (const char* name : {"pentax_ist_d.jpg", "sony_dsc_h9.jpg"})
            fs::copy_file(fs::path(VELLOMARINE_TESTDATA) / "jpeg" / name, temp / name);
        app_testing::StoreHarness::addAndLoad(shell.library(), temp.path());
        shell.window().resize(1280, 800);
        shell.window().show();
    }
    // A destructor's body runs before the members go, so the folder leaves the library while the
    // shell and the folder on disk both still exist.
    ~ShellWithPhotos() { shell.library().removeFolder(temp.path()); }

    app::RootView& root() { return shell.window().root(); }
    // Takes the first QStackedWidget that findChild meets below the root view, so another stack
    // added there could be picked up instead of the one that switches between grid and editor.
    QWidget* shownPlace() { return root().findChild<QStackedWidget*>()->currentWidget(); }
    // Opening is not immediate, so this drains until the stack shows something other than the
    // grid. The result of the wait is dropped, so a timeout appears only in the caller's own
    // checks.
    void openFirst()
    {
        shell.library().openInEditor(shell.library().visible().front());
        app_testing::drainUntil([&] { return shownPlace() != &root().grid(); });
    }

    // The order of these members matters: the shell is built from the settings, so they must be
    // declared before it. Destruction runs in reverse, so the shell goes first and the folder
    // last.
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
    // Compares addresses: the screen must work on the library's own model, not on one that merely
    // holds the same photo.
    EXPECT_EQ(&screen->editor(), editor::LibraryEditor::modelOf(s.shell.library()));
}

TEST(EditorPlace, EscapeAndTheBackButtonReturnToTheGrid)
{
    ShellWithPhotos s;
    s.openFirst();
    // The key goes straight to the screen rather than to the focus widget, so the window need not
    // be active here.
    QTest::keyClick(s.root().editorScreen(), Qt::Key_Escape);
    ASSERT_TRUE(app_testing::drainUntil([&] { return s.shownPlace() == &s.root().grid(); }));
    EXPECT_FALSE(s.shell.library().isEditing());

    // The second round enters the editor again after it was left once, so it also covers a return
    // to a screen that was already built.
    s.openFirst();
    s.root().editorScreen()->leadingTools().backButton().click();
    ASSERT_TRUE(app_testing::drainUntil([&] { return s.shownPlace() == &s.root().grid(); }));
}

// The camera name expected for a photo, chosen by its file name. Any name that does not begin with
// "pentax" counts as the Sony, which holds only for the two files copied by the fixture; another
// sample needs its own branch.
QString cameraOf(const core::Photo& photo)
{
    return photo.name.starts_with("pentax") ? QStringLiteral("PENTAX *ist D") : QStringLiteral("SONY DSC-H9");
}

// The information view inside the toolbar's info popover. Null stands for no popover, one that is
// not shown, or one with other content, so the tests use null to mean closed.
editor_views::PhotoInfoView* editorInfoView()
{
    auto* popover = controls::ToolbarPopover::info().popover();
    if (!popover || !popover->isShown())
        return nullptr;
    auto* content = qobject_cast<editor_views::EditorInfo*>(popover->content());
    return content ? content->view() : nullptr;
}

TEST(EditorPlace, TheInfoButtonTogglesThePhotoInformationOfTheOpenPhoto)
{
    ShellWithPhotos s;
    s.openFirst();
    auto& info = s.root().editorScreen()->leadingTools().infoButton();
    ASSERT_TRUE(info.isEnabled());
    QTest::mouseClick(&info, Qt::LeftButton);
    auto* view = editorInfoView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->photo().url, s.shell.library().visible().front().url);
    // The view knows its photo at once, but the information is an optional that fills later. It
    // must be waited for before it is dereferenced below.
    ASSERT_TRUE(app_testing::drainUntil([&] { return view->info().has_value(); }));
    EXPECT_EQ(view->info()->camera, cameraOf(s.shell.library().visible().front()));
    {
        // Virtual time is confined to this block, so the clicks and waits after it run without it.
        // The pictures must have arrived before the fade is advanced and the screenshot taken.
        controls::testing::VirtualTime time;
        ASSERT_TRUE(app_testing::waitForEditorPictures(s.root(), time));
        time.advance(0.5); // the popover's fade-in
    }
    EXPECT_TRUE(controls::testing::hasContent(controls::testing::saveScreenshot(s.shell.window(), "app-editor-photo-info")));
    EXPECT_GT(controls::ToolbarPopover::info().popover()->frameForContent()->height(), 300) << "the panel fits its content";

    // The second click's press closes the popover; its release must not open it again.
    QTest::mouseClick(&info, Qt::LeftButton);
    // Lets whatever the click queued run first, so a late reopening would be caught by the next
    // check.
    platform::mainQueue().drain();
    EXPECT_EQ(editorInfoView(), nullptr);

    // Get Info (Ctrl+I) in the editor toggles the same popover.
    s.shell.window().commands().getInfo();
    ASSERT_NE(editorInfoView(), nullptr);

    // Leaving the editor takes the popover along.
    s.root().editorScreen()->leadingTools().backButton().click();
    ASSERT_TRUE(app_testing::drainUntil([&] { return s.shownPlace() == &s.root().grid(); }));
    EXPECT_EQ(editorInfoView(), nullptr);
}

TEST(EditorPlace, GetInfoInTheGridShowsThePhotoInformationOfThatPhoto)
{
    ShellWithPhotos s;
    // The second photo is used so that a view which simply showed the first one would fail. It is
    // held as a copy, independent of the visible list.
    const core::Photo second = s.shell.library().visible().at(1);
    s.shell.library().requestInfo(second);
    auto& grid = s.root().grid().grid();
    // The request goes through the library and the grid answers it with a popover of its own,
    // separate from the toolbar's. It may appear later, hence the wait.
    ASSERT_TRUE(app_testing::drainUntil([&] { return grid.infoPopover() != nullptr; }));
    auto* view = qobject_cast<editor_views::PhotoInfoView*>(grid.infoPopover()->content());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->photo().url, second.url);
    ASSERT_TRUE(app_testing::drainUntil([&] { return view->info().has_value(); }));
    EXPECT_EQ(view->info()->camera, cameraOf(second));
    EXPECT_EQ(grid.infoPopover()->frameForContent()->width(), editor_views::PhotoInfoView::kWidth);
    {
        controls::testing::VirtualTime time;
        ASSERT_TRUE(app_testing::waitForGridPictures(grid, time)); // lets the popover fade in too
    }
    // Layout changes arrive as posted events, so they are processed before the heights are
    // measured.
    QCoreApplication::processEvents();
    EXPECT_GT(grid.infoPopover()->frameForContent()->height(), 300) << "the panel fits its content";
    // Equal heights mean that the view is neither cut off nor stretched by the popover around it.
    EXPECT_EQ(view->height(), view->sizeHint().height());
    EXPECT_TRUE(controls::testing::hasContent(controls::testing::saveScreenshot(s.shell.window(), "app-grid-photo-info")));
}

} // namespace
