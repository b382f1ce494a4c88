// Quitting the real program: Ctrl+Q, File > Quit and closing the window each end the event loop
// once, after the open edit is written to its sidecar.
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/QuitController.h"
#include "core/Sidecar.h"
#include "editor/EditorModel.h"
#include "editor/LibraryEditor.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"
#include "support/HangLimit.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace fs = std::filesystem;

constexpr int kTimedOut = 99;

/// Runs the application's own event loop, as `main` does, with `request` as its first event;
/// returns the loop's exit code, or `kTimedOut` when the program did not end within the hang limit.
/// Main-queue work is pumped as the bound queue would run it.
int runUntilExit(const std::function<void()>& request)
{
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, [] { platform::mainQueue().drain(); });
    pump.start(1);
    QTimer::singleShot(0, request);
    QTimer::singleShot(testing_support::kHangLimitMilliseconds, [] { QCoreApplication::exit(kTimedOut); });
    return QCoreApplication::exec();
}

QAction* menuAction(QWidget& window, const QString& text)
{
    for (QAction* action : window.findChildren<QAction*>())
        if (action->text() == text)
            return action;
    return nullptr;
}

struct QuitRow {
    const char* name;
    bool pendingEdit;
    std::function<void(app_testing::ShellWindow&)> request;
};

void PrintTo(const QuitRow& row, std::ostream* os) { *os << row.name; }

class QuitShell : public ::testing::TestWithParam<QuitRow> {};

TEST_P(QuitShell, EndsTheLoopOnceWithTheEditWritten)
{
    app_testing::ShellWindow w;
    fs::path edited;
    if (GetParam().pendingEdit) {
        w.openInEditor(0);
        auto* editor = editor::LibraryEditor::modelOf(w.shell().library());
        ASSERT_NE(editor, nullptr);
        core::Adjustments recipe = editor->adjust().value();
        recipe.exposure = 0.8;
        editor->adjust().setValue(recipe); // as a slider does: saved after the autosave delay
        edited = w.shell().library().visible().front().url;
    }
    int answers = 0;
    QObject::connect(&w.shell().quit(), &app::QuitController::answered, [&] { ++answers; });

    EXPECT_EQ(runUntilExit([&] { GetParam().request(w); }), 0) << "the program ended";
    EXPECT_EQ(answers, 1) << "saved once, never asked again by the closing windows";
    EXPECT_TRUE(w.shell().quit().isQuitting());
    if (GetParam().pendingEdit) {
        const auto written = core::Sidecar().readFolder(edited.parent_path());
        ASSERT_TRUE(written.has_value());
        const auto it = written->edits.find(edited);
        ASSERT_NE(it, written->edits.end()) << "the edit reached its sidecar";
        EXPECT_DOUBLE_EQ(it->second.exposure, 0.8);
    }
}

void quitFromTheMenu(app_testing::ShellWindow& w)
{
    QAction* quit = menuAction(w.shell().window(), QStringLiteral("Quit"));
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->trigger();
}

void closeTheWindow(app_testing::ShellWindow& w) { w.shell().window().close(); }

INSTANTIATE_TEST_SUITE_P(Requests, QuitShell,
                         ::testing::Values(QuitRow{"MenuCommand", false, quitFromTheMenu},
                                           QuitRow{"MenuCommandWithPendingEdit", true, quitFromTheMenu},
                                           QuitRow{"ClosingTheWindow", false, closeTheWindow},
                                           QuitRow{"ClosingTheWindowWithPendingEdit", true, closeTheWindow}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
