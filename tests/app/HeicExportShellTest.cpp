#include "ExportViewsFixture.h"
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
// An export renders and encodes the full 8-megapixel photo, the HEIC in about 2 s of processor
// time; among other tests on a loaded machine it took up to 21 s. The waits for an export's end
// are bounded well above that, so that only a hang fails them.
constexpr double kExportLimitSeconds = 120;

void chooseFormat(export_views::ExportSheet& sheet, ExportFormat format)
{
    auto& choice = sheet.formatChoice();
    for (int i = 0; choice.selection() != QVariant(int(format)); ++i)
        choice.choose(i);
}

// Exports the selected photo through the menu command and the sheet, at the sheet's default
// quality, in `format` into `folder`.
void exportThroughTheSheet(ShellWindow& w, controls::testing::VirtualTime& time, ExportFormat format, const fs::path& folder,
                           const QString& screenshot)
{
    QAction* command = w.shell().window().commands().action(QStringLiteral("Export…"));
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    export_views::ExportOverlay& overlay = *w.root().exportOverlay();
    ASSERT_TRUE(testing_support::drainUntil([&] { return overlay.sheet() != nullptr; }));
    time.advance(0.4); // settled: the live sheet shows (while it moves, only its picture does)
    export_views::ExportSheet& sheet = *overlay.sheet();
    chooseFormat(sheet, format);
    app_testing::ExportViewsFixture::chooseFolder(sheet, folder);
    time.advance(0.4); // the format's highlight slides over
    EXPECT_EQ(sheet.settings().quality, exporting::ExportSettings::defaults().quality);
    if (format == ExportFormat::heic) {
        EXPECT_EQ(sheet.sizeHintText().text(), QStringLiteral("Usually smaller than JPEG at the same quality"));
    }
    controls::testing::saveScreenshot(w.shell().window(), screenshot);
    QTest::mouseClick(&sheet.exportButton(), Qt::LeftButton);
    time.advance(0.4);
    ASSERT_TRUE(testing_support::drainUntil(
        [&] { return !w.shell().exporter().running() && overlay.sheet() == nullptr; }, kExportLimitSeconds));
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
    exportThroughTheSheet(w, time, ExportFormat::jpeg, out, QStringLiteral("heic-export-sheet-jpeg"));
    exportThroughTheSheet(w, time, ExportFormat::heic, out, QStringLiteral("heic-export-sheet-heic"));

    const fs::path jpeg = out / "sony_dsc_h9.jpg";
    const fs::path heic = out / "sony_dsc_h9.heic";
    ASSERT_TRUE(testing_support::drainUntil([&] { return fs::exists(jpeg) && fs::exists(heic); }));
    EXPECT_LT(fs::file_size(heic), fs::file_size(jpeg));
}
