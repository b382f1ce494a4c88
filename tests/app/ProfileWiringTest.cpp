// The shell's use of the profile: the welcome after the intro, the sidebar's avatar button, the
// settings window's profile row, and the export log written by the shell's exporter.
#include "ShellHarness.h"
#include "app/SettingsWindow.h"
#include "app/Shell.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/RootView.h"
#include "app/Sidebar.h"
#include "app/Updates.h"
#include "app/WelcomeStep.h"
#include "controls/AppearanceStyle.h"
#include "controls/Symbols.h"
#include "controls/WidgetHarness.h"
#include "core/settings/RunMode.h"
#include "core/settings/SettingsStore.h"
#include "export/ExportRun.h"
#include "export/ExportSettings.h"
#include "export/Exporter.h"
#include "library/LibraryKeys.h"
#include "library/LibraryStore.h"
#include "profile/Avatar.h"
#include "profile/AvatarPicker.h"
#include "profile/ExportHistory.h"
#include "profile/IconChooser.h"
#include "profile/Profile.h"
#include "profile/page/ProfileOverlay.h"
#include "profile/page/ProfilePage.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using app_testing::StoreHarness;
using controls::testing::VirtualTime;

// Each row gets its own in-memory store, profile and clock, so neither a stored answer nor a
// running timer carries over into the next row.
TEST(WelcomeStep, ShowsTheWelcomeOnlyWhenNeverAskedAndOutsideTheSandbox)
{
    struct Case {
        std::optional<bool> asked;
        bool sandbox;
        bool welcomes;
    };
    // A missing answer and a stored false both bring the welcome; a stored true suppresses it, and
    // so does the sandbox, even when nothing was ever stored.
    for (const Case& c : {Case{std::nullopt, false, true}, Case{false, false, true}, Case{true, false, false},
                          Case{std::nullopt, true, false}}) {
        SCOPED_TRACE(testing::Message() << "asked " << c.asked.value_or(false) << " sandbox " << c.sandbox);
        VirtualTime time;
        auto settings = core::SettingsStore::makeInMemory("welcome-step");
        // For the rows without an answer the key stays absent, which is a different starting point
        // from a stored false and has to be tried separately.
        if (c.asked)
            settings->setBoolean("profileAsked", *c.asked);
        profile::Profile profile(*settings, {}, [](const QString&) { return true; });
        int checks = 0;
        // The drive check is passed in as a callback that counts its calls, so the test can tell
        // "not yet" (0) from "once" (1) and would notice a second run.
        app::welcomeOrCheckDrives(profile, *settings, c.sandbox, [&checks] { ++checks; });
        EXPECT_EQ(profile.welcoming(), c.welcomes);
        EXPECT_EQ(checks, c.welcomes ? 0 : 1) << "without the welcome the drive check runs at once";
        if (!c.welcomes)
            continue;
        // Finishing the welcome is what stores the answer, so a later start with this store would
        // match the row with a stored true.
        profile.finishWelcome(true);
        EXPECT_EQ(settings->boolean("profileAsked"), true);
        // The two steps bracket the delay: at 0.44 s the check must still be waiting, and at 0.44
        // + 0.02 = 0.46 s it must have run.
        time.advance(0.44);
        EXPECT_EQ(checks, 0);
        time.advance(0.02);
        EXPECT_EQ(checks, 1) << "the drive check follows the end of the welcome by 0.45 s";
    }
}

// The test changes the profile shared by the whole process, so the icon and name are saved first
// and put back at the end. The fatal checks all come before the first change, so an early return
// leaves the profile as it was.
TEST(SidebarProfileButton, ShowsTheProfilesIconAndNamesItInItsTooltip)
{
    auto& profile = profile::Profile::shared();
    const QString icon = profile.icon();
    const QString name = profile.name();
    int shown = 0;
    app::Sidebar sidebar({.showProfile = [&shown] { ++shown; }});
    auto* button = sidebar.findChild<profile::AvatarButton*>("profile");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(shown, 1);
    // The temporary sidebar lives until the end of the full expression, so the button found in it
    // is still valid when its state is read.
    EXPECT_FALSE(app::Sidebar({}).findChild<profile::AvatarButton*>("profile")->isEnabled())
        << "without an action the button is disabled";

    // The spaces and the line break around the name must not show up in the tooltip.
    profile.setName("  Ana\n");
    // The expected text is built from the key sequence in its native form because the spelling of
    // the modifiers differs between platforms.
    const QString shortcut = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P).toString(QKeySequence::NativeText);
    EXPECT_EQ(button->toolTip(), "Ana's profile (" + shortcut + ")");
    profile.setName("<b>Bo</b>");
    // Qt shows a tooltip that looks like HTML as rich text, so a name containing tags has to be
    // escaped to appear literally. The angle brackets become entities, and the user reads exactly
    // what was typed.
    EXPECT_EQ(button->toolTip(), QString("<b>Bo</b>'s profile (%1)").arg(shortcut).toHtmlEscaped());
    // A name made of spaces counts as no name, and the tooltip falls back to its general wording
    // instead of showing an empty possessive.
    profile.setName("   ");
    EXPECT_EQ(button->toolTip(), "Your profile (" + shortcut + ")");
    profile.setIcon("moon.stars.fill");
    EXPECT_EQ(button->icon(), "moon.stars.fill");

    profile.setIcon(icon);
    profile.setName(name);
}

// The row writes to the application-wide defaults and the shared profile, not to the harness's
// settings, which is why the old icon and name are restored at the end.
TEST(SettingsProfileRow, EditsTheNameAndIconAndStoresThemAtOnce)
{
    auto& profile = profile::Profile::shared();
    const QString icon = profile.icon();
    const QString name = profile.name();
    VirtualTime time;
    StoreHarness harness;
    auto store = harness.makeStore();
    app::Updates updates(nullptr);
    app::SettingsWindow window(*store, updates, *harness.settings, false);
    window.show();

    // The field starts with the profile's current name, so it is emptied before typing to make the
    // expected value independent of it.
    window.profileName().clear();
    QTest::keyClicks(&window.profileName(), "Ana ");
    EXPECT_EQ(core::appDefaults().string("profileName"), "Ana ") << "stored as typed";
    EXPECT_EQ(profile.name(), "Ana ");
    window.profileName().selectAll();
    QTest::keyClick(&window.profileName(), Qt::Key_Backspace);
    EXPECT_EQ(core::appDefaults().string("profileName"), "");

    EXPECT_EQ(window.iconChooser(), nullptr);
    QTest::mouseClick(&window.profileIcon(), Qt::LeftButton);
    ASSERT_NE(window.iconChooser(), nullptr);
    // The window hands the chooser out as a more general type. The cast is unchecked, so it has to
    // change together with the class the window creates.
    auto* chooser = static_cast<profile::IconChooser*>(window.iconChooser());
    // Indexes count from zero: this is the third cell of the second picker.
    auto* cell = chooser->pickers()[1]->cells()[2];
    QTest::mouseClick(cell, Qt::LeftButton);
    EXPECT_EQ(core::appDefaults().string("profileIcon"), cell->symbol().toStdString());
    ASSERT_NE(window.iconChooser(), nullptr) << "a pick keeps the chooser open";
    time.advance(0.6);
    EXPECT_TRUE(cell->isChosen());
    for (const auto appearance : {controls::AppearanceMode::light, controls::AppearanceMode::dark}) {
        controls::applyAppearance(appearance);
        QApplication::processEvents();
        EXPECT_TRUE(controls::testing::hasContent(controls::testing::saveScreenshot(
            window, appearance == controls::AppearanceMode::dark ? "app-settings-profile-dark" : "app-settings-profile")));
    }
    // The appearance applies to the whole application, so it is set back before the test goes on.
    controls::applyAppearance(controls::AppearanceMode::system);
    QTest::keyClick(window.iconChooser(), Qt::Key_Escape);
    EXPECT_EQ(window.iconChooser(), nullptr);
    EXPECT_TRUE(window.isVisible()) << "Escape in the chooser closes only the chooser";

    profile.setIcon(icon);
    profile.setName(name);
}

// The photo writer is replaced by one that reports success without writing, so the test covers the
// way from a finished run to the log without decoding or encoding an image.
TEST(ShellExportLog, AnExportRunThatWritesPhotosAddsOneEntry)
{
    auto settings = core::SettingsStore::makeInMemory("shell-export-log");
    app::Shell shell(*settings);
    testing_support::TempFolder temp;
    shell.exporter().setPhotoWriter([](const exporting::PhotoExport&) -> std::expected<void, exporting::ExportFailure> {
        // An empty value of this expected type means success, so both photos count as written.
        return {};
    });
    std::vector<exporting::ExportItem> items;
    for (const char* name : {"a.jpg", "b.jpg"}) {
        core::Photo photo;
        // The paths only name the photos; no file is created at them here.
        photo.url = temp.path() / name;
        photo.name = name;
        items.push_back({photo, core::Adjustments{}});
    }
    auto exportSettings = exporting::ExportSettings::defaults();
    exportSettings.destination = (temp.path() / "out").string();
    shell.exporter().start(items, exportSettings, {});
    // The run finishes asynchronously, so the log is read only after the exporter has stopped.
    ASSERT_TRUE(app_testing::drainUntil([&] { return !shell.exporter().running(); }));
    const auto log = profile::readExportLog(*settings);
    ASSERT_EQ(log.size(), 1u);
    // The log has one entry for the run, carrying the count of 2, and not one entry per photo.
    EXPECT_EQ(log[0].photos, 2);
}

// The favourite key serves as a probe: the library returns false for it while the page holds the
// keys and true once it may act on them again.
TEST(ShellProfilePage, TheMenuAndTheSidebarOpenThePageWhichHoldsTheKeysUntilItCloses)
{
    auto settings = core::SettingsStore::makeInMemory("shell-profile-page");
    app::Shell shell(*settings);
    auto& page = profile::ProfilePage::shared();
    library::KeyPress favourite;
    favourite.key = Qt::Key_Period;
    favourite.text = QStringLiteral(".");
    favourite.focus = library::KeyFocus::photoGrid; // where the favourite key acts

    QAction* command = shell.window().commands().action(QStringLiteral("Your Profile…"));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    command->trigger();
    EXPECT_TRUE(page.holdsKeys());
    EXPECT_FALSE(shell.library().handleKeyDown(favourite)) << "the page has the keys from the request on";
    // Opening and the statistics both complete after the request, so the test waits for both
    // before it looks for the overlay.
    ASSERT_TRUE(app_testing::drainUntil([&] { return page.isOpen() && page.stats(); }));
    auto* overlay = shell.window().findChild<profile::ProfileOverlay*>();
    ASSERT_NE(overlay, nullptr);
    page.close();
    EXPECT_TRUE(shell.library().handleKeyDown(favourite)) << "the library has them again";

    auto* button = shell.window().root().sidebar().findChild<profile::AvatarButton*>("profile");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(page.holdsKeys());
    // The page is shared by the process, so it is closed again to keep later tests from finding
    // their keys held.
    page.close();
}

TEST(ShellKeys, TheWelcomeHoldsTheLibrarysKeys)
{
    auto settings = core::SettingsStore::makeInMemory("shell-keys");
    app::Shell shell(*settings);
    auto& profile = profile::Profile::shared();
    library::KeyPress favourite;
    favourite.key = Qt::Key_Period;
    favourite.text = QStringLiteral(".");
    favourite.focus = library::KeyFocus::photoGrid; // where the favourite key acts

    profile.setWelcoming(true);
    EXPECT_FALSE(shell.library().handleKeyDown(favourite)) << "the welcome has the keys";
    // This also takes the shared profile out of its welcoming state. The check before it is not
    // fatal, so the line is reached even when that check fails.
    profile.endWelcome();
    EXPECT_TRUE(shell.library().handleKeyDown(favourite)) << "the library has them again";
}

} // namespace
