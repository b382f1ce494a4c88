/*
 * Checks the settings window by itself, built on a store harness without the shell. The tests
 * cover which optional rows exist, whether edits travel from control to store and back, and how
 * the window reads in light and dark. Each one makes a store and an updates object first and then
 * the window, which takes them by reference, so they outlive it. The window's controls are driven
 * directly and the results read from the store, the settings or the rendered picture.
 */
#include "ShellHarness.h"
#include "app/SettingsWindow.h"
#include "app/Updates.h"
#include "controls/AppearanceStyle.h"
#include "controls/FlatSegmented.h"
#include "controls/WidgetHarness.h"
#include "library/LibrarySlice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

using app_testing::StoreHarness;

/// An updater that is simply there; what it does is the updates tests' business.
class PresentUpdater final : public app::Updater {
public:
    bool canCheck() const override { return true; }
    bool checksAutomatically() const override { return m_automatic; }
    void setChecksAutomatically(bool on) override { m_automatic = on; }
    void checkInBackground() override {}
    void checkForUpdates() override {}
    void setOnChanged(std::function<void()>) override {}

private:
    bool m_automatic = true;
};

// Without an updater the updates object gets a null pointer, the case in which the window must
// offer no automatic updates control.
std::unique_ptr<app::Updates> makeUpdates(bool withUpdater)
{
    return std::make_unique<app::Updates>(withUpdater ? std::make_unique<PresentUpdater>() : nullptr);
}

TEST(SettingsWindow, TheUpdateAndUsageRowsAppearOnlyWithAnUpdaterAndAnAnalyticsIdentifier)
{
    StoreHarness harness;
    auto store = harness.makeStore();
    // All four combinations are tried, so neither row can depend on the other: with an updater but
    // no identifier, for example, the updates control exists and the usage one is null.
    for (const bool withUpdater : {false, true}) {
        for (const bool withIdentifier : {false, true}) {
            auto updates = makeUpdates(withUpdater);
            app::SettingsWindow window(*store, *updates, *harness.settings, withIdentifier);
            EXPECT_EQ(window.automaticUpdates() != nullptr, withUpdater);
            EXPECT_EQ(window.shareUsage() != nullptr, withIdentifier);
        }
    }
}

TEST(SettingsWindow, EachControlEditsWhatItShowsAndFollowsChangesMadeElsewhere)
{
    StoreHarness harness;
    auto store = harness.makeStore();
    auto updates = makeUpdates(false);
    app::SettingsWindow window(*store, *updates, *harness.settings, true);
    window.show();

    // The control goes by position: 2 is dark here, and 1 is the light choice awaited below.
    window.appearance().choose(2);
    EXPECT_EQ(store->appearance(), library::AppearanceMode::dark);
    store->setAppearance(library::AppearanceMode::light); // from the menu
    app_testing::drainUntil([&] { return window.appearance().selectedIndex() == 1; });

    // The filmstrip starts out shown, so one click must hide it, both in the live store and in the
    // saved settings.
    window.photoBar().click();
    EXPECT_FALSE(store->showsFilmstrip());
    EXPECT_EQ(harness.settings->boolean("showsFilmstrip"), false);

    ASSERT_TRUE(window.shareUsage()->isChecked()) << "shared unless turned off";
    window.shareUsage()->click();
    EXPECT_EQ(harness.settings->boolean(app::SettingsWindow::kShareUsageKey), false);
    store->setAppearance(library::AppearanceMode::system);
}

TEST(SettingsWindow, ScreenshotsInBothAppearances)
{
    StoreHarness harness;
    auto store = harness.makeStore();
    auto updates = makeUpdates(true);
    app::SettingsWindow window(*store, *updates, *harness.settings, true);
    window.show();
    for (const auto appearance : {controls::AppearanceMode::light, controls::AppearanceMode::dark}) {
        // Switched while the window is open, as the appearance control itself does.
        controls::applyAppearance(appearance);
        // Lets the palette change reach the widgets before the picture is taken.
        QApplication::processEvents();
        const QString name = appearance == controls::AppearanceMode::dark ? QStringLiteral("app-settings-window-dark")
                                                                           : QStringLiteral("app-settings-window");
        const QImage shot = controls::testing::saveScreenshot(window, name);
        EXPECT_TRUE(controls::testing::hasContent(shot));
        // The caption is secondary text of the appearance shown, never the other one's.
        const QLabel* caption = window.findChild<QLabel*>("usageCaption");
        ASSERT_NE(caption, nullptr);
        const QColor text = caption->palette().color(QPalette::WindowText);
        const QColor ground = window.palette().color(QPalette::Window);
        // Lightness runs from 0 to 255. A caption left with the dark look's pale text, say 200 on
        // a light ground of 240, differs by only 40 and fails.
        EXPECT_GT(std::abs(text.lightness() - ground.lightness()), 60) << name.toStdString();
    }
    controls::applyAppearance(controls::AppearanceMode::system);
}

} // namespace
