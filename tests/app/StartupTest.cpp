/*
 * Runs the built program once as a separate process in throwaway folders, and calls the drive
 * check and the subtitle function directly in the test's own process. The process is judged by its
 * exit code and output alone.
 */
#include "app/DriveAccess.h"
#include "app/WindowSubtitle.h"
#include "support/HangLimit.h"
#include "support/TempFolder.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

TEST(Startup, TheSandboxRunShowsTheFirstWindowAndTheScriptGuardEndsIt)
{
    testing_support::TempFolder temp;
    // A user's settings that the sandbox must not read: it starts from its own file.
    const auto config = temp / "config";
    std::filesystem::create_directories(config / "vellomarine");
    QProcess program;
    // Starts from the inherited environment, so that the program finds what it needs, and
    // overrides only what would tie it to a display or to the user's folders.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(config.string()));
    environment.insert("XDG_CACHE_HOME", QString::fromStdString((temp / "cache").string()));
    environment.insert("VELLOMARINE_SCRIPT", "");
    // A sandbox of its own, so that its single-instance guard meets no other test's program.
    environment.insert("VELLOMARINE_SANDBOX", QString::fromStdString((temp / "sandbox").string()));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VELLOMARINE_EXECUTABLE), {});
    // Also false when the program could not be started, so the checks below only see a finished
    // run.
    ASSERT_TRUE(program.waitForFinished(testing_support::kHangLimitMilliseconds));

    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_TRUE(program.readAllStandardOutput().contains("[script] FAIL:"));
}

TEST(Startup, TheDriveCheckFindsNothingToAskOnLinux)
{
    auto& access = app::DriveAccess::shared();
    access.checkDrives();
    EXPECT_EQ(access.stage(), app::DriveAccess::Stage::hidden);
}

TEST(WindowSubtitle, GridTextInTheLibraryPixelSizeInTheEditor)
{
    const QString grid = QStringLiteral("248 Photos · 3 selected · reading photo info…");
    EXPECT_EQ(app::windowSubtitle(grid, false, 6000, 4000), grid);
    EXPECT_EQ(app::windowSubtitle(grid, true, 6000, 4000), QStringLiteral("6000 × 4000"));
    EXPECT_EQ(app::windowSubtitle(grid, true, 0, 0), QString()) << "size not known yet";
    // The fraction is cut off, not rounded: 6000.7 gives 6000.
    EXPECT_EQ(app::windowSubtitle(grid, true, 6000.7, 4000.2), QStringLiteral("6000 × 4000"));
}

} // namespace
