// What the program does not offer on Linux, as the window shows it: it does not update itself
// (the package manager does), and where the system keeps no crash-report folder there is none to
// show, so neither the Help menu nor the settings window has an item for them.
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/SettingsWindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace {

using app_testing::ShellWindow;

QStringList itemsOf(const QMenu& menu)
{
    QStringList items;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator())
            items << action->text();
    return items;
}

TEST(UnofferedItemsShell, NoCrashReportOrUpdateItemsInTheHelpMenuOrTheSettings)
{
    ShellWindow w;
    const QMenuBar& bar = *w.shell().window().menuBar();
    const QMenu* help = nullptr;
    for (const QAction* menu : bar.actions())
        if (menu->text() == QStringLiteral("&Help"))
            help = menu->menu();
    ASSERT_NE(help, nullptr);
    const QStringList items = itemsOf(*help);
    EXPECT_TRUE(items.contains(QStringLiteral("Your Profile…"))) << items.join(", ").toStdString();
    for (const QString& item : items) {
        EXPECT_FALSE(item.contains(QStringLiteral("Crash"), Qt::CaseInsensitive)) << item.toStdString();
        EXPECT_FALSE(item.contains(QStringLiteral("Update"), Qt::CaseInsensitive)) << item.toStdString();
    }

    w.shell().window().commands().action(QStringLiteral("Preferences…"))->trigger();
    app::SettingsWindow* settings = w.shell().settingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->automaticUpdates(), nullptr);
    settings->close();
}

} // namespace
