// The grid's caption of a cropped photo names the size its export has, to the pixel.
#include "ExportViewsFixture.h"
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/RootView.h"
#include "browser/PhotoCellPainting.h"
#include "browser/PhotoGridView.h"
#include "controls/WidgetHarness.h"
#include "core/Date.h"
#include "core/Sidecar.h"
#include "export_views/BoltExportButton.h"
#include "export_views/ExportOverlay.h"
#include "export_views/ExportSheet.h"
#include "library/LibraryStore.h"

#include <QAction>
#include <QImageReader>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using app_testing::ShellWindow;

// 1536 × 1024; the crop below keeps 1228.34 × 921.40 pixels: the caption once rounded them to
// 1228 × 921 while the export rounded out to 1229 × 922.
constexpr const char* kPhoto = "pentax_ist_d.jpg";

// Fractions cut from each edge, chosen so that no edge falls on a whole pixel. The width kept is
// 1536 × (1 − 0.1 − 0.1003) = 1228.34, from 153.6 to 1381.94; rounding both edges outwards would
// give 1382 − 153 = 1229, while rounding the size gives 1228.
core::Adjustments fractionalCrop()
{
    core::Adjustments crop;
    crop.cropLeft = 0.1;
    crop.cropRight = 0.1003;
    crop.cropTop = 0.05;
    crop.cropBottom = 0.0502;
    return crop;
}

TEST(CropCaptionShell, TheCaptionOfACroppedPhotoIsItsExportsSize)
{
    controls::testing::VirtualTime time;
    // The crop is written as a sidecar in the photos' folder, so the window gets it from disk and
    // not from an edit made in it.
    ShellWindow w({kPhoto}, [](const fs::path& folder) {
        ASSERT_TRUE(core::Sidecar().write(fractionalCrop(), folder / kPhoto, core::Date{1.7e9}));
    });
    auto& library = w.shell().library();
    library.setSortOrder({core::SortKey::name, true}); // the name order's caption is the size
    ASSERT_TRUE(w.waitForGridPictures());
    const QString caption = w.gridView().cellLook(0).caption;
    EXPECT_EQ(caption, QStringLiteral("1228 × 921"));
    controls::testing::saveScreenshot(w.shell().window(), QStringLiteral("crop-caption-grid"));

    library.select({library.visible().front().url}, library.visible().front().url);
    w.focusGrid();
    w.shell().window().commands().action(QStringLiteral("Export…"))->trigger();
    export_views::ExportOverlay& overlay = *w.root().exportOverlay();
    ASSERT_TRUE(testing_support::drainUntil([&] { return overlay.sheet() != nullptr; }));
    time.advance(0.4);
    // Beside the photos' folder, not inside it, so the export doesn't land among the library's
    // photos.
    const fs::path out = w.photos().parent_path() / "Exports";
    app_testing::ExportViewsFixture::chooseFolder(*overlay.sheet(), out);
    QTest::mouseClick(&overlay.sheet()->exportButton(), Qt::LeftButton);
    time.advance(0.4);
    // Waits for both: the export has finished and the sheet has gone.
    ASSERT_TRUE(testing_support::drainUntil(
        [&] { return !w.shell().exporter().running() && overlay.sheet() == nullptr; }, 120));

    // The size is read from the exported file itself, so the caption is held against real pixels
    // and not against another calculation.
    const QSize exported = QImageReader(QString::fromStdString((out / "pentax_ist_d.jpg").string())).size();
    EXPECT_EQ(caption, QStringLiteral("%1 × %2").arg(exported.width()).arg(exported.height()));
}

} // namespace
