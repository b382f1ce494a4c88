// What a quit ends with. The program reports a clean end (exit status 0) only when every change
// was written or the user chose "Quit Without Saving"; a quit nobody could answer (a termination
// signal, the desktop session ending) that lost changes ends with a failure status and names them
// on stderr. And a quit never makes the edits wait for an export that is stopping.
#include "ExportViewsFixture.h"
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/QuitController.h"
#include "app/RootView.h"
#include "app/SafeExit.h"
#include "controls/WidgetHarness.h"
#include "core/Sidecar.h"
#include "editor/EditorModel.h"
#include "editor/LibraryEditor.h"
#include "export/Exporter.h"
#include "export_views/BoltExportButton.h"
#include "export_views/ExportOverlay.h"
#include "export_views/ExportSheet.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"
#include "support/FreshChild.h"
#include "support/HangLimit.h"
#include "support/TempFolder.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

// Named: the test files of a folder are compiled together.
namespace quit_outcome {

namespace fs = std::filesystem;
using app_testing::ShellWindow;
using testing_support::drainUntil;

constexpr int kTimedOut = 99;
constexpr int kKeptOpen = 98;

/// Runs the application's own event loop, as `main` does, with `request` as its first event,
/// until the loop ends (its exit status) or the quit is answered "keep open" (`kKeptOpen`);
/// `kTimedOut` when neither comes within the hang limit. Main-queue work is pumped as the bound
/// queue would run it.
int runUntilAnswered(ShellWindow& w, const std::function<void()>& request)
{
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, [] { platform::mainQueue().drain(); });
    pump.start(1);
    QObject::connect(&w.shell().quit(), &app::QuitController::answered, &pump, [](bool quitting) {
        if (!quitting)
            QCoreApplication::exit(kKeptOpen);
    });
    QTimer::singleShot(0, request);
    QTimer::singleShot(testing_support::kHangLimitMilliseconds, [] { QCoreApplication::exit(kTimedOut); });
    return QCoreApplication::exec();
}

/// Marks the first photo a favourite with "." in the grid, as a user does.
void favouriteTheFirstPhoto(ShellWindow& w)
{
    library::LibraryStore& library = w.shell().library();
    library.select({library.visible().front().url}, library.visible().front().url);
    w.focusGrid();
    QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_Period, QStringLiteral("."), Qt::NoModifier);
    platform::mainQueue().drain();
}

/// Every write into the photo folder's edit storage fails from now on: a file stands where the
/// folder of its edit and favourites files belongs.
void blockTheEditStorage(ShellWindow& w)
{
    const fs::path storage = core::Sidecar().directory(w.photos());
    fs::remove_all(storage);
    testing_support::writeText(storage, "in the way");
}

enum class Request { signal, menuQuit, windowClose };
enum class Answer { none, keepOpen, quitWithoutSaving };

struct OutcomeRow {
    const char* name;
    bool writesFail;
    Request request;
    Answer answer; ///< what the user answers the question with, should it come
    int status;    ///< the loop's exit status, or kKeptOpen
    int questions;
    bool namesTheLossOnStderr;
};

void PrintTo(const OutcomeRow& row, std::ostream* os) { *os << row.name; }

class QuitOutcomeShell : public ::testing::TestWithParam<OutcomeRow> {};

TEST_P(QuitOutcomeShell, SuccessOnlyWhenNothingWasLostThatTheUserDidNotGiveUp)
{
    const OutcomeRow& row = GetParam();
    ShellWindow w;
    ASSERT_TRUE(drainUntil([&] { return !w.shell().library().visible().empty(); }));
    if (row.writesFail)
        blockTheEditStorage(w);
    favouriteTheFirstPhoto(w);
    ASSERT_EQ(w.shell().library().favorites().size(), 1u);
    if (row.writesFail) {
        QMessageBox* said = w.waitForBox(QStringLiteral("errorAlert"));
        ASSERT_NE(said, nullptr) << "the failed write says so at once";
        said->done(QMessageBox::Ok);
        ASSERT_FALSE(w.shell().library().unsavedFavorites().empty());
    } else {
        ASSERT_TRUE(drainUntil([&] { return w.shell().library().unsavedFavorites().empty(); }));
    }

    // The question runs its own loop: it is answered from inside it.
    int questions = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->objectName() == QStringLiteral("errorAlert") || box->isHidden())
            return;
        ++questions;
        const QString button =
            row.answer == Answer::quitWithoutSaving ? QStringLiteral("Quit Without Saving") : QStringLiteral("Keep Open");
        if (QAbstractButton* chosen = ShellWindow::boxButton(*box, button))
            chosen->click();
    });
    answer.start(5);

    testing::internal::CaptureStderr();
    const int status = runUntilAnswered(w, [&] {
        switch (row.request) {
        case Request::signal: w.shell().safeExit().saveAndExit(); break; // what SIGTERM, SIGINT and SIGHUP run
        case Request::menuQuit: w.shell().window().commands().action(QStringLiteral("Quit"))->trigger(); break;
        case Request::windowClose: w.shell().window().close(); break;
        }
    });
    const std::string stderrText = testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, row.status) << stderrText;
    EXPECT_EQ(questions, row.questions);
    const bool namesTheLoss = stderrText.find("quitting with changes not saved") != std::string::npos
                              && stderrText.find("Favorites in Photos: ") != std::string::npos;
    EXPECT_EQ(namesTheLoss, row.namesTheLossOnStderr) << stderrText;
    EXPECT_EQ(w.shell().library().unsavedFavorites().empty(), !row.writesFail) << "what failed is still held";
}

INSTANTIATE_TEST_SUITE_P(
    Quits, QuitOutcomeShell,
    ::testing::Values(
        // Nobody is there to answer: a loss is a failure, on stderr and in the exit status.
        OutcomeRow{"SignalAfterAFailedFavourite", true, Request::signal, Answer::none, app::QuitController::kUnsavedStatus,
                   0, true},
        OutcomeRow{"SignalWithEverythingSaved", false, Request::signal, Answer::none, 0, 0, false},
        // The user decides: giving the changes up is a clean end; keeping open ends nothing.
        OutcomeRow{"QuitMenuQuitWithoutSaving", true, Request::menuQuit, Answer::quitWithoutSaving, 0, 1, false},
        OutcomeRow{"ClosingTheWindowQuitWithoutSaving", true, Request::windowClose, Answer::quitWithoutSaving, 0, 1,
                   false},
        OutcomeRow{"QuitMenuKeepOpen", true, Request::menuQuit, Answer::keepOpen, kKeptOpen, 1, false},
        OutcomeRow{"QuitMenuWithEverythingSaved", false, Request::menuQuit, Answer::none, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

/// The program over two photos, exporting both through the sheet as a user does, with every
/// photo's write held until the test lets it go (as a full-size encode holds a run's stop for
/// seconds: a photo in flight finishes before the run does), and a pending edit in the editor
/// made after the export began.
struct ExportingWithAPendingEdit {
    ExportingWithAPendingEdit()
    {
        EXPECT_TRUE(drainUntil([&] { return w.shell().library().visible().size() == 2; }));
        w.shell().exporter().setPhotoWriter(held.writer());
        w.focusGrid();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        platform::mainQueue().drain();
        QAction* command = w.shell().window().commands().action(QStringLiteral("Export…"));
        EXPECT_TRUE(command->isEnabled());
        command->trigger();
        export_views::ExportOverlay& overlay = *w.root().exportOverlay();
        EXPECT_TRUE(drainUntil([&] { return overlay.sheet() != nullptr; }));
        time.advance(0.4);
        export_views::ExportSheet& sheet = *overlay.sheet();
        app_testing::ExportViewsFixture::chooseFolder(sheet, w.photos().parent_path() / "Exports");
        QTest::mouseClick(&sheet.exportButton(), Qt::LeftButton);
        EXPECT_TRUE(drainUntil([&] { return held.entered > 0; })) << "a photo is being written";

        w.openInEditor(0);
        editor::EditorModel* editor = editor::LibraryEditor::modelOf(w.shell().library());
        EXPECT_NE(editor, nullptr);
        edited = w.shell().library().visible().front().url;
        core::Adjustments recipe = editor->adjust().value();
        recipe.exposure = 0.8;
        editor->adjust().setValue(recipe); // as a slider does: saved after the autosave delay
        EXPECT_TRUE(w.shell().exporter().running());
    }
    ~ExportingWithAPendingEdit()
    {
        held.release();
        // No writer may still be inside `held` when it goes.
        drainUntil([&] { return !w.shell().exporter().running(); });
    }

    bool editWritten() const
    {
        const auto written = core::Sidecar().readFolder(edited.parent_path());
        if (!written)
            return false;
        const auto it = written->edits.find(edited);
        return it != written->edits.end() && it->second.exposure == 0.8;
    }

    controls::testing::VirtualTime time;
    app_testing::HeldWriter held;
    ShellWindow w;
    fs::path edited;
};

TEST(QuitDuringExportShell, ASignalWritesThePendingEditWhileTheExportIsStillStopping)
{
    ExportingWithAPendingEdit f;
    // The export is let go only once the edit is on disk: an edit waiting for the run's stop
    // would never be written, and the quit would end at its time bound with status 1.
    bool writtenWhileExporting = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!f.editWritten())
            return;
        writtenWhileExporting = f.w.shell().exporter().running();
        watch.stop();
        f.held.release();
    });
    watch.start(5);

    testing::internal::CaptureStderr();
    const int status = runUntilAnswered(f.w, [&] { f.w.shell().safeExit().saveAndExit(); });
    const std::string stderrText = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(writtenWhileExporting) << "the edit did not wait for the export";
    EXPECT_EQ(status, 0) << "everything was saved: " << stderrText;
    EXPECT_TRUE(f.w.shell().quit().isQuitting());
    EXPECT_FALSE(f.w.shell().exporter().running()) << "the run ended before the loop did";
    EXPECT_TRUE(f.w.shell().exporter().wasCancelled());
    EXPECT_TRUE(f.editWritten());
}

TEST(QuitDuringExportShell, AnEditMadeWhileTheExportStopsIsWrittenToo)
{
    ExportingWithAPendingEdit f;
    // Once the first save has answered, the user changes the edit again before the run stops.
    editor::EditorModel* editor = editor::LibraryEditor::modelOf(f.w.shell().library());
    ASSERT_NE(editor, nullptr);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!f.editWritten())
            return;
        watch.stop();
        core::Adjustments recipe = editor->adjust().value();
        recipe.exposure = 0.3;
        editor->adjust().setValue(recipe);
        f.held.release();
    });
    watch.start(5);

    const int status = runUntilAnswered(f.w, [&] { f.w.shell().quit().requestQuit(); });

    EXPECT_EQ(status, 0);
    const auto written = core::Sidecar().readFolder(f.edited.parent_path());
    ASSERT_TRUE(written.has_value());
    const auto it = written->edits.find(f.edited);
    ASSERT_NE(it, written->edits.end());
    EXPECT_DOUBLE_EQ(it->second.exposure, 0.3) << "the later change reached its sidecar";
}

// The time bound holds while an export will not stop: the process ends at the bound with the
// save's answer, 0 here because the edit was written. Run in a fresh child, which the bound ends.
TEST(QuitDuringExportShell, AnExportThatNeverStopsEndsTheSignalQuitAtTheBoundWithTheSavesAnswer)
{
    constexpr const char* kChild = "VELLOMARINE_TEST_EXPORT_NEVER_STOPS";
    constexpr int kReturned = 70;
    constexpr int kWrittenEarly = 72;
    if (std::getenv(kChild)) {
        ExportingWithAPendingEdit f; // never let go
        if (f.editWritten())
            std::_Exit(kWrittenEarly);
        QTimer pump;
        QObject::connect(&pump, &QTimer::timeout, [] { platform::mainQueue().drain(); });
        pump.start(1);
        QTimer::singleShot(0, [&] { f.w.shell().safeExit().saveAndExit(); });
        QCoreApplication::exec();
        std::_Exit(kReturned);
    }
    // What the child leaves behind (it ends without tearing down) goes with this folder.
    testing_support::TempFolder scratch;
    const char* previous = std::getenv("TMPDIR");
    const std::optional<std::string> previousTemp = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("TMPDIR", scratch.path().c_str(), 1);
    const int status = testing_support::runTestInFreshChild(
        kChild, "QuitDuringExportShell.AnExportThatNeverStopsEndsTheSignalQuitAtTheBoundWithTheSavesAnswer", 71);
    if (previousTemp)
        ::setenv("TMPDIR", previousTemp->c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(status, 0) << "1: the save did not finish within the bound; 70: the bound did not end the process; "
                            "72: the edit was not pending";
}

} // namespace quit_outcome
