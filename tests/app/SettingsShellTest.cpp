// The settings window as the menu opens it: the icon chooser is a popover under the avatar that
// leaves the window's size alone, and Escape or Ctrl+W close the window as they close others.
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/SettingsWindow.h"
#include "controls/AppearanceStyle.h"
#include "controls/WidgetHarness.h"
#include "platform/MainQueue.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Picks the command a user would pick, then drains the main queue so that work the command queued
// has run before the shell is asked for its window. The reference is to the shell's own window, so
// callers must not use it once that window has closed.
app::SettingsWindow& openSettings(app_testing::ShellWindow& w)
{
    w.shell().window().commands().action(QStringLiteral("Preferences…"))->trigger();
    platform::mainQueue().drain();
    app::SettingsWindow* settings = w.shell().settingsWindow();
    EXPECT_NE(settings, nullptr);
    EXPECT_TRUE(settings && settings->isVisible());
    return *settings;
}

TEST(SettingsShell, TheIconChooserIsAPopoverUnderTheAvatarAndTheWindowKeepsItsSize)
{
    // Declared ahead of the shell window, so the virtual clock exists for the window's whole life.
    controls::testing::VirtualTime time;
    app_testing::ShellWindow w;
    app::SettingsWindow& settings = openSettings(w);
    QApplication::processEvents();
    // Measured after pending layout events have run; otherwise a late first layout could pass for
    // growth caused by the chooser.
    const QSize size = settings.size();

    QTest::mouseClick(&settings.profileIcon(), Qt::LeftButton);
    QWidget* chooser = settings.iconChooser();
    ASSERT_NE(chooser, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(settings.size(), size) << "the window does not grow to hold the chooser";
    QWidget* popover = chooser->window();
    EXPECT_NE(popover, &settings) << "the chooser lies over the window, not in it";
    EXPECT_EQ(popover->windowType(), Qt::Popup);
    // The popover is a top-level window with its geometry in screen coordinates, so the avatar's
    // corner is mapped to the screen before comparing. QRect's bottom is top + height - 1: an
    // avatar at 100 with height 40 ends at 139, and the popover may start at 140.
    const QRect avatar(settings.profileIcon().mapToGlobal(QPoint(0, 0)), settings.profileIcon().size());
    EXPECT_GT(popover->geometry().top(), avatar.bottom()) << "hangs below the avatar";
    // These two bounds ask only that the avatar's centre lies within the popover's width, not that
    // the popover is centred on it.
    EXPECT_GE(popover->geometry().right(), avatar.center().x());
    EXPECT_LE(popover->geometry().left(), avatar.center().x());
    for (const bool dark : {false, true}) {
        controls::applyAppearance(dark ? controls::AppearanceMode::dark : controls::AppearanceMode::light);
        QApplication::processEvents();
        time.advance(0.5);
        controls::testing::saveScreenshot(*popover, dark ? QStringLiteral("app-settings-icon-popover-dark")
                                                         : QStringLiteral("app-settings-icon-popover"));
    }
    controls::applyAppearance(controls::AppearanceMode::system);

    QTest::keyClick(chooser, Qt::Key_Escape);
    EXPECT_EQ(settings.iconChooser(), nullptr) << "the first Escape closes the chooser";
    EXPECT_TRUE(settings.isVisible()) << "and only the chooser";
}

TEST(SettingsShell, EscapeAndCtrlWCloseTheSettingsWindow)
{
    app_testing::ShellWindow w;
    // A key press and where it is sent: to the window itself, or to the name field, which as a
    // text field could take the key for editing.
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool inNameField;
    };
    for (const Case c : {Case{"Escape", Qt::Key_Escape, {}, false}, Case{"Ctrl+W", Qt::Key_W, Qt::ControlModifier, false},
                         Case{"Escape while typing the name", Qt::Key_Escape, {}, true},
                         Case{"Ctrl+W while typing the name", Qt::Key_W, Qt::ControlModifier, true}}) {
        SCOPED_TRACE(c.name);
        app::SettingsWindow& settings = openSettings(w);
        QWidget* target = &settings;
        if (c.inNameField) {
            settings.profileName().setFocus(Qt::OtherFocusReason);
            target = &settings.profileName();
        }
        // The window deletes itself once closed.
        const QPointer<app::SettingsWindow> shown(&settings);
        QTest::keyClick(target, c.key, c.modifiers);
        platform::mainQueue().drain();
        // Both ways of closing count: the guarded pointer has turned null, or the window is still
        // there but hidden.
        EXPECT_TRUE(!shown || !shown->isVisible());
    }
}

} // namespace
