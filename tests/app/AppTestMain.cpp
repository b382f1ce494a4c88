// The shell's tests share one offscreen QApplication. The process clock is a manual one that
// stands still before every test's own virtual time, so a frame tick a test left scheduled
// comes due at once in the next test that moves time (see controls::testing::VirtualTime).
//
// Each run of this program gets a sandbox of its own, made empty here and removed at the end, and
// starts with no folders: neither the user's folder list nor what an earlier run left in a shared
// sandbox reaches a test. Every shell a test builds keeps its settings in a store of its own too
// (see ShellWindow), so tests never see each other's folders, whatever their order. Its home
// folder lies in the sandbox as well, so nothing a test does reaches the user's own.
#include "core/settings/RunMode.h"
#include "platform/Clock.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const testing_support::TempFolder sandbox;
    setenv("VELLOMARINE_SANDBOX", sandbox.path().c_str(), 1);
    setenv("VELLOMARINE_TEST_FOLDER", "", 1);
    // The user's own folders are out of reach too: an export a test's keys start with the
    // default settings goes to the Pictures folder of a home inside the sandbox.
    const std::filesystem::path home = sandbox.path() / "home";
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    // Qt's own settings (the file dialog's, saved when a dialog goes) stay here too. Qt fixes
    // their folder when first asked for it; a test that points HOME at a folder of its own for
    // a while would otherwise take them there, and a dialog closing after that folder was
    // removed would make it again.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString((home / ".config").string()));
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    platform::ManualClock standingClock(0.0);
    platform::ScopedClockOverride override(standingClock);
    const int result = RUN_ALL_TESTS();
    // Written now, while the sandbox is still there; the write at exit then finds nothing to do.
    (void)core::appDefaults().flush();
    return result;
}
