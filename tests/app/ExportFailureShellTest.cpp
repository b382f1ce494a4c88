// An export's result in the real window says what happened. Five photos into a folder that
// cannot be made (a file lies in its place): nothing is written, and the pill says none was
// exported and why, on the pill itself, with no folder to show. A run where some photos are
// unreadable: the count of failures, and the folder the others went to. The pill's stops are
// reached by Tab and work by Space.
#include "SheetExport.h"
#include "ShellWindow.h"
#include "app/RootView.h"
#include "controls/FlatButton.h"
#include "controls/PlainText.h"
#include "controls/TouchButton.h"
#include "controls/WidgetHarness.h"
#include "export/Exporter.h"
#include "export_views/ExportStatus.h"
#include "platform/MainQueue.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using app_testing::ShellWindow;
using export_views::ExportStatus;

// Far more Tab presses than the window has stops.
constexpr int kMostStops = 60;

/// The file names in `folder`.
std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

/// Presses Tab from the grid until `stop` holds the keys; every stop passed on the way.
std::vector<QWidget*> tabTo(ShellWindow& w, controls::testing::VirtualTime& time, QWidget& stop)
{
    w.focusGrid();
    std::vector<QWidget*> passed;
    for (int step = 0; step < kMostStops && QApplication::focusWidget() != &stop; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        platform::mainQueue().drain();
        time.advance(0.05);
        passed.push_back(QApplication::focusWidget());
    }
    return passed;
}

/// Space on the stop that holds the keys, as a user acts on it.
void pressSpace(controls::testing::VirtualTime& time)
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    platform::mainQueue().drain();
    time.advance(0.5);
}

/// Selects every photo and exports them through the sheet into `folder`; the result pill is up.
void exportAll(ShellWindow& w, controls::testing::VirtualTime& time, const fs::path& folder, const QString& shot)
{
    w.focusGrid();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    platform::mainQueue().drain();
    app_testing::exportThroughTheSheet(w, time, exporting::ExportFormat::jpeg, folder, shot);
    time.advance(0.5);
    ASSERT_EQ(w.root().exportStatus()->shown(), ExportStatus::Shown::result);
}

TEST(ExportFailureShell, NothingWrittenSaysNoneAndWhyAndAMixedRunOffersItsFolder)
{
    controls::testing::VirtualTime time;
    // Two sound photos and three JPEGs cut off after their first bytes, as a card pulled out
    // mid-copy leaves them.
    ShellWindow w({"htc_g1_tahoe_gps.jpg", "canon_sx60hs_rot90.jpg"}, [](const fs::path& folder) {
        for (const char* name : {"cut-1.jpg", "cut-2.jpg", "cut-3.jpg"}) {
            fs::copy_file(fs::path(VELLOMARINE_TESTDATA) / "jpeg" / "sony_dsc_h9.jpg", folder / name);
            fs::resize_file(folder / name, 10);
        }
    });
    ASSERT_TRUE(w.waitForGridPictures());
    ASSERT_EQ(w.gridNames().size(), 5u);
    ExportStatus& status = *w.root().exportStatus();

    // A file where the export folder would be.
    const fs::path blocked = w.photos().parent_path() / "Vellomarine Exports";
    testing_support::writeText(blocked, "a file in the folder's place");
    ASSERT_NO_FATAL_FAILURE(exportAll(w, time, blocked, QStringLiteral("export-failure-sheet")));
    EXPECT_EQ(status.text(), QStringLiteral("None of 5 photos exported"));
    EXPECT_EQ(status.markSymbol(), QStringLiteral("exclamationmark.triangle.fill"));
    const QString reason = QStringLiteral("Couldn't create %1: Not a directory.").arg(QString::fromStdString(blocked.string()));
    const QLabel& shown = status.reasonLabel();
    EXPECT_TRUE(shown.isVisible()) << "the reason is on the pill, not only in a tooltip";
    EXPECT_TRUE(shown.text().startsWith(QStringLiteral("Couldn't create "))) << shown.text().toStdString();
    EXPECT_TRUE(shown.text().endsWith(QStringLiteral("Not a directory."))) << shown.text().toStdString();
    EXPECT_EQ(shown.toolTip(), controls::plainToolTip(reason));
    EXPECT_TRUE(status.mask().boundingRect().contains(QRect(shown.mapTo(&status, QPoint()), shown.size())))
        << "the reason lies whole on the pill";
    EXPECT_FALSE(status.showFolderButton().isVisible()) << "no folder to show";
    EXPECT_EQ(testing_support::readText(blocked), "a file in the folder's place");
    controls::testing::saveScreenshot(w.shell().window(), QStringLiteral("export-none-exported"));

    // Its one stop, Close, is reached by Tab, and Space closes it.
    const auto toClose = tabTo(w, time, status.closeButton());
    ASSERT_EQ(QApplication::focusWidget(), &status.closeButton());
    EXPECT_EQ(std::ranges::count(toClose, &status.showFolderButton()), 0);
    pressSpace(time);
    EXPECT_EQ(status.shown(), ExportStatus::Shown::nothing);

    // Some photos written, some failed: the count and the folder.
    const fs::path exports = w.photos().parent_path() / "Exports";
    ASSERT_NO_FATAL_FAILURE(exportAll(w, time, exports, QStringLiteral("export-mixed-sheet")));
    EXPECT_EQ(status.text(), QStringLiteral("3 of 5 failed"));
    EXPECT_FALSE(status.reasonLabel().isVisible());
    EXPECT_TRUE(status.textToolTip().contains(QStringLiteral("cut-1.jpg: The file couldn't be read.")))
        << status.textToolTip().toStdString();
    EXPECT_EQ(namesIn(exports), (std::set<std::string>{"canon_sx60hs_rot90.jpg", "htc_g1_tahoe_gps.jpg"}));
    ASSERT_TRUE(status.showFolderButton().isVisible());

    QStringList opened;
    status.setFolderOpener([&opened](const QString& folder) {
        opened << folder;
        return true;
    });
    tabTo(w, time, status.showFolderButton());
    ASSERT_EQ(QApplication::focusWidget(), &status.showFolderButton());
    pressSpace(time);
    EXPECT_EQ(opened, QStringList{QString::fromStdString(exports.string())});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &status.closeButton()) << "Close follows Show";
    pressSpace(time);
    EXPECT_EQ(status.shown(), ExportStatus::Shown::nothing);
}

} // namespace
