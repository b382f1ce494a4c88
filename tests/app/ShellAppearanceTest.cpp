// The shell applies the user's appearance from the start and follows every change.

#include "app/Shell.h"
#include "core/settings/SettingsStore.h"
#include "library/LibraryStore.h"

#include <QApplication>
#include <QPalette>

#include <gtest/gtest.h>

// Changes go in through the library store alone and are read from the application's palette, so
// the shell has to carry them across. The bounds, on a scale of 0 to 255, leave room for the exact
// colours to vary.
TEST(ShellAppearance, TheChosenAppearanceReachesTheWholeApplication)
{
    const auto settings = core::SettingsStore::makeInMemory("shell-appearance");
    app::Shell shell(*settings);
    const auto windowLightness = [] { return QApplication::palette().color(QPalette::Window).lightness(); };

    shell.library().setAppearance(library::AppearanceMode::dark);
    EXPECT_LT(windowLightness(), 100);
    shell.library().setAppearance(library::AppearanceMode::light);
    EXPECT_GT(windowLightness(), 200);
    shell.library().setAppearance(library::AppearanceMode::system);
}
