/*
 * Carries out one export through the interface, from the menu command to the closed sheet,
 * stepping virtual time so that the sheet's animations finish between steps. A failed assertion
 * returns from this helper only, so a caller that must not go on has to check for failure itself.
 */
#include "SheetExport.h"

#include "ExportViewsFixture.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/RootView.h"
#include "controls/FlatSegmented.h"
#include "export_views/BoltExportButton.h"
#include "export_views/ExportOverlay.h"
#include "export_views/ExportSheet.h"

#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

namespace app_testing {

namespace {

// Tries the segments from 0 upwards until the selection holds the wanted format, so their order
// need not be known. The loop has no other end: the sheet must offer that format.
void chooseFormat(export_views::ExportSheet& sheet, exporting::ExportFormat format)
{
    auto& choice = sheet.formatChoice();
    for (int i = 0; choice.selection() != QVariant(int(format)); ++i)
        choice.choose(i);
}

} // namespace

void exportThroughTheSheet(ShellWindow& w, controls::testing::VirtualTime& time, exporting::ExportFormat format,
                           const std::filesystem::path& folder, const QString& screenshot,
                           const std::function<void(export_views::ExportSheet&)>& beforeExport)
{
    QAction* command = w.shell().window().commands().action(QStringLiteral("Export…"));
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    export_views::ExportOverlay& overlay = *w.root().exportOverlay();
    ASSERT_TRUE(testing_support::drainUntil([&] { return overlay.sheet() != nullptr; }));
    time.advance(0.4); // settled: the live sheet shows (while it moves, only its picture does)
    export_views::ExportSheet& sheet = *overlay.sheet();
    chooseFormat(sheet, format);
    ExportViewsFixture::chooseFolder(sheet, folder);
    time.advance(0.4); // the format's highlight slides over
    if (beforeExport)
        beforeExport(sheet);
    controls::testing::saveScreenshot(w.shell().window(), screenshot);
    QTest::mouseClick(&sheet.exportButton(), Qt::LeftButton);
    time.advance(0.4);
    // An idle exporter is not enough, since it is also idle before the click takes effect; the
    // sheet must be gone too.
    ASSERT_TRUE(testing_support::drainUntil(
        [&] { return !w.shell().exporter().running() && overlay.sheet() == nullptr; }, kSheetExportLimitSeconds));
}

} // namespace app_testing
