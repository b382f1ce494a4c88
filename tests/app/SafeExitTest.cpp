// Quitting without the window: a termination signal to the real program, and the end of the
// desktop session, each write the edit still waiting for its autosave before the program ends;
// an edit that cannot be written makes the end a failure that names it.
#include "ShellWindow.h"
#include "app/QuitController.h"
#include "app/SafeExit.h"
#include "core/Sidecar.h"
#include "editor/EditorModel.h"
#include "editor/LibraryEditor.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"
#include "support/HangLimit.h"
#include "support/ProgramEnvironment.h"
#include "support/SmallDrive.h"
#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace {

namespace fs = std::filesystem;

/// The real program over a folder holding one sample photo, each run in a sandbox, settings,
/// caches and runtime folder of its own, with an edit pending in its editor.
struct ProgramWithAPendingEdit {
    /// Starts the program once `prepare` has run.
    explicit ProgramWithAPendingEdit(const std::function<void(ProgramWithAPendingEdit&)>& prepare = {})
    {
        fs::create_directories(photos);
        fs::create_directories(sandbox);
        fs::create_directories(temp / "run");
        fs::permissions(temp / "run", fs::perms::owner_all, fs::perm_options::replace);
        fs::copy_file(fs::path(VELLOMARINE_TESTDATA) / "jpeg" / "pentax_ist_d.jpg", photos / "pentax_ist_d.jpg");
        if (prepare)
            prepare(*this);

        QProcessEnvironment environment = testing_support::programEnvironment(temp.path(), sandbox, photos);
        environment.insert("VELLOMARINE_TEST_PENDING_EDIT", "0.8");
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.start(QStringLiteral(VELLOMARINE_EXECUTABLE), {});
    }
    ~ProgramWithAPendingEdit()
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(testing_support::kHangLimitMilliseconds);
        }
    }

    /// Waits until the edit is made; its autosave (0.8 s) has not run yet when this returns.
    ::testing::AssertionResult waitForTheEdit()
    {
        if (!program.waitForStarted(testing_support::kHangLimitMilliseconds))
            return ::testing::AssertionFailure() << "the program did not start";
        QByteArray output;
        while (!output.contains("pending edit") && program.state() == QProcess::Running
               && program.waitForReadyRead(testing_support::kHangLimitMilliseconds))
            output += program.readAllStandardOutput();
        if (!output.contains("pending edit"))
            return ::testing::AssertionFailure() << output.constData() << program.readAllStandardError().constData();
        return ::testing::AssertionSuccess();
    }

    /// Sends `signal` and waits for the end; the program's stderr.
    std::string endWith(int signal)
    {
        ::kill(static_cast<pid_t>(program.processId()), signal);
        EXPECT_TRUE(program.waitForFinished(testing_support::kHangLimitMilliseconds));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "not killed by the signal";
        return program.readAllStandardError().toStdString();
    }

    std::optional<double> writtenExposure() const
    {
        const auto written = core::Sidecar(sandbox).readFolder(photos);
        if (!written)
            return std::nullopt;
        const auto edit = written->edits.find(photos / "pentax_ist_d.jpg");
        if (edit == written->edits.end())
            return std::nullopt;
        return edit->second.exposure;
    }

    testing_support::TempFolder temp;
    const fs::path photos = temp / "Photos";
    const fs::path sandbox = temp / "sandbox";
    /// A drive a test mounts inside `temp`, unmounted before `temp` goes.
    std::unique_ptr<testing_support::SmallDrive> drive;
    QProcess program;
};

struct SignalRow {
    const char* name;
    int signal;
};

void PrintTo(const SignalRow& row, std::ostream* os) { *os << row.name; }

class SafeExitOnSignal : public ::testing::TestWithParam<SignalRow> {};

TEST_P(SafeExitOnSignal, WritesThePendingEditThenEndsNormally)
{
    ProgramWithAPendingEdit run;
    ASSERT_TRUE(run.waitForTheEdit());
    // At once: the edit's autosave (0.8 s) has not run yet.
    const std::string errors = run.endWith(GetParam().signal);
    EXPECT_EQ(run.program.exitCode(), 0) << errors;
    EXPECT_EQ(errors.find("not saved"), std::string::npos) << errors;
    EXPECT_EQ(run.writtenExposure(), std::optional<double>(0.8)) << "the edit reached its sidecar";
}

TEST(SafeExitOnAFullDrive, EndsWithAFailureAndNamesWhatWasNotSaved)
{
    ProgramWithAPendingEdit run([](ProgramWithAPendingEdit& run) {
        // The drive that holds the folder's edit files, filled to the last byte.
        const fs::path storage = core::Sidecar(run.sandbox).directory(run.photos);
        run.drive = std::make_unique<testing_support::SmallDrive>(storage, 64 * 1024);
        if (!run.drive->active())
            return;
        std::FILE* filler = std::fopen((storage / "filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        const std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
        }
        std::fclose(filler);
    });
    if (!run.drive->active())
        GTEST_SKIP() << run.drive->why();
    ASSERT_TRUE(run.waitForTheEdit());
    const std::string errors = run.endWith(SIGTERM);
    EXPECT_EQ(run.program.exitCode(), app::QuitController::kUnsavedStatus) << errors;
    EXPECT_NE(errors.find("quitting with changes not saved:\npentax_ist_d.jpg: "), std::string::npos) << errors;
    EXPECT_NE(errors.find("No space left on device"), std::string::npos) << errors;
    EXPECT_EQ(run.writtenExposure(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Signals, SafeExitOnSignal,
                         ::testing::Values(SignalRow{"Terminate", SIGTERM}, SignalRow{"Interrupt", SIGINT},
                                           SignalRow{"Hangup", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SafeExitOnLogout, TheCommitDataRequestReturnsWithTheEditWritten)
{
    app_testing::ShellWindow w;
    w.openInEditor(0);
    auto* editor = editor::LibraryEditor::modelOf(w.shell().library());
    ASSERT_NE(editor, nullptr);
    core::Adjustments recipe = editor->adjust().value();
    recipe.exposure = -0.6;
    editor->adjust().setValue(recipe); // as a slider does: saved after the autosave delay
    const fs::path edited = w.shell().library().visible().front().url;

    // Inside the application's own event loop, as in the program, with main-queue work pumped
    // as the bound queue would run it.
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, [] { platform::mainQueue().drain(); });
    pump.start(1);
    std::optional<core::Sidecar::FolderEdits> onReturn;
    QTimer::singleShot(0, [&] {
        w.shell().safeExit().saveAndExit(); // what the session's commit-data request runs
        if (auto read = core::Sidecar().readFolder(edited.parent_path()))
            onReturn = *read;
    });
    QTimer::singleShot(testing_support::kHangLimitMilliseconds, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the event loop ended, with no question asked";
    EXPECT_TRUE(w.shell().quit().isQuitting());

    ASSERT_TRUE(onReturn.has_value());
    const auto it = onReturn->edits.find(edited);
    ASSERT_NE(it, onReturn->edits.end()) << "written before the request returned";
    EXPECT_DOUBLE_EQ(it->second.exposure, -0.6);
}

} // namespace
