/*
 * Starts exports from the sheet's own button and checks the pill in the root view while the run
 * goes on and after it ends. The exporting tests share one path: build an ExportViewsFixture, call
 * exportFromSheet, wait in runToEnd until the exporter is idle, then advance virtual time so the
 * pill has caught up before its text, mark and tooltip are read. Tests that need a run caught
 * midway install a HeldWriter before the export starts and release it once the pill has been
 * examined or Stop clicked. The remaining checks cover the success mark's animation and where the
 * pill stands in the window.
 */
#include "ShellHarness.h"
#include "ExportViewsFixture.h"
#include "controls/AppearanceStyle.h"
#include "controls/FlatButton.h"
#include "controls/NoticePill.h"
#include "controls/PlainText.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "controls/StatusPill.h"
#include "library/Notice.h"
#include "export_views/ExportSheet.h"
#include "export_views/ExportDone.h"
#include "export_views/ExportStatus.h"
#include "platform/MainQueue.h"
#include "support/TempFolder.h"

#include <QTest>

#include <gtest/gtest.h>


// A real export started from the sheet, its progress and its result.

namespace {

namespace fs = std::filesystem;
using app_testing::ExportViewsFixture;
using app_testing::HeldWriter;
using export_views::ExportStatus;

// Gives bare file names, not paths. A folder that was never made yields an empty list instead of
// an exception.
std::vector<fs::path> filesIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            files.push_back(entry.path().filename());
    // Directory iteration has no specified order, so the names are sorted before tests compare
    // them with a fixed list.
    std::sort(files.begin(), files.end());
    return files;
}

/// `shown` is `full`, or `full` with some of its middle replaced by an ellipsis.
bool isTrimmedFrom(const QString& shown, const QString& full)
{
    // A label with room for the whole text trims nothing, which is fine too.
    if (shown == full)
        return true;
    // For a full text "Couldn't create /tmp/a", the shown "Couldn't…/tmp/a" splits into two ends
    // that match its start and finish. An ellipsis at the very start or finish leaves an empty
    // end, and two ellipses give three parts; both are refused. The length check keeps the two
    // ends from overlapping: "ab…bc" is no trimming of "abc".
    const QStringList ends = shown.split(QChar(0x2026));
    return ends.size() == 2 && !ends[0].isEmpty() && !ends[1].isEmpty() && full.startsWith(ends[0])
           && full.endsWith(ends[1]) && shown.size() < full.size();
}

/// Starts an export of `photos` from the sheet into `destination`, as a user would.
void exportFromSheet(ExportViewsFixture& f, const std::vector<core::Photo>& photos, const fs::path& destination)
{
    auto& sheet = f.openSheet(photos);
    // The folder has to be set before the click, since the run takes its destination from the
    // sheet.
    ExportViewsFixture::chooseFolder(sheet, destination);
    QTest::mouseClick(reinterpret_cast<QWidget*>(&sheet.exportButton()), Qt::LeftButton);
}

TEST(ExportStatus, AnExportWritesTheFilesAndReportsDone)
{
    ExportViewsFixture f;
    const fs::path out = f.harness.temp / "Exports";
    exportFromSheet(f, f.photos(), out);
    ASSERT_TRUE(f.exporter.running());
    f.time.advance(0.1);
    ExportStatus& status = *f.root->exportStatus();
    EXPECT_EQ(status.shown(), ExportStatus::Shown::progress);
    // The real writer runs at its own pace here, so the number already done is not fixed and only
    // the text around it is compared.
    EXPECT_TRUE(status.text().startsWith(QStringLiteral("Exporting "))) << status.text().toStdString();
    EXPECT_TRUE(status.text().endsWith(QStringLiteral(" of 2")));

    ASSERT_TRUE(f.runToEnd());
    f.time.advance(0.5);
    EXPECT_EQ(filesIn(out), (std::vector<fs::path>{"canon_eos_450d.jpg", "pentax_ist_d.jpg"}));
    // A file with the right name could still be empty or cut short; the lower bound on its size
    // catches that.
    for (const fs::path& file : filesIn(out))
        EXPECT_GT(fs::file_size(out / file), 10'000u) << file;
    EXPECT_EQ(status.shown(), ExportStatus::Shown::result);
    EXPECT_EQ(status.text(), QStringLiteral("2 photos exported"));
    // Full success has no symbol name, while failed and stopped runs name one.
    EXPECT_EQ(status.markSymbol(), QString()) << "the success mark";
    EXPECT_EQ(status.textToolTip(), QString());
    EXPECT_TRUE(status.isVisible());
    EXPECT_FALSE(status.reasonLabel().isVisible());

    // Show opens the folder while it is there; once it has gone, the button goes instead.
    QStringList opened;
    // Records the folder it is asked to open, so that no file manager starts during the test.
    status.setFolderOpener([&opened](const QString& folder) {
        opened << folder;
        return true;
    });
    ASSERT_TRUE(status.showFolderButton().isVisible());
    QTest::mouseClick(&status.showFolderButton(), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QString::fromStdString(out.string())});
    // Renaming makes the old path vanish. Virtual time stands still from here to the checks, so
    // the pill has to notice at the click itself.
    fs::rename(out, f.harness.temp / "Moved");
    QTest::mouseClick(&status.showFolderButton(), Qt::LeftButton);
    EXPECT_EQ(opened.size(), 1) << "a folder that is gone is not opened";
    EXPECT_FALSE(status.showFolderButton().isVisible());
    EXPECT_TRUE(status.closeButton().isVisible());

    // A successful result clears itself after 12 s.
    f.time.advance(ExportStatus::kAutoDismissSeconds);
    // The exporter's finished run is cleared at the deadline; the pill gets another half second to
    // leave the window.
    EXPECT_EQ(f.exporter.finishedFolder(), QString());
    f.time.advance(0.5);
    EXPECT_EQ(status.shown(), ExportStatus::Shown::nothing);
    EXPECT_FALSE(status.isVisible());
}

TEST(ExportStatus, FailuresAreSummarisedAndStayUntilClosed)
{
    struct Case {
        const char* name;
        bool corruptPhoto;      // one photo of the library is not an image
        bool unwritableFolder;  // the destination lies under a regular file
        const char* summary;
        const char* tooltipPart;
        bool offersFolder;      // "Show in File Manager" is there
    };
    // The fixture holds two photos. The corrupt case adds a third, hence "1 of 3"; the folder case
    // keeps the two and writes neither.
    const Case cases[] = {
        {"a corrupt photo", true, false, "1 of 3 failed", "broken.jpg: The file couldn't be read.", true},
        // Nothing could be tried: every photo failed, for the reason the pill shows.
        {"a folder that cannot be created", false, true, "None of 2 photos exported", "Exports: Not a directory.",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case keeps the extra file and the earlier result out of the
        // next one.
        ExportViewsFixture f;
        if (c.corruptPhoto) {
            testing_support::writeText(f.folder / "broken.jpg", "not a JPEG at all");
            // The fixture loaded the folder before this file existed, so the store must read it
            // again. The new photo arrives through the main queue, which is why the count is
            // waited for.
            f.store->reloadFolder(f.folder);
            app_testing::drainUntil([&] { return f.photos().size() == 3; });
        }
        fs::path out = f.harness.temp / "Exports";
        if (c.unwritableFolder) {
            // A directory cannot be made beneath a regular file, whoever runs the test; withdrawn
            // write permission would not stop a root user.
            testing_support::writeText(f.harness.temp / "file", "a file, not a folder");
            out = f.harness.temp / "file" / "Exports";
        }
        exportFromSheet(f, f.photos(), out);
        ASSERT_TRUE(f.runToEnd());
        f.time.advance(0.5);
        ExportStatus& status = *f.root->exportStatus();
        EXPECT_EQ(status.shown(), ExportStatus::Shown::result);
        EXPECT_EQ(status.text(), QString::fromUtf8(c.summary));
        EXPECT_EQ(status.markSymbol(), QStringLiteral("exclamationmark.triangle.fill"));
        EXPECT_TRUE(status.textToolTip().contains(QString::fromUtf8(c.tooltipPart))) << status.textToolTip().toStdString();
        EXPECT_EQ(status.showFolderButton().isVisible(), c.offersFolder);
        EXPECT_EQ(status.reasonLabel().isVisible(), c.unwritableFolder);
        if (c.unwritableFolder) {
            // The reason contains the temporary path, whose length varies, so the label may have
            // to trim it. The tooltip must hold it whole, and the label is held only to
            // isTrimmedFrom.
            const QString reason = QStringLiteral("Couldn't create %1: Not a directory.").arg(QString::fromStdString(out.string()));
            EXPECT_EQ(status.reasonLabel().toolTip(), controls::plainToolTip(reason)) << "the whole reason";
            EXPECT_TRUE(isTrimmedFrom(status.reasonLabel().text(), reason)) << status.reasonLabel().text().toStdString();
        }
        if (c.corruptPhoto) {
            EXPECT_EQ(filesIn(out).size(), 2u) << "the readable photos are still written";
        }

        // One second beyond the delay that clears a successful result, so a timer wrongly started
        // for failures would have fired.
        f.time.advance(ExportStatus::kAutoDismissSeconds + 1);
        EXPECT_EQ(status.shown(), ExportStatus::Shown::result) << "a result with failures stays";
        QTest::mouseClick(&status.closeButton(), Qt::LeftButton);
        f.time.advance(0.5);
        EXPECT_EQ(status.shown(), ExportStatus::Shown::nothing);
        EXPECT_EQ(f.exporter.finishedFolder(), QString());
    }
}

TEST(ExportStatus, StopEndsTheRunAndSaysHowFarItGot)
{
    // One photo and two photos cover the singular and the plural of the summary.
    struct Case {
        std::size_t photos;
        const char* progress;
        const char* stopped;
    };
    for (const Case& c : {Case{1, "Exporting 0 of 1", "Stopped after 0 of 1 photo"},
                          Case{2, "Exporting 0 of 2", "Stopped after 0 of 2 photos"}}) {
        SCOPED_TRACE(c.photos);
        HeldWriter held; // outlives the run's workers
        ExportViewsFixture f;
        f.exporter.setPhotoWriter(held.writer());
        auto photos = f.photos();
        // Only ever shortens the list: the fixture has two photos, and the cases ask for one or
        // two.
        photos.resize(c.photos);
        exportFromSheet(f, photos, f.harness.temp / "Exports");
        // With every photo inside the writer and none let go, the count stands at 0 however fast
        // the machine is. The case with two photos needs two writers at work at once.
        ASSERT_TRUE(app_testing::drainUntil([&] { return held.entered == int(c.photos); }));
        f.time.advance(0.1);
        ExportStatus& status = *f.root->exportStatus();
        EXPECT_EQ(status.text().toStdString(), c.progress);

        QTest::mouseClick(&status.stopButton(), Qt::LeftButton);
        EXPECT_TRUE(f.exporter.cancellation()->isCancelled());
        EXPECT_EQ(status.shown(), ExportStatus::Shown::progress) << "the pill stays until the run has ended";
        // Released only after Stop, so the writers find the run cancelled and report that. Let go
        // earlier, they would report success and the summary would no longer say 0.
        held.release();
        ASSERT_TRUE(f.runToEnd());
        f.time.advance(0.5);
        EXPECT_TRUE(f.exporter.wasCancelled());
        EXPECT_EQ(status.text().toStdString(), c.stopped);
        EXPECT_EQ(status.markSymbol(), QStringLiteral("stop.circle"));
        f.time.advance(ExportStatus::kAutoDismissSeconds);
        EXPECT_EQ(f.exporter.finishedFolder(), QString()) << "a stopped run's summary goes away by itself";
    }
}

// A stopped run tells its failures too: "Stopped after 1 of 2 photos" alone reads as one
// written when that one failed.
TEST(ExportStatus, AStoppedRunSaysHowManyOfThePhotosItGotThroughFailed)
{
    HeldWriter held; // outlives the run's workers
    ExportViewsFixture f;
    const std::string failing = f.photos().front().name;
    // The failing photo returns at once and never enters the held writer; the other one waits
    // there.
    f.exporter.setPhotoWriter([failing, writer = held.writer()](const exporting::PhotoExport& request)
                                  -> std::expected<void, exporting::ExportFailure> {
        if (request.photo.name == failing)
            return std::unexpected(exporting::ExportFailure::of(core::ExportError::unreadable, "cut off"));
        return writer(request);
    });
    exportFromSheet(f, f.photos(), f.harness.temp / "Exports");
    // Waits for the one state the summary needs: the failed photo counted as done and the other
    // still held. Stopping then gives "1 of 2".
    ASSERT_TRUE(app_testing::drainUntil([&] { return f.exporter.done() == 1 && held.entered == 1; }));
    ExportStatus& status = *f.root->exportStatus();
    QTest::mouseClick(&status.stopButton(), Qt::LeftButton);
    held.release();
    ASSERT_TRUE(f.runToEnd());
    f.time.advance(0.5);
    EXPECT_EQ(status.text(), QStringLiteral("Stopped after 1 of 2 photos, 1 failed"));
    // The stop mark takes precedence over the warning triangle, though a photo failed; the failure
    // is told in the text and the tooltip.
    EXPECT_EQ(status.markSymbol(), QStringLiteral("stop.circle"));
    EXPECT_TRUE(status.textToolTip().contains(QStringLiteral("The file couldn't be read.")));
    // The photo counted in "after 1 of 2" is the failed one, and the held one was cancelled, so
    // nothing was written.
    EXPECT_EQ(f.exporter.written(), 0);
}

TEST(ExportStatus, ScreenshotsOfProgressAndResultInLightAndDark)
{
    using controls::AppearanceMode;
    for (const auto mode : {AppearanceMode::light, AppearanceMode::dark}) {
        controls::applyAppearance(mode);
        const QString suffix = mode == AppearanceMode::dark ? QStringLiteral("-dark") : QString();
        HeldWriter held; // outlives the run's workers
        ExportViewsFixture f;
        f.exporter.setPhotoWriter(held.writer());
        exportFromSheet(f, f.photos(), f.harness.temp / "Exports");
        // Holding both photos fixes the progress picture at the same count on each run.
        ASSERT_TRUE(app_testing::drainUntil([&] { return held.entered == 2; }));
        f.time.advance(0.6);
        ASSERT_TRUE(f.waitForGridPictures());
        EXPECT_TRUE(controls::testing::hasContent(
            controls::testing::saveScreenshot(*f.root, QStringLiteral("export-progress") + suffix)));
        held.release();
        ASSERT_TRUE(f.runToEnd());
        f.time.advance(1.2);
        ASSERT_TRUE(f.waitForGridPictures());
        EXPECT_TRUE(controls::testing::hasContent(
            controls::testing::saveScreenshot(*f.root, QStringLiteral("export-result") + suffix)));
    }
    // The appearance belongs to the whole program, not to the fixture, so it is put back for the
    // tests that follow.
    controls::applyAppearance(AppearanceMode::system);
}

} // namespace

namespace {

TEST(ExportStatus, TheSuccessMarkLandsOrWithReducedMotionIsThereAtOnce)
{
    controls::testing::VirtualTime time;
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "full motion");
        // Set before the mark is made, because the mark's starting value is read before any time
        // passes.
        controls::setReduceMotionSetting(reduced);
        export_views::ExportDone mark;
        EXPECT_EQ(mark.landed(), reduced ? 1.0 : 0.0);
        time.advance(1.0);
        EXPECT_NEAR(mark.landed(), 1.0, 1e-3);
        // With motion the burst runs from start to end within the second; with reduced motion it
        // never leaves 0.
        EXPECT_EQ(mark.burst(), reduced ? 0.0 : 1.0) << "the ring bursts only with motion";
    }
    controls::setReduceMotionSetting(false);
}

TEST(ExportStatus, TheNoticeStandsAboveTheExportPill)
{
    ExportViewsFixture f;
    exportFromSheet(f, f.photos(), f.harness.temp / "Exports");
    ASSERT_TRUE(f.runToEnd());
    f.store->notice().show(QStringLiteral("Adjustments copied"));
    f.time.advance(0.5);
    // Both rectangles are taken in the root view's coordinates, so they compare directly.
    const QRect status = f.root->exportStatus()->geometry();
    const QRect notice = f.root->noticePill().geometry();
    // Each widget is larger than its drawn pill by a shadow margin. The notice's lower margin and
    // the status pill's upper one may overlap, which allows two margins before the pills
    // themselves would touch.
    EXPECT_LT(notice.bottom(), status.top() + qRound(controls::StatusPill::shadowMargin()) * 2);
    // QRect::bottom() is the last row inside: top 0 and height 40 give 39, hence the 1 added. The
    // room for the entry drop is taken off before the distance of 16 points to the root's lower
    // edge is compared.
    EXPECT_EQ(status.bottom() + 1 - qRound(controls::points(ExportStatus::kEntryDropPoints)),
              f.root->height() - qRound(controls::points(16)));
}

} // namespace
