// Quitting without the window: a termination signal to the real program, and the end of the
// desktop session, each write the edit still waiting for its autosave before the program ends.
#include "ShellWindow.h"
#include "app/QuitController.h"
#include "app/SafeExit.h"
#include "core/Sidecar.h"
#include "editor/EditorModel.h"
#include "editor/LibraryEditor.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"
#include "support/HangLimit.h"
#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

namespace {

namespace fs = std::filesystem;

struct SignalRow {
    const char* name;
    int signal;
};

void PrintTo(const SignalRow& row, std::ostream* os) { *os << row.name; }

class SafeExitOnSignal : public ::testing::TestWithParam<SignalRow> {};

TEST_P(SafeExitOnSignal, WritesThePendingEditThenEndsNormally)
{
    testing_support::TempFolder temp;
    const fs::path photos = temp / "Photos";
    const fs::path sandbox = temp / "sandbox";
    fs::create_directories(photos);
    fs::create_directories(sandbox);
    fs::copy_file(fs::path(VELLOMARINE_TESTDATA) / "jpeg" / "pentax_ist_d.jpg", photos / "pentax_ist_d.jpg");

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("VELLOMARINE_SCRIPT");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((temp / "config").string()));
    environment.insert("XDG_CACHE_HOME", QString::fromStdString((temp / "cache").string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString((temp / "data").string()));
    environment.insert("VELLOMARINE_SANDBOX", QString::fromStdString(sandbox.string()));
    environment.insert("VELLOMARINE_TEST_FOLDER", QString::fromStdString(photos.string()));
    environment.insert("VELLOMARINE_TEST_PENDING_EDIT", "0.8");
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(QStringLiteral(VELLOMARINE_EXECUTABLE), {});
    ASSERT_TRUE(program.waitForStarted(testing_support::kHangLimitMilliseconds));

    QByteArray output;
    while (!output.contains("pending edit") && program.state() == QProcess::Running && program.waitForReadyRead(testing_support::kHangLimitMilliseconds))
        output += program.readAllStandardOutput();
    ASSERT_TRUE(output.contains("pending edit")) << output.constData() << program.readAllStandardError().constData();

    // At once: the edit's autosave (0.8 s) has not run yet.
    ::kill(static_cast<pid_t>(program.processId()), GetParam().signal);
    ASSERT_TRUE(program.waitForFinished(testing_support::kHangLimitMilliseconds));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "not killed by the signal";
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().constData();

    const auto written = core::Sidecar(sandbox).readFolder(photos);
    ASSERT_TRUE(written.has_value());
    const auto edit = written->edits.find(photos / "pentax_ist_d.jpg");
    ASSERT_NE(edit, written->edits.end()) << "the edit reached its sidecar";
    EXPECT_DOUBLE_EQ(edit->second.exposure, 0.8);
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
