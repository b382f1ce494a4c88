// The keyboard after a popover closes, in the real window: Escape closes the icon chooser and
// hands the keys back to what had them, so the next Escape or Return does what it did before
// the chooser opened (the welcome skips or continues, the profile page closes).
#include "ShellHarness.h"
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "controls/FlatPopover.h"
#include "controls/WidgetHarness.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"
#include "profile/IconChooser.h"
#include "profile/Profile.h"
#include "profile/WelcomeOverlay.h"
#include "profile/page/ProfileOverlay.h"
#include "profile/page/ProfilePage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using controls::testing::VirtualTime;

/// The icon chooser's popover shown over `window`, or null.
controls::FlatPopover* shownChooser(QWidget& window)
{
    for (auto* chooser : window.findChildren<profile::IconChooser*>()) {
        auto* popover = qobject_cast<controls::FlatPopover*>(chooser->parentWidget());
        if (popover && popover->isShown())
            return popover;
    }
    return nullptr;
}

/// A key as the user types it: to whatever has the keyboard focus.
void typeToFocus(Qt::Key key)
{
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << "something holds the keyboard focus";
    QTest::keyClick(focused, key);
}

/// The welcome of the real window (shown as on a first start), restored to no welcome and the
/// earlier name when the test ends.
struct ChooserWelcomeShell {
    ChooserWelcomeShell()
    {
        QApplication::setActiveWindow(&window.shell().window());
        profile.setName({});
        profile.setWelcoming(true);
        time.advance(0.5); // the card is in and the name field has the focus
    }
    ~ChooserWelcomeShell()
    {
        if (profile.welcoming())
            profile.endWelcome();
        profile.setName(nameBefore);
        time.advance(1.0);
    }

    profile::WelcomeOverlay& overlay() { return *window.shell().window().findChild<profile::WelcomeOverlay*>(); }
    QAbstractButton* button(const char* name)
    {
        return overlay().card() ? overlay().card()->findChild<QAbstractButton*>(name) : nullptr;
    }
    /// Opens the icon chooser from "More…" and closes it with Escape.
    void chooseAndEscape()
    {
        QAbstractButton* more = button("more");
        ASSERT_NE(more, nullptr);
        QTest::mouseClick(more, Qt::LeftButton);
        time.advance(0.5);
        controls::FlatPopover* chooser = shownChooser(window.shell().window());
        ASSERT_NE(chooser, nullptr) << "More… opens the icon chooser";
        typeToFocus(Qt::Key_Escape);
        time.advance(0.5);
        EXPECT_FALSE(chooser->isShown()) << "Escape closes the chooser";
        EXPECT_TRUE(profile.welcoming()) << "and only the chooser";
        EXPECT_FALSE(profile.welcomeNote());
    }
    /// Types "Ana" into the name field, then opens and escapes the chooser; returns the field
    /// (null when there is none).
    QLineEdit* typeAnaThenChooseAndEscape()
    {
        QLineEdit* name = overlay().nameField();
        if (!name)
            return nullptr;
        QTest::keyClicks(name, "Ana");
        chooseAndEscape();
        return name;
    }
    /// The ask step is over: the welcome ended, or shows the maker's note when a feedback
    /// address is configured.
    bool askStepEnded() const { return !profile.welcoming() || profile.welcomeNote(); }

    VirtualTime time;
    app_testing::ShellWindow window;
    profile::Profile& profile = profile::Profile::shared();
    const QString nameBefore = profile.name();
};

TEST(PopoverFocusShell, AfterTheIconChoosersEscapeEscapeSkipsTheWelcomeAndReturnContinuesWhereverTheKeysAre)
{
    {
        SCOPED_TRACE("Escape");
        ChooserWelcomeShell w;
        QLineEdit* name = w.typeAnaThenChooseAndEscape();
        ASSERT_NE(name, nullptr);
        typeToFocus(Qt::Key_Escape);
        EXPECT_TRUE(w.askStepEnded());
        EXPECT_EQ(w.profile.name(), QString()) << "skipped: the typed name is not kept";
    }
    {
        SCOPED_TRACE("Return");
        ChooserWelcomeShell w;
        QLineEdit* name = w.typeAnaThenChooseAndEscape();
        ASSERT_NE(name, nullptr);
        // The click gave the keys to More…, and the chooser gave them back there: Space presses
        // the button that holds them, and Return the welcome's default, Continue, wherever the
        // keys are.
        EXPECT_EQ(QApplication::focusWidget(), w.button("more"));
        typeToFocus(Qt::Key_Space);
        w.time.advance(0.5);
        controls::FlatPopover* chooser = shownChooser(w.window.shell().window());
        ASSERT_NE(chooser, nullptr) << "Space on More… opens the chooser again";
        typeToFocus(Qt::Key_Escape);
        w.time.advance(0.5);
        EXPECT_FALSE(chooser->isShown());
        EXPECT_FALSE(w.askStepEnded());
        ASSERT_EQ(QApplication::focusWidget(), w.button("more"));
        typeToFocus(Qt::Key_Return);
        EXPECT_TRUE(w.askStepEnded()) << "Return continues";
        EXPECT_EQ(w.profile.name(), QStringLiteral("Ana"));
    }
}

TEST(PopoverFocusShell, AfterTheIconChoosersEscapeEscapeClosesTheProfilePage)
{
    VirtualTime time;
    app_testing::ShellWindow w;
    QApplication::setActiveWindow(&w.shell().window());
    auto& page = profile::ProfilePage::shared();
    page.open(w.shell().library());
    ASSERT_TRUE(app_testing::drainUntil([&] {
        time.advance(0.1);
        return page.isOpen() && page.stats();
    }));
    time.advance(0.5);
    auto* overlay = w.shell().window().findChild<profile::ProfileOverlay*>();
    ASSERT_NE(overlay, nullptr);
    QAbstractButton* avatar = nullptr;
    for (auto* button : overlay->findChildren<QAbstractButton*>()) {
        if (button->toolTip() == QStringLiteral("Choose your icon") && button->isVisible())
            avatar = button;
    }
    ASSERT_NE(avatar, nullptr);

    QTest::mouseClick(avatar, Qt::LeftButton);
    time.advance(0.5);
    controls::FlatPopover* chooser = shownChooser(w.shell().window());
    ASSERT_NE(chooser, nullptr) << "the avatar opens the icon chooser";
    typeToFocus(Qt::Key_Escape);
    time.advance(0.5);
    EXPECT_FALSE(chooser->isShown());
    EXPECT_TRUE(page.isOpen()) << "the first Escape closes only the chooser";

    typeToFocus(Qt::Key_Return);
    EXPECT_TRUE(page.isOpen()) << "Return on the page does nothing";
    typeToFocus(Qt::Key_Escape);
    EXPECT_FALSE(page.isOpen()) << "the second Escape closes the page";
    time.advance(0.5);
}

} // namespace
