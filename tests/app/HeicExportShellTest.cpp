#include "SheetExport.h"
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/RootView.h"
#include "controls/FlatSegmented.h"
#include "controls/WidgetHarness.h"
#include "export_views/BoltExportButton.h"
#include "export_views/ExportOverlay.h"
#include "export_views/ExportSheet.h"
#include "library/LibraryStore.h"

#include <QAction>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using app_testing::ShellWindow;
using exporting::ExportFormat;

constexpr const char* kPhoto = "sony_dsc_h9.jpg";

// Exports the selected photo through the menu command and the sheet, at the sheet's default
// quality, in `format` into `folder`.
void exportAtDefaultQuality(ShellWindow& w, controls::testing::VirtualTime& time, ExportFormat format, const fs::path& folder,
                           const QString& screenshot)
{
    app_testing::exportThroughTheSheet(w, time, format, folder, screenshot, [&](export_views::ExportSheet& sheet) {
        EXPECT_EQ(sheet.settings().quality, exporting::ExportSettings::defaults().quality);
        if (format == ExportFormat::heic) {
            EXPECT_EQ(sheet.sizeHintText().text(), QStringLiteral("Usually smaller than JPEG at the same quality"));
        }
    });
}

} // namespace

// The sheet's promise for HEIC, kept: the same photo at the same quality setting is smaller as
// HEIC than as JPEG.
TEST(HeicExportShell, TheSheetsHeicIsSmallerThanItsJpeg)
{
    controls::testing::VirtualTime time;
    ShellWindow w({kPhoto});
    auto& library = w.shell().library();
    ASSERT_EQ(w.gridNames(), std::vector<std::string>{kPhoto});
    library.select({library.visible().front().url}, library.visible().front().url);
    w.focusGrid();

    const fs::path out = w.photos().parent_path() / "Exports";
    exportAtDefaultQuality(w, time, ExportFormat::jpeg, out, QStringLiteral("heic-export-sheet-jpeg"));
    exportAtDefaultQuality(w, time, ExportFormat::heic, out, QStringLiteral("heic-export-sheet-heic"));

    const fs::path jpeg = out / "sony_dsc_h9.jpg";
    const fs::path heic = out / "sony_dsc_h9.heic";
    ASSERT_TRUE(testing_support::drainUntil([&] { return fs::exists(jpeg) && fs::exists(heic); }));
    EXPECT_LT(fs::file_size(heic), fs::file_size(jpeg));
}
