/*
 * Drives the error alert over a bare store and a plain widget, without the main window. The
 * store's message is the only input: setting it brings up a box, and OK, Escape or clearing the
 * message each take the box away. One alert serves all three rounds, so each must be dismissed
 * before the next text is set.
 */
#include "ShellHarness.h"
#include "app/ErrorAlert.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using app_testing::StoreHarness;

TEST(ErrorAlert, ShowsEachErrorAndEveryWayOfDismissingItClearsTheStore)
{
    StoreHarness harness;
    auto store = harness.makeStore();
    QWidget window;
    window.show();
    app::ErrorAlert alert(*store, window);

    const auto showError = [&](const std::string& text) {
        store->setErrorMessage(text);
        app_testing::drainUntil([&] { return alert.box() != nullptr && alert.box()->isVisible(); });
    };
    const auto dismissed = [&] {
        app_testing::drainUntil([&] { return alert.box() == nullptr && !store->errorMessage(); });
    };

    showError("“Card” can't be read.");
    EXPECT_EQ(alert.box()->text(), QStringLiteral("Something went wrong"));
    EXPECT_EQ(alert.box()->informativeText(), QStringLiteral("“Card” can't be read."));
    ASSERT_EQ(alert.box()->buttons().size(), 1);
    // Button texts can carry an ampersand that marks the shortcut letter, so "&OK" is compared as
    // "OK".
    EXPECT_EQ(alert.box()->buttons().front()->text().remove(u'&'), QStringLiteral("OK"));
    alert.box()->buttons().front()->click();
    dismissed();

    showError("Another folder failed.");
    EXPECT_EQ(alert.box()->informativeText(), QStringLiteral("Another folder failed.")) << "a later error shows again";
    QTest::keyClick(alert.box(), Qt::Key_Escape);
    dismissed();

    showError("Third.");
    store->setErrorMessage(std::nullopt); // cleared elsewhere: the alert goes with it
    dismissed();
}

} // namespace
