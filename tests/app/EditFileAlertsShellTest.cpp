// Edit files that stand in a save's way, met through the real window: a damaged one is kept
// beside under a backup name and the new edit saved, said once; one from a newer version is
// reported at load, and its first refused save once more, however often saves and photo
// switches try again, and the arrow keys keep stepping; a quit that cannot save says why and
// what helps, in one dialog; an edit file far larger than any recipe is damaged, refused unread;
// a photo deleted while open gets no edit file at all.
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/QuitController.h"
#include "canvas/CanvasView.h"
#include "core/RecipeJson.h"
#include "core/Sidecar.h"
#include "editor/EditorModel.h"
#include "editor/LibraryEditor.h"
#include "editor_views/EditorScreen.h"
#include "app/RootView.h"
#include "browser/PhotoGridView.h"
#include "library/LibraryStore.h"
#include "panels/AdjustmentColumn.h"
#include "panels/SliderRow.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"
#include "support/DrainUntil.h"
#include "support/TempFolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using app_testing::ShellWindow;
using testing_support::drainUntil;

const std::string kFirst = "pentax_ist_d.jpg";
const std::string kSecond = "sony_dsc_h9.jpg";

/// The window over two photos whose first has `content` in its edit file (none when empty),
/// active so that keys reach the focus widget.
struct EditFileWindow {
    explicit EditFileWindow(const std::string& content)
        : w({kFirst, kSecond}, [&](const fs::path& folder) {
            if (!content.empty())
                testing_support::writeText(core::Sidecar().fileFor(folder / kFirst), content);
        })
    {
        w.shell().window().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w.shell().window()));
    }

    fs::path editFile() { return core::Sidecar().fileFor(w.photos() / kFirst); }
    library::LibraryStore& library() { return w.shell().library(); }
    editor::EditorModel& editor() { return *editor::LibraryEditor::modelOf(library()); }
    editor_views::EditorScreen& screen() { return *w.root().editorScreen(); }
    panels::Inspector& inspector() { return *qobject_cast<panels::Inspector*>(screen().inspector()); }
    std::string shownName() { return editor().photo() ? editor().photo()->url.filename().string() : std::string(); }

    /// The load's alert about the file, read and dismissed with OK.
    QString dismissLoadAlert()
    {
        QMessageBox* box = w.waitForBox(QStringLiteral("errorAlert"));
        if (!box)
            return {};
        const QString text = box->informativeText();
        QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
        drainUntil([&] { return w.shownBox(QStringLiteral("errorAlert")) == nullptr; });
        return text;
    }

    /// A key as the keyboard sends it: to the focus widget, else to the window.
    void type(Qt::Key key)
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &w.shell().window(), key);
        platform::mainQueue().drain();
    }

    /// Raises the exposure one step with the keyboard on its slider, then gives the canvas the
    /// keys back, as a click on it would.
    void brightenWithKeys()
    {
        panels::SliderRow* exposure = inspector().row("exposure");
        ASSERT_NE(exposure, nullptr);
        exposure->setFocus(Qt::OtherFocusReason);
        type(Qt::Key_Right);
        screen().canvasView().setFocus(Qt::OtherFocusReason);
    }

    /// Every queued write done and its answer taken in.
    void settleWrites()
    {
        library().io()->sync([] {});
        platform::mainQueue().drain();
    }

    ShellWindow w;
};

TEST(EditFileAlertsShell, ADamagedEditFileIsKeptAsABackupAndTheNewEditSavedSaidOnce)
{
    const std::string damaged = R"({"exposure": 0.)";
    EditFileWindow f(damaged);
    EXPECT_TRUE(f.dismissLoadAlert().contains(QString::fromStdString(kFirst)));

    f.w.openInEditor(0);
    ASSERT_EQ(f.shownName(), kFirst);
    f.brightenWithKeys();
    f.type(Qt::Key_Right); // the switch saves the edit
    ASSERT_TRUE(drainUntil([&] { return f.shownName() == kSecond; }));

    QMessageBox* box = f.w.waitForBox(QStringLiteral("errorAlert"));
    ASSERT_NE(box, nullptr);
    const fs::path backup = f.editFile().string() + ".damaged-backup";
    const QString text = box->informativeText();
    EXPECT_TRUE(text.contains(QString::fromStdString(kFirst + ": the damaged file was kept as " + backup.string())))
        << text.toStdString();
    EXPECT_EQ(testing_support::readText(backup), damaged) << "the damaged bytes, unchanged";
    const auto stored = core::Sidecar().readEdit(f.w.photos() / kFirst);
    ASSERT_TRUE(stored && *stored) << "the new edit is saved";
    EXPECT_DOUBLE_EQ((*stored)->recipe.exposure, 0.1);
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(drainUntil([&] { return f.w.shownBox(QStringLiteral("errorAlert")) == nullptr; }));

    // Back and edited again: the file is sound now, and nothing more is said.
    f.type(Qt::Key_Left);
    ASSERT_TRUE(drainUntil([&] { return f.shownName() == kFirst; }));
    f.brightenWithKeys();
    f.type(Qt::Key_Right);
    ASSERT_TRUE(drainUntil([&] { return f.shownName() == kSecond; }));
    f.settleWrites();
    EXPECT_EQ(f.w.shownBox(QStringLiteral("errorAlert")), nullptr);
    EXPECT_DOUBLE_EQ((*core::Sidecar().readEdit(f.w.photos() / kFirst))->recipe.exposure, 0.2);
    EXPECT_FALSE(fs::exists(f.editFile().string() + ".damaged-2-backup"));
    EXPECT_EQ(testing_support::readText(backup), damaged);
}

TEST(EditFileAlertsShell, AnEditFromANewerVersionRefusesItsFirstSaveOnScreenOnceAndTheArrowsKeepStepping)
{
    const std::string newer = R"({"processVersion": 13, "exposure": 1})";
    EditFileWindow f(newer);
    EXPECT_TRUE(f.dismissLoadAlert().contains(QStringLiteral("This edit needs a newer Vellomarine.")));

    // Hearing at load that the edit could not be read does not tell that the new work is not
    // saved: the first refused save says so at once.
    f.w.openInEditor(0);
    ASSERT_EQ(f.shownName(), kFirst);
    f.brightenWithKeys();
    f.editor().saveEdit(); // as the autosave does
    QMessageBox* refused = f.w.waitForBox(QStringLiteral("errorAlert"));
    ASSERT_NE(refused, nullptr) << "the refused save is on screen";
    EXPECT_EQ(refused->informativeText(), QStringLiteral("Edits haven't been saved:\n")
                                              + QString::fromStdString(kFirst)
                                              + QStringLiteral(": This edit needs a newer Vellomarine."));
    QTest::keyClick(refused, Qt::Key_Return);
    ASSERT_TRUE(drainUntil([&] { return f.w.shownBox(QStringLiteral("errorAlert")) == nullptr; }));

    // Each switch away from the photo tries its unsaved edit again, and fails again, quietly.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        f.brightenWithKeys();
        f.type(Qt::Key_Right);
        ASSERT_TRUE(drainUntil([&] { return f.shownName() == kSecond; })) << "Right steps";
        f.settleWrites();
        EXPECT_EQ(f.w.shownBox(QStringLiteral("errorAlert")), nullptr) << "said once for this photo";
        f.type(Qt::Key_Left);
        ASSERT_TRUE(drainUntil([&] { return f.shownName() == kFirst; })) << "Left steps";
        f.settleWrites();
        EXPECT_EQ(f.w.shownBox(QStringLiteral("errorAlert")), nullptr);
    }
    EXPECT_EQ(testing_support::readText(f.editFile()), newer);
    EXPECT_TRUE(f.library().unsaved().contains(f.w.photos() / kFirst)) << "still waiting to be saved";

    // Another cause is news: the folder's edit files can no longer be written at all.
    fs::remove_all(f.editFile().parent_path());
    testing_support::writeText(f.editFile().parent_path(), "in the way");
    f.brightenWithKeys();
    f.type(Qt::Key_Right);
    QMessageBox* box = f.w.waitForBox(QStringLiteral("errorAlert"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->informativeText().startsWith(QStringLiteral("Edits haven't been saved:\n")
                                                  + QString::fromStdString(kFirst)))
        << box->informativeText().toStdString();
}

TEST(EditFileAlertsShell, AnEditFileFarLargerThanAnyRecipeIsReportedDamagedAndItsFolderShowsItsPhotos)
{
    // 162 MB, as a hostile file was found: a recipe the parser would take, padded with zeros
    // (where it stops reading) in a sparse file, so that nothing but its size can refuse it.
    const std::string recipe = R"({"exposure": 1})";
    ASSERT_TRUE(core::decodeRecipe(recipe + std::string(64 * 1024, '\0'))) << "read whole, it would pass";
    ShellWindow w({kFirst, kSecond}, [&](const fs::path& folder) {
        const fs::path file = core::Sidecar().fileFor(folder / kFirst);
        testing_support::writeText(file, recipe);
        fs::resize_file(file, 162u << 20);
    });
    QMessageBox* box = w.waitForBox(QStringLiteral("errorAlert"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("Couldn't read some edits:\n") + QString::fromStdString(kFirst)
                  + QStringLiteral(": The data couldn't be read because it isn't in the correct format."));
    EXPECT_EQ(w.gridNames(), (std::vector<std::string>{kFirst, kSecond})) << "the folder shows its photos";
    EXPECT_EQ(fs::file_size(core::Sidecar().fileFor(w.photos() / kFirst)), 162u << 20) << "the file stays";
}

TEST(EditFileAlertsShell, AfterTheAlertTheNextClickAndKeysReachTheGrid)
{
    EditFileWindow f(R"({"processVersion": 13})");
    ASSERT_FALSE(f.dismissLoadAlert().isEmpty());
    browser::PhotoGridView& grid = f.w.gridView();
    ASSERT_TRUE(drainUntil([&] { return grid.photos().size() == 2; }));

    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.viewportFrame(1).center().toPoint());
    platform::mainQueue().drain();
    EXPECT_EQ(grid.selectedItems(), (std::set<std::size_t>{1})) << "the first click selects";
    EXPECT_EQ(QApplication::focusWidget(), &grid);
    f.type(Qt::Key_Left);
    EXPECT_EQ(grid.selectedItems(), (std::set<std::size_t>{0})) << "and the arrows move on";
}

/// The quit question's informative text, answered with "Keep Open"; empty when none came.
QString keepOpenAfterQuit(EditFileWindow& f, int& questions, int& alertsDuring)
{
    QString text;
    // The question runs its own loop: it is read and answered from inside it.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->objectName() == QStringLiteral("errorAlert") || box->isHidden())
            return;
        ++questions;
        text = box->informativeText();
        if (f.w.shownBox(QStringLiteral("errorAlert")))
            ++alertsDuring;
        if (QAbstractButton* keep = ShellWindow::boxButton(*box, QStringLiteral("Keep Open")))
            keep->click();
    });
    poll.start(5);
    EXPECT_FALSE(f.w.shell().quit().requestQuit());
    drainUntil([&] { return !f.w.shell().quit().isPending(); });
    poll.stop();
    return text;
}

TEST(EditFileAlertsShell, AQuitThatCannotSaveNamesTheCauseAndWhatHelpsInOneDialog)
{
    struct Case {
        const char* name;
        std::function<void(EditFileWindow&)> block;
        QString reason;
        QString help;
    };
    const Case cases[] = {
        {"an edit from a newer version",
         [](EditFileWindow& f) {
             testing_support::writeText(f.editFile(), R"({"processVersion": 13, "exposure": 1})");
         },
         QStringLiteral("This edit needs a newer Vellomarine."),
         QStringLiteral("\n\nEdits made with a newer Vellomarine are never overwritten: they stay as they are, "
                        "and the changes made here to those photos can't be saved.")},
        {"a folder that cannot be written",
         [](EditFileWindow& f) {
             fs::remove_all(f.editFile().parent_path());
             testing_support::writeText(f.editFile().parent_path(), "in the way");
         },
         QStringLiteral("couldn't be saved"),
         QStringLiteral("\n\nKeep Vellomarine open to free disk space or allow writing to the folder, then try "
                        "quitting again.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditFileWindow f(R"({"exposure": 0.5})");
        f.w.openInEditor(0);
        ASSERT_EQ(f.shownName(), kFirst);
        c.block(f);
        f.brightenWithKeys(); // not saved yet: the quit saves it

        int questions = 0;
        int alertsDuring = 0;
        const QString text = keepOpenAfterQuit(f, questions, alertsDuring);
        EXPECT_EQ(questions, 1);
        EXPECT_EQ(alertsDuring, 0);
        EXPECT_TRUE(text.startsWith(QString::fromStdString(kFirst + ": "))) << text.toStdString();
        EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(c.help)) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("drive"))) << "no drive is involved";

        // Kept open: the failure was reported by the question, and no alert follows it.
        f.settleWrites();
        EXPECT_EQ(f.w.shownBox(QStringLiteral("errorAlert")), nullptr);
        f.type(Qt::Key_Right);
        ASSERT_TRUE(drainUntil([&] { return f.shownName() == kSecond; })) << "the arrows step";
        f.settleWrites();
        EXPECT_EQ(f.w.shownBox(QStringLiteral("errorAlert")), nullptr);
    }
}

/// The number of alerts and questions the program put up while `run` ran; each is closed.
int boxesDuring(const std::function<void()>& run)
{
    int boxes = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            ++boxes;
            box->done(QMessageBox::Cancel);
        }
    });
    poll.start(5);
    run();
    poll.stop();
    return boxes;
}

TEST(EditFileAlertsShell, APhotoDeletedWhileOpenGetsNoEditFileWhereverItsEditWouldBeSaved)
{
    struct Moment {
        const char* name;
        std::function<void(EditFileWindow&)> save;
    };
    const Moment moments[] = {
        {"the autosave", [](EditFileWindow& f) { f.editor().saveEdit(); }},
        {"a switch to the next photo", [](EditFileWindow& f) { f.type(Qt::Key_Right); }},
        {"closing the editor", [](EditFileWindow& f) { f.type(Qt::Key_Escape); }},
        {"quitting",
         [](EditFileWindow& f) {
             f.w.shell().quit().requestQuit();
             drainUntil([&] { return !f.w.shell().quit().isPending(); });
         }},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        EditFileWindow f("");
        f.w.openInEditor(0);
        ASSERT_EQ(f.shownName(), kFirst);
        f.brightenWithKeys(); // an edit not saved yet

        const fs::path deleted = f.w.photos() / kFirst;
        fs::remove(deleted);
        const int boxes = boxesDuring([&] {
            moment.save(f);
            f.settleWrites();
        });
        EXPECT_FALSE(fs::exists(f.editFile())) << "no edit file for a photo that is gone";
        EXPECT_EQ(boxes, 0) << "nothing to report, nothing to ask";
        EXPECT_FALSE(f.library().unsaved().contains(deleted)) << "nothing left waiting to be saved";
        // The photo leaves the lists; the editor, showing it, goes back to the grid.
        EXPECT_TRUE(drainUntil([&] { return f.library().visible().size() == 1; }));
        EXPECT_NE(f.shownName(), kFirst);
    }
}

} // namespace
