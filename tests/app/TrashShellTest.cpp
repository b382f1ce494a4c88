// Moving photos to the Trash in the real program: Delete, Backspace, the menu command and the
// context menu each ask in a box over the main window; "Move to Trash" puts the file into the
// freedesktop Trash and takes it off the grid, "Cancel" leaves everything. A failed move reports
// in a critical box that offers immediate deletion only for files that deleting can take.
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/RootView.h"
#include "browser/GridScreen.h"
#include "browser/PhotoGridView.h"
#include "controls/AppearanceStyle.h"
#include "controls/WidgetHarness.h"
#include "core/Sidecar.h"
#include "library/FavoritesFile.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"
#include "support/BindMount.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using app_testing::ShellWindow;

// The tests rely on the grid listing `kFirst` before `kSecond`; `selectFirst` checks it, and
// several tests compare the whole list of names in this order.
constexpr const char* kFirst = "pentax_ist_d.jpg";
constexpr const char* kSecond = "sony_dsc_h9.jpg";

/// Selects the grid's first photo as a click does, with the keyboard focus on the grid.
void selectFirst(ShellWindow& w)
{
    auto& library = w.shell().library();
    ASSERT_EQ(w.gridNames().front(), kFirst);
    library.select({library.visible().front().url}, library.visible().front().url);
    w.focusGrid();
}

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

void pressDelete(ShellWindow& w) { QTest::keyClick(&w.gridView(), Qt::Key_Delete); }
void pressBackspace(ShellWindow& w) { QTest::keyClick(&w.gridView(), Qt::Key_Backspace); }
void chooseMenuCommand(ShellWindow& w)
{
    // Looked up by its visible title, so the ellipsis must be the single character `…` and a
    // renamed command breaks this test.
    QAction* command = w.shell().window().commands().action(QStringLiteral("Move to Trash…"));
    // `trigger()` does nothing on a disabled action, so without this check the failure would only
    // show up later as a box that never came.
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
}
void chooseContextMenuItem(ShellWindow& w)
{
    QMenu* menu = w.openContextMenu(0);
    ASSERT_NE(menu, nullptr);
    for (QAction* item : menu->actions()) {
        if (item->text() == QStringLiteral("Move to Trash…")) {
            // The menu is closed before the action runs, as it is after a real click, so that the
            // box doesn't open under a popup that is still up.
            menu->close();
            item->trigger();
            return;
        }
    }
    FAIL() << "no Move to Trash… in the context menu";
}

// One way of asking for the move: a name for the test's title and output, and the function that
// performs the request on a window.
struct AskRow {
    const char* name;
    std::function<void(ShellWindow&)> ask;
};

// GoogleTest finds this overload by the argument's type and prints the name instead of the raw
// bytes of the row.
void PrintTo(const AskRow& row, std::ostream* out) { *out << row.name; }

// Each test of this suite runs once per `AskRow`, so all four requests must lead to the same
// question and the same outcome.
class TrashAsk : public ::testing::TestWithParam<AskRow> {};

/// The box the request opened, checked for the question about the first photo.
QMessageBox* askAboutFirst(ShellWindow& w, const AskRow& row)
{
    // The selection is set first, so that each request has exactly one photo to ask about.
    selectFirst(w);
    row.ask(w);
    QMessageBox* box = w.waitForBox(QStringLiteral("trashConfirmation"));
    // The null goes back to the caller, whose ASSERT_NE ends the test; an ASSERT can't be used
    // here because the function returns a value.
    if (box == nullptr)
        return nullptr;
    EXPECT_EQ(box->text(), QStringLiteral("Move “pentax_ist_d.jpg” to the Trash?"));
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("You can put it back from the Trash. Its edits are kept and return with it."));
    EXPECT_EQ(box->textFormat(), Qt::PlainText) << "file names are never rich text";
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(ShellWindow::boxButtonTitles(*box), "Cancel | Move to Trash");
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    return box;
}

TEST_P(TrashAsk, MoveToTrashPutsTheFileIntoTheTrashAndTakesItOffTheGrid)
{
    ShellWindow w;
    QMessageBox* box = askAboutFirst(w, GetParam());
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(ShellWindow::boxButton(*box, QStringLiteral("Move to Trash")), Qt::LeftButton);
    // The move ends some time after the click, so the test waits for the grid to lose the photo
    // before it looks at the disk.
    ASSERT_TRUE(testing_support::drainUntil([&] { return !contains(w.gridNames(), kFirst); }));
    EXPECT_TRUE(fs::exists(w.trashFiles() / kFirst));
    EXPECT_FALSE(fs::exists(w.photos() / kFirst));
    EXPECT_EQ(w.gridNames(), std::vector<std::string>{kSecond});
    EXPECT_EQ(w.shownBox(QStringLiteral("trashConfirmation")), nullptr);
    EXPECT_EQ(w.shownBox(QStringLiteral("trashFailure")), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy pointer ends with the run";
}

TEST_P(TrashAsk, CancelLeavesEverything)
{
    ShellWindow w;
    QMessageBox* box = askAboutFirst(w, GetParam());
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(ShellWindow::boxButton(*box, QStringLiteral("Cancel")), Qt::LeftButton);
    ASSERT_TRUE(testing_support::drainUntil([&] { return w.shownBox(QStringLiteral("trashConfirmation")) == nullptr; }));
    EXPECT_TRUE(fs::exists(w.photos() / kFirst));
    // Asking alone makes no Trash folder: it is still missing after Cancel.
    EXPECT_FALSE(fs::exists(w.trashFiles()));
    EXPECT_EQ(w.gridNames(), (std::vector<std::string>{kFirst, kSecond}));
    EXPECT_EQ(w.shell().library().selection().size(), 1u);
}

// The last argument names each instance after its row. GoogleTest allows only letters, digits and
// underscores there, so a row's name can't hold spaces.
INSTANTIATE_TEST_SUITE_P(Requests, TrashAsk,
                         ::testing::Values(AskRow{"DeleteKey", pressDelete}, AskRow{"BackspaceKey", pressBackspace},
                                           AskRow{"MenuCommand", chooseMenuCommand},
                                           AskRow{"ContextMenu", chooseContextMenuItem}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrashShell, ASecondRequestWhileTheBoxIsUpDoesNothing)
{
    ShellWindow w;
    selectFirst(w);
    pressDelete(w);
    QMessageBox* box = w.waitForBox(QStringLiteral("trashConfirmation"));
    ASSERT_NE(box, nullptr);
    w.shell().window().commands().action(QStringLiteral("Move to Trash…"))->trigger();
    // This request asks for every visible photo, so a box that took it over would name 2 photos
    // and a run of it would take `kSecond` too.
    w.shell().library().confirmTrash(w.shell().library().visible());
    // Anything the two extra requests queued has to run before the boxes are counted, or a second
    // box could come after the check.
    platform::mainQueue().drain();
    EXPECT_EQ(w.shell().window().findChildren<QMessageBox*>(QStringLiteral("trashConfirmation")).size(), 1);
    EXPECT_EQ(box->text(), QStringLiteral("Move “pentax_ist_d.jpg” to the Trash?"));
    QTest::mouseClick(ShellWindow::boxButton(*box, QStringLiteral("Move to Trash")), Qt::LeftButton);
    ASSERT_TRUE(testing_support::drainUntil([&] { return !contains(w.gridNames(), kFirst); }));
    EXPECT_TRUE(fs::exists(w.photos() / kSecond)) << "the dropped question moved nothing";
}

TEST(TrashShell, TwoSelectedPhotosAreAskedAboutTogetherAndBothGo)
{
    ShellWindow w;
    auto& library = w.shell().library();
    library.selectAll();
    w.focusGrid();
    pressDelete(w);
    QMessageBox* box = w.waitForBox(QStringLiteral("trashConfirmation"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Move 2 photos to the Trash?"));
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("You can put them back from the Trash. Their edits are kept and return with them."));
    QTest::mouseClick(ShellWindow::boxButton(*box, QStringLiteral("Move to Trash")), Qt::LeftButton);
    ASSERT_TRUE(testing_support::drainUntil([&] { return w.gridNames().empty(); }));
    EXPECT_TRUE(fs::exists(w.trashFiles() / kFirst));
    EXPECT_TRUE(fs::exists(w.trashFiles() / kSecond));
}

TEST(TrashShell, TheSidecarStaysAndTheFavouriteEntryGoes)
{
    ShellWindow w;
    auto& library = w.shell().library();
    // A copy of the path, because the photo leaves `visible()` during the test and a reference
    // into it would not stay valid.
    const fs::path first = library.visible().front().url;
    core::Adjustments recipe;
    recipe.exposure = 0.5;
    library.commitEdit({{first, recipe}});
    // Both photos become favourites, so the test can tell the removal of one entry from the loss
    // of the whole file.
    library.toggleFavorites({first, library.visible().back().url});
    // Edit and favourites must be on disk before the move; otherwise a late save, not the move,
    // could decide what the files hold at the end.
    ASSERT_TRUE(testing_support::drainUntil([&] { return library.unsaved().empty() && library.unsavedFavorites().empty(); }));
    selectFirst(w);
    pressDelete(w);
    QMessageBox* box = w.waitForBox(QStringLiteral("trashConfirmation"));
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(ShellWindow::boxButton(*box, QStringLiteral("Move to Trash")), Qt::LeftButton);
    ASSERT_TRUE(testing_support::drainUntil([&] { return !contains(w.gridNames(), kFirst); }));
    // The favourites are saved again after the photo has left the grid, so the file is read only
    // once that save is through.
    ASSERT_TRUE(testing_support::drainUntil([&] { return library.unsavedFavorites().empty(); }));
    platform::mainQueue().drain();

    const auto stored = core::Sidecar().readFolder(w.photos());
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->edits.contains(first)) << "the edit waits beside the folder for the photo's return";
    const auto favorites = library::FavoritesFile().read(w.photos());
    ASSERT_TRUE(favorites.has_value());
    EXPECT_FALSE(favorites->contains(first));
    EXPECT_TRUE(favorites->contains(w.photos() / kSecond));
}

TEST(TrashShell, AFileGoneBeforeTheMoveIsReportedWithoutOfferingDeletion)
{
    ShellWindow w;
    selectFirst(w);
    pressDelete(w);
    QMessageBox* box = w.waitForBox(QStringLiteral("trashConfirmation"));
    ASSERT_NE(box, nullptr);
    // Removed after the question and before the answer, so the move itself meets the missing file.
    fs::remove(w.photos() / kFirst);
    QTest::mouseClick(ShellWindow::boxButton(*box, QStringLiteral("Move to Trash")), Qt::LeftButton);

    QMessageBox* failure = w.waitForBox(QStringLiteral("trashFailure"));
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->icon(), QMessageBox::Critical);
    EXPECT_EQ(failure->text(), QStringLiteral("“pentax_ist_d.jpg” can't be moved to the Trash."));
    EXPECT_EQ(failure->informativeText(), QStringLiteral("The file doesn't exist."));
    EXPECT_EQ(ShellWindow::boxButtonTitles(*failure), "OK") << "nothing is left to delete";
    EXPECT_FALSE(contains(w.gridNames(), kFirst)) << "the vanished file has left its folder";

    controls::testing::saveScreenshot(*failure, "app-trash-failure-vanished");
    QTest::mouseClick(failure->buttons().front(), Qt::LeftButton);
    EXPECT_TRUE(testing_support::drainUntil([&] { return w.shownBox(QStringLiteral("trashFailure")) == nullptr; }));
    EXPECT_EQ(w.gridNames(), std::vector<std::string>{kSecond});
}

/// Takes the place of the home Trash with a plain file, so that no move can reach the Trash,
/// whoever runs the test.
void breakTheTrash(ShellWindow& w)
{
    // The folder above `files` is the Trash itself; replacing it blocks both the file and the
    // record that belongs to it.
    const fs::path trash = w.trashFiles().parent_path();
    fs::remove_all(trash);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // test goes on.
    std::ofstream(trash) << "not a folder";
}

/// Asks to trash the first photo and answers "Move to Trash"; the failure box that follows.
QMessageBox* failToTrashFirst(ShellWindow& w)
{
    // Two boxes are awaited in turn; null means that one of them never came, and the caller checks
    // for it.
    selectFirst(w);
    pressDelete(w);
    QMessageBox* box = w.waitForBox(QStringLiteral("trashConfirmation"));
    if (box == nullptr)
        return nullptr;
    QTest::mouseClick(ShellWindow::boxButton(*box, QStringLiteral("Move to Trash")), Qt::LeftButton);
    return w.waitForBox(QStringLiteral("trashFailure"));
}

TEST(TrashShell, WithoutAUsableTrashTheMoveFailsAndDeleteImmediatelyRemovesTheFile)
{
    ShellWindow w;
    ASSERT_TRUE(w.waitForGridPictures()) << "the screenshots show the photos";
    breakTheTrash(w);
    // Where the photo would land if the move used a relative `files` folder in the working
    // directory for want of a Trash.
    const fs::path strayFiles = fs::current_path() / "files" / kFirst;
    QMessageBox* failure = failToTrashFirst(w);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->icon(), QMessageBox::Critical);
    EXPECT_EQ(failure->text(), QStringLiteral("“pentax_ist_d.jpg” can't be moved to the Trash."));
    const QString trash = QString::fromStdString(w.trashFiles().parent_path().string());
    // The reason names the folder as the program sees it, so the expected text is built from the
    // same path. `Not a directory` is the system's text for a plain file where a folder should be.
    EXPECT_EQ(failure->informativeText(),
              QStringLiteral("The Trash folder “%1” can't be used: Not a directory.\n\nDelete immediately instead? This can't be undone.")
                  .arg(trash));
    EXPECT_EQ(ShellWindow::boxButtonTitles(*failure), "Cancel | Delete Immediately");
    EXPECT_EQ(failure->defaultButton()->text(), QStringLiteral("Cancel")) << "Return never deletes";
    EXPECT_TRUE(fs::exists(w.photos() / kFirst)) << "the photo stays where it was";
    EXPECT_FALSE(fs::exists(strayFiles)) << "never filed away where no one would look";
    EXPECT_TRUE(contains(w.gridNames(), kFirst));

    for (const auto& [mode, name] : {std::pair{controls::AppearanceMode::light, "app-trash-failure-light"},
                                     std::pair{controls::AppearanceMode::dark, "app-trash-failure-dark"}}) {
        // The appearance belongs to the whole program, so it is set back to `system` after the
        // loop for the tests that follow.
        controls::applyAppearance(mode);
        QCoreApplication::processEvents();
        EXPECT_TRUE(controls::testing::hasContent(w.windowWithBox(*failure)));
        w.windowWithBox(*failure).save(QStringLiteral(VELLOMARINE_ARTIFACTS_DIR "/") + name + ".png");
    }
    controls::applyAppearance(controls::AppearanceMode::system);

    QTest::mouseClick(ShellWindow::boxButton(*failure, QStringLiteral("Delete Immediately")), Qt::LeftButton);
    ASSERT_TRUE(testing_support::drainUntil([&] { return !contains(w.gridNames(), kFirst); }));
    EXPECT_FALSE(fs::exists(w.photos() / kFirst));
    EXPECT_TRUE(fs::exists(w.photos() / kSecond));
    EXPECT_EQ(w.shownBox(QStringLiteral("errorAlert")), nullptr);
}

TEST(TrashShell, CancellingTheFailureKeepsThePhoto)
{
    ShellWindow w;
    breakTheTrash(w);
    QMessageBox* failure = failToTrashFirst(w);
    ASSERT_NE(failure, nullptr);
    // Return presses the default button, so this checks what happens and not just which button is
    // marked: the box closes as by Cancel.
    QTest::keyClick(failure, Qt::Key_Return);
    ASSERT_TRUE(testing_support::drainUntil([&] { return w.shownBox(QStringLiteral("trashFailure")) == nullptr; }));
    // A deletion started by mistake could still be queued, so the queue is emptied before the file
    // is looked for.
    platform::mainQueue().drain();
    EXPECT_TRUE(fs::exists(w.photos() / kFirst));
    EXPECT_EQ(w.gridNames(), (std::vector<std::string>{kFirst, kSecond}));
}

TEST(TrashShell, ADeletionThatFailsReachesTheErrorAlert)
{
    ShellWindow w;
    breakTheTrash(w);
    QMessageBox* failure = failToTrashFirst(w);
    ASSERT_NE(failure, nullptr);
    fs::remove(w.photos() / kFirst); // gone between the report and the answer
    // The box still offers deletion because it was filled while the file existed; only the attempt
    // finds that it is gone.
    QTest::mouseClick(ShellWindow::boxButton(*failure, QStringLiteral("Delete Immediately")), Qt::LeftButton);
    QMessageBox* alert = w.waitForBox(QStringLiteral("errorAlert"));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("Something went wrong"));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("Couldn't delete:\npentax_ist_d.jpg: The file doesn't exist."));
    // The photo leaves the grid although the deletion failed, because its file is no longer in the
    // folder.
    EXPECT_EQ(w.gridNames(), std::vector<std::string>{kSecond});
}

/// The failure box offers only "OK" and, once closed, leaves the photo on disk and in the grid.
void expectNothingOffered(ShellWindow& w, QMessageBox& failure)
{
    EXPECT_EQ(ShellWindow::boxButtonTitles(failure), "OK");
    EXPECT_FALSE(failure.informativeText().contains(QStringLiteral("Delete immediately")));
    QTest::mouseClick(ShellWindow::boxButton(failure, QStringLiteral("OK")), Qt::LeftButton);
    ASSERT_TRUE(testing_support::drainUntil([&] { return w.shownBox(QStringLiteral("trashFailure")) == nullptr; }));
    platform::mainQueue().drain();
    // Closing with OK must not start a deletion; on these folders one would fail and bring up the
    // error alert.
    EXPECT_EQ(w.shownBox(QStringLiteral("errorAlert")), nullptr);
    EXPECT_TRUE(fs::exists(w.photos() / kFirst));
    EXPECT_TRUE(contains(w.gridNames(), kFirst));
}

// Deleting needs what moving needs: a folder the user may change. Where the move failed for
// that reason, deleting would fail too, and is not offered.
TEST(TrashShell, AFolderThatRefusesTheMoveIsNotOfferedDeletion)
{
    // Without this the move would succeed for root and no failure box would come.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root renames and deletes in a folder without write permission";
    ShellWindow w;
    // Read and execute without write: the folder can still be listed and its photos opened, but
    // renaming a file out of it is refused.
    fs::permissions(w.photos(), fs::perms::owner_read | fs::perms::owner_exec);
    QMessageBox* failure = failToTrashFirst(w);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->informativeText(), QStringLiteral("Permission denied"));
    expectNothingOffered(w, *failure);
    // Gives the write permission back, so that the folder and its photos can be removed
    // afterwards.
    fs::permissions(w.photos(), fs::perms::owner_all);
}

TEST(TrashShell, APhotoOnAReadOnlyDriveIsNotOfferedDeletion)
{
    // Created before `readOnly`, so the mount object is destroyed first, while the folder it
    // covers still exists.
    ShellWindow w;
    ASSERT_TRUE(w.waitForGridPictures()) << "the screenshot shows the photos";
    // The photos' folder becomes a drive of its own mounted read-only: the home Trash is on
    // another device, and the drive's own Trash cannot be made. Root may not delete there either.
    testing_support::BindMount readOnly(w.photos(), testing_support::BindMount::Access::readOnly);
    // Mounting needs rights that a test run may not have, so a refused mount skips the test
    // instead of failing it.
    if (!readOnly.active())
        GTEST_SKIP() << readOnly.why();
    QMessageBox* failure = failToTrashFirst(w);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->text(), QStringLiteral("“pentax_ist_d.jpg” can't be moved to the Trash."));
    EXPECT_EQ(failure->informativeText(), QStringLiteral("Read-only file system"));
    w.windowWithBox(*failure).save(QStringLiteral(VELLOMARINE_ARTIFACTS_DIR "/app-trash-failure-read-only.png"));
    expectNothingOffered(w, *failure);
}

TEST(TrashShell, TheQuestionInLightAndDark)
{
    ShellWindow w;
    ASSERT_TRUE(w.waitForGridPictures()) << "the screenshots show the photos";
    selectFirst(w);
    pressDelete(w);
    QMessageBox* box = w.waitForBox(QStringLiteral("trashConfirmation"));
    ASSERT_NE(box, nullptr);
    for (const auto& [mode, name] : {std::pair{controls::AppearanceMode::light, "app-trash-question-light"},
                                     std::pair{controls::AppearanceMode::dark, "app-trash-question-dark"}}) {
        controls::applyAppearance(mode);
        QCoreApplication::processEvents();
        const QImage shot = w.windowWithBox(*box);
        EXPECT_TRUE(controls::testing::hasContent(shot));
        shot.save(QStringLiteral(VELLOMARINE_ARTIFACTS_DIR "/") + name + ".png");
    }
    controls::applyAppearance(controls::AppearanceMode::system);
    // Escape presses the Cancel button of a message box, so the light and dark pictures end
    // without a move.
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(testing_support::drainUntil([&] { return w.shownBox(QStringLiteral("trashConfirmation")) == nullptr; }));
    EXPECT_TRUE(fs::exists(w.photos() / kFirst)) << "Escape cancels";
}

} // namespace
