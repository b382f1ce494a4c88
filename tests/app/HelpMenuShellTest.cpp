// What the Help menu and the welcome offer for writing to the makers and finding crash reports,
// as the build and the system decide: the feedback and problem-report items (and the welcome's
// note step) only in a build configured with the addresses, "Show Crash Reports" only where the
// system keeps a crash-report folder, each doing what it says.
#include "ShellWindow.h"
#include "UrlCatcher.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "controls/WidgetHarness.h"
#include "core/settings/RunMode.h"
#include "core/settings/SettingsStore.h"
#include "platform/MainQueue.h"
#include "profile/Profile.h"
#include "profile/WelcomeOverlay.h"
#include "support/TempFolder.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using app_testing::ShellWindow;
using app_testing::UrlCatcher;

// The two addresses differ so that a mail item wired to the wrong one shows up when the test
// compares each opened link with its own address.
constexpr const char* kFeedback = "ideas@example.org";
constexpr const char* kContact = "help@example.org";

/// The information list of a build configured with both addresses, or of a default build.
core::AppInfo infoWithAddresses(bool addresses)
{
    // The list compiled into this build is the starting point, so all other entries stay as built.
    // Both address keys are overwritten in either case, which keeps the test independent of how
    // this build was configured.
    nlohmann::json info = nlohmann::json::parse(core::compiledInfoList());
    info["QVFeedbackEmail"] = addresses ? kFeedback : "";
    info["QVContactEmail"] = addresses ? kContact : "";
    return core::AppInfo::fromInfo(info);
}

// Collects the Help menu's item texts in menu order, without separators, so a test can compare
// order and presence at once. The list is empty if no menu has the title.
QStringList helpItems(ShellWindow& w)
{
    QStringList items;
    for (const QAction* menu : w.shell().window().menuBar()->actions()) {
        // The text of a menu keeps its "&" mnemonic marker, so the comparison must include it.
        if (menu->text() != QStringLiteral("&Help"))
            continue;
        for (const QAction* item : menu->menu()->actions())
            if (!item->isSeparator())
                items << item->text();
    }
    return items;
}

// Finds a Help item by its exact title, the ellipsis character included, and returns null when
// there is none. The tests ask only for items that the case at hand expects.
QAction* helpItem(ShellWindow& w, const QString& title)
{
    for (const QAction* menu : w.shell().window().menuBar()->actions())
        if (menu->text() == QStringLiteral("&Help"))
            for (QAction* item : menu->menu()->actions())
                if (item->text() == title)
                    return item;
    return nullptr;
}

TEST(HelpMenuShell, TheMailItemsFollowTheBuildsAddressesAndCrashReportsTheSystemsFolder)
{
    testing_support::TempFolder system;
    const fs::path store = system / "coredump";
    fs::create_directories(store);
    struct Case {
        bool addresses;
        bool crashStore;
        QStringList before; // the items ahead of "Your Profile…"
    };
    // All four combinations are covered, so neither condition can stand in for the other.
    const Case cases[] = {
        {false, false, {}},
        {true, false, {"Send Feedback or an Idea…", "Report a Problem…"}},
        {false, true, {"Show Crash Reports"}},
        {true, true, {"Send Feedback or an Idea…", "Report a Problem…", "Show Crash Reports"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "addresses " << c.addresses << ", crash store " << c.crashStore);
        // The "absent" folder is never created, so it plays a system without a crash-report store.
        // A fresh window per case is needed because the setup is passed to its constructor.
        ShellWindow w({"pentax_ist_d.jpg"},
                      app::ShellSetup{infoWithAddresses(c.addresses), c.crashStore ? store : system / "absent"});
        // The last two items are expected in every case. With only the crash store, for example,
        // the menu must read "Show Crash Reports", "Your Profile…", "About Vellomarine".
        const QStringList expected = c.before + QStringList{"Your Profile…", "About Vellomarine"};
        EXPECT_EQ(helpItems(w), expected);
        if (c.addresses) {
            UrlCatcher mail(QStringLiteral("mailto"));
            helpItem(w, QStringLiteral("Send Feedback or an Idea…"))->trigger();
            helpItem(w, QStringLiteral("Report a Problem…"))->trigger();
            ASSERT_EQ(mail.opened.size(), 2);
            EXPECT_EQ(mail.opened[0].path().toStdString(), kFeedback);
            // The subject holds a space, which a link carries percent-encoded; full decoding lets
            // it be compared as plain text.
            EXPECT_EQ(QUrlQuery(mail.opened[0]).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                      QStringLiteral("Vellomarine: feedback"));
            EXPECT_EQ(mail.opened[1].path().toStdString(), kContact);
        }
        if (c.crashStore) {
            UrlCatcher files;
            helpItem(w, QStringLiteral("Show Crash Reports"))->trigger();
            ASSERT_EQ(files.opened.size(), 1);
            EXPECT_EQ(files.opened[0], QUrl::fromLocalFile(QString::fromStdString(store.string())))
                << "the file manager opens the system's crash reports";
        }
    }
}

TEST(HelpMenuShell, TheWelcomeTurnsToItsNoteOnlyInABuildWithAFeedbackAddress)
{
    controls::testing::VirtualTime time;
    auto& profile = profile::Profile::shared();
    // The name and the "profileAsked" setting live in shared state beyond this test, so both are
    // remembered here and put back at the end.
    const QString name = profile.name();
    const auto asked = core::appDefaults().boolean("profileAsked");
    for (const bool addresses : {false, true}) {
        SCOPED_TRACE(addresses);
        ShellWindow w({"pentax_ist_d.jpg"}, app::ShellSetup{infoWithAddresses(addresses), {}});
        auto* welcome = w.shell().window().findChild<profile::WelcomeOverlay*>();
        ASSERT_NE(welcome, nullptr);
        // The welcome is switched on by hand for each window, since the round before has ended it.
        // The virtual clock is then moved on before the button is clicked.
        profile.setWelcoming(true);
        time.advance(0.6);
        auto* next = welcome->findChild<QAbstractButton*>(QStringLiteral("continue"));
        ASSERT_NE(next, nullptr);
        QTest::mouseClick(next, Qt::LeftButton);
        time.advance(0.6);
        // One comparison covers both builds: without an address the welcome must be over after
        // this click, with one it must still be open and showing its note.
        EXPECT_EQ(profile.welcoming(), addresses) << "without an address Continue ends the welcome";
        if (!addresses)
            continue;
        ASSERT_TRUE(profile.welcomeNote());
        auto* share = welcome->findChild<QAbstractButton*>(QStringLiteral("share"));
        ASSERT_NE(share, nullptr);
        EXPECT_TRUE(share->isVisible());
        controls::testing::saveScreenshot(w.shell().window(), QStringLiteral("app-welcome-note"));
        UrlCatcher mail(QStringLiteral("mailto"));
        QTest::mouseClick(share, Qt::LeftButton);
        ASSERT_EQ(mail.opened.size(), 1);
        EXPECT_EQ(mail.opened[0].path().toStdString(), kFeedback);
        EXPECT_TRUE(profile.welcoming()) << "the welcome stays open";
        QTest::mouseClick(welcome->findChild<QAbstractButton*>(QStringLiteral("start")), Qt::LeftButton);
        EXPECT_FALSE(profile.welcoming());
    }
    profile.setName(name);
    // A setting that was absent is removed again rather than written as false, because the two
    // states are distinct to whoever reads it.
    if (asked)
        core::appDefaults().setBoolean("profileAsked", *asked);
    else
        core::appDefaults().remove("profileAsked");
}

} // namespace
