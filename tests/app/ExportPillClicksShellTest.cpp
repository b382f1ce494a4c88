// The export's pill at the bottom of the real window takes only the clicks on it: while it shows,
// the editor's strip and photo bar beside and under its band keep working. Its summary's tooltip
// says which file failed and why, in the system's words.
#include "EditorInWindow.h"
#include "ExportViewsFixture.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/RootView.h"
#include "controls/TouchButton.h"
#include "controls/WidgetHarness.h"
#include "editor/EditorModel.h"
#include "editor_views/EditorScreen.h"
#include "editor_views/Filmstrip.h"
#include "editor_views/PhotoBar.h"
#include "export/Exporter.h"
#include "export_views/BoltExportButton.h"
#include "export_views/ExportOverlay.h"
#include "export_views/ExportSheet.h"
#include "export_views/ExportStatus.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"
#include "support/SmallDrive.h"

#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using app_testing::EditorInWindow;
using export_views::ExportStatus;

// Generous: only a hang fails it.
constexpr double kPillExportLimitSeconds = 120;

/// Exports the open photo through the menu command and the sheet into `folder`.
void exportOpenPhoto(EditorInWindow& e, controls::testing::VirtualTime& time, const std::filesystem::path& folder)
{
    QAction* command = e.w.shell().window().commands().action(QStringLiteral("Export…"));
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    export_views::ExportOverlay& overlay = *e.w.root().exportOverlay();
    ASSERT_TRUE(testing_support::drainUntil([&] { return overlay.sheet() != nullptr; }));
    time.advance(0.4);
    export_views::ExportSheet& sheet = *overlay.sheet();
    app_testing::ExportViewsFixture::chooseFolder(sheet, folder);
    QTest::mouseClick(&sheet.exportButton(), Qt::LeftButton);
    ASSERT_TRUE(testing_support::drainUntil(
        [&] {
            time.advance(0.05);
            return !e.w.shell().exporter().running() && overlay.sheet() == nullptr;
        },
        kPillExportLimitSeconds));
    time.advance(0.5);
}

TEST(ExportPillClicksShell, WithThePillUpAStripClickOpensThatPhotoAndThePillStillCloses)
{
    controls::testing::VirtualTime time;
    EditorInWindow e({"pentax_ist_d.jpg", "sony_dsc_h9.jpg", "canon_eos_450d.jpg"});
    library::LibraryStore& library = e.w.shell().library();
    exportOpenPhoto(e, time, e.w.photos().parent_path() / "Exports");
    ExportStatus& status = *e.w.root().exportStatus();
    ASSERT_EQ(status.shown(), ExportStatus::Shown::result);
    ASSERT_TRUE(status.isVisible());

    editor_views::Filmstrip& strip = *e.screen().photoBar().strip();
    const auto shown = [&] {
        platform::mainQueue().drain();
        return e.editor().photo() ? e.editor().photo()->url : library::Path();
    };
    ASSERT_EQ(shown(), library.visible()[0].url);

    // Each photo of the strip, wherever it lies beside or under the pill's band, opens at a click.
    const QRect band = QRect(0, status.mapTo(&e.window(), QPoint()).y(), e.window().width(), status.height());
    bool underTheBand = false;
    for (const std::size_t target : {std::size_t{2}, std::size_t{1}}) {
        SCOPED_TRACE(target);
        const QPoint at = strip.itemFrame(target).center().toPoint();
        underTheBand = underTheBand || band.contains(e.inWindow(strip, at));
        e.hover(strip, at);
        e.click(strip, at);
        EXPECT_TRUE(testing_support::drainUntil([&] { return shown() == library.visible()[target].url; }));
        EXPECT_EQ(status.shown(), ExportStatus::Shown::result) << "the pill stays";
    }
    EXPECT_TRUE(underTheBand) << "a strip photo lies in the pill's band, where the clicks went astray";

    // The pill itself still takes its clicks.
    controls::TouchButton& close = status.closeButton();
    const QPoint closeAt = close.rect().center();
    e.hover(close, closeAt);
    e.click(close, closeAt);
    EXPECT_EQ(e.w.shell().exporter().finishedFolder(), QString());
    time.advance(0.5);
    EXPECT_EQ(status.shown(), ExportStatus::Shown::nothing);
}

} // namespace

TEST(ExportPillClicksShell, AFullDriveIsNamedWithItsCauseInTheSummarysTooltip)
{
    controls::testing::VirtualTime time;
    EditorInWindow e({"pentax_ist_d.jpg"});
    const std::filesystem::path card = e.w.photos().parent_path() / "Card";
    testing_support::SmallDrive full(card, 8 * 1024);
    if (!full.active())
        GTEST_SKIP() << full.why();
    exportOpenPhoto(e, time, card);
    ExportStatus& status = *e.w.root().exportStatus();
    ASSERT_EQ(status.shown(), ExportStatus::Shown::result);
    EXPECT_EQ(status.text(), QStringLiteral("1 of 1 failed"));
    EXPECT_EQ(status.markSymbol(), QStringLiteral("exclamationmark.triangle.fill"));
    const QString why = QStringLiteral("pentax_ist_d.jpg: The file couldn't be written. No space left on device.");
    EXPECT_TRUE(status.textToolTip().contains(why)) << status.textToolTip().toStdString();
    std::error_code error;
    EXPECT_TRUE(std::filesystem::is_empty(card, error)) << "neither the photo nor its temporary file is left";
}
