// The export's pills and the notice above them come in where they belong: from their first drawn
// frame on, through the whole fade, the window shows them at the bottom centre and nowhere else. (The result pill's
// fade once drew it at the window's bottom left, over "Add Folder", until it jumped into place.)
// The window is read as the screen shows it, frame by frame.
#include "ExportViewsFixture.h"
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/RootView.h"
#include "browser/PhotoGridView.h"
#include "controls/NoticePill.h"
#include "controls/StatusPill.h"
#include "controls/WidgetHarness.h"
#include "export/Exporter.h"
#include "export_views/BoltExportButton.h"
#include "export_views/ExportOverlay.h"
#include "export_views/ExportSheet.h"
#include "export_views/ExportStatus.h"
#include "platform/MainQueue.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using app_testing::ShellWindow;
using export_views::ExportStatus;

// Longer than any entry of a pill (0.32 s), in display refreshes.
constexpr int kEntryFrames = 40;
// Summed 8-bit difference over the channels below which two pixels count as the same.
constexpr int kSameColour = 6;
// Summed difference by which a pill's marks (text, symbols, bar, outline) stand out from
// whatever lies beneath them; a backdrop's dim changes the window by far less.
constexpr int kMarkContrast = 60;

/// The window as the screen shows it, once the pending paints have reached it.
QImage screenOf(QWidget& window)
{
    platform::mainQueue().drain();
    QApplication::processEvents();
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

int difference(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

struct Frame {
    QImage shot;    ///< the window as shown
    QImage without; ///< the same moment with the status strip hidden
    QRect pill;     ///< where the pill is, in the window
};

class ExportPillEntry : public ::testing::Test {
protected:
    ExportPillEntry()
    {
        window().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window()));
        EXPECT_TRUE(s.waitForGridPictures());
        s.shell().exporter().setPhotoWriter(held.writer());
    }
    ~ExportPillEntry() override { held.release(); }

    QWidget& window() { return s.shell().window(); }
    ExportStatus& status() { return *s.root().exportStatus(); }

    /// Exports every photo from the sheet, as a user would; the writes wait for `held`.
    void startExport()
    {
        s.focusGrid();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        platform::mainQueue().drain();
        QAction* command = s.shell().window().commands().action(QStringLiteral("Export…"));
        ASSERT_TRUE(command->isEnabled());
        command->trigger();
        export_views::ExportOverlay& overlay = *s.root().exportOverlay();
        ASSERT_TRUE(testing_support::drainUntil([&] { return overlay.sheet() != nullptr; }));
        time.advance(0.4);
        export_views::ExportSheet& sheet = *overlay.sheet();
        app_testing::ExportViewsFixture::chooseFolder(sheet, s.photos().parent_path() / "Exports");
        QTest::mouseClick(&sheet.exportButton(), Qt::LeftButton);
    }

    /// The shown pill's rectangle in the window: what of the status strip takes clicks.
    QRect pillRect()
    {
        return status().mask().boundingRect().translated(status().mapTo(&window(), QPoint()));
    }

    /// The moment as the screen shows it, and the same with the status strip hidden (which
    /// leaves the pills' state alone): what differs is all the strip draws.
    Frame frame(QWidget& strip)
    {
        Frame now{screenOf(window()), {}, &strip == &status() ? pillRect() : QRect()};
        strip.hide();
        now.without = screenOf(window());
        strip.show();
        return now;
    }

    /// The frames from the one the pill first shows in, one a refresh, until it is long in place.
    std::vector<Frame> entryFrames(QWidget& strip)
    {
        std::vector<Frame> frames;
        for (int i = 0; i < kEntryFrames; ++i) {
            frames.push_back(frame(strip));
            time.advance(1.0 / 60);
        }
        frames.push_back(frame(strip));
        return frames;
    }

    /// The strip draws nothing but its pill, where the pill is then or ends, in every frame.
    void expectDrawnOnlyInItsPlace(const std::vector<Frame>& frames)
    {
        const Frame& last = frames.back();
        ASSERT_FALSE(last.pill.isEmpty());
        EXPECT_LE(std::abs(last.pill.center().x() - window().width() / 2), 1) << "the pill ends centred";
        for (std::size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            const Frame& frame = frames[i];
            const QRect own = frame.pill.united(last.pill).adjusted(-2, -2, 2, 2);
            int astray = 0;
            QPoint first;
            for (int y = 0; y < frame.shot.height(); ++y) {
                for (int x = 0; x < frame.shot.width(); ++x) {
                    if (own.contains(x, y) || difference(frame.shot.pixel(x, y), frame.without.pixel(x, y)) <= kSameColour)
                        continue;
                    if (astray++ == 0)
                        first = {x, y};
                }
            }
            EXPECT_EQ(astray, 0) << "pixels drawn outside the pill's place, first at (" << first.x() << ", "
                                 << first.y() << ")";
        }
    }

    /// The pixels of `place` the pill changes by more than `threshold`.
    static int ink(const Frame& frame, const QRect& place, int threshold = kSameColour)
    {
        int count = 0;
        for (int y = place.top(); y <= place.bottom(); ++y)
            for (int x = place.left(); x <= place.right(); ++x)
                count += difference(frame.shot.pixel(x, y), frame.without.pixel(x, y)) > threshold ? 1 : 0;
        return count;
    }

    /// How much of the pill shows, whatever fades beneath it: the pixels where its marks stand
    /// out. Its face is close to the window's colour, so the face stands out from the sheet's
    /// backdrop while that fades away beneath the pill and hardly from the bare window after:
    /// every changed pixel would measure the backdrop's fade, not the pill's.
    static int marks(const Frame& frame, const QRect& place) { return ink(frame, place, kMarkContrast); }

    controls::testing::VirtualTime time;
    app_testing::HeldWriter held; // outlives the run's workers
    ShellWindow s;
};

TEST_F(ExportPillEntry, TheProgressAndResultPillsComeInWhereTheyBelong)
{
    ASSERT_NO_FATAL_FAILURE(startExport());
    ASSERT_EQ(status().shown(), ExportStatus::Shown::progress);
    std::vector<std::pair<const char*, std::vector<Frame>>> entries;
    entries.emplace_back("progress", entryFrames(status()));
    held.release();
    ASSERT_TRUE(testing_support::drainUntil([&] { return !s.shell().exporter().running(); }));
    ASSERT_EQ(status().shown(), ExportStatus::Shown::result);
    entries.emplace_back("result", entryFrames(status()));

    for (const auto& [name, frames] : entries) {
        SCOPED_TRACE(name);
        expectDrawnOnlyInItsPlace(frames);
        // It fades in: hardly any of it at its first frame, more as it comes, all of it at the end.
        const QRect place = frames.back().pill;
        std::vector<int> shown;
        for (const Frame& frame : frames)
            shown.push_back(marks(frame, place));
        EXPECT_LT(shown.front(), shown.back() / 10);
        EXPECT_GT(shown[4], shown.front());
        EXPECT_GT(shown[8], shown[4]);
        EXPECT_GT(ink(frames.back(), place), place.width() * place.height() / 10);
    }

    // A notice above the result comes in the same way: from its first frame in its place,
    // centred above the pill, and growing there.
    browser::PhotoGridView& grid = s.gridView();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.viewportFrame(0).center().toPoint());
    platform::mainQueue().drain();
    QAction* copy = s.shell().window().commands().action(QStringLiteral("Copy Adjustments"));
    ASSERT_TRUE(copy->isEnabled());
    copy->trigger();
    platform::mainQueue().drain();
    controls::NoticePill& notice = s.root().noticePill();
    ASSERT_TRUE(notice.isPresenting());
    const std::vector<Frame> frames = entryFrames(notice);
    const QRect strip(notice.mapTo(&window(), QPoint()), notice.size());
    const QRect pill = status().mask().boundingRect().translated(status().mapTo(&window(), QPoint()));
    std::vector<int> shown;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("notice frame " + std::to_string(i));
        QRect drawn;
        int count = 0;
        for (int y = 0; y < frames[i].shot.height(); ++y)
            for (int x = 0; x < frames[i].shot.width(); ++x)
                if (difference(frames[i].shot.pixel(x, y), frames[i].without.pixel(x, y)) > kSameColour) {
                    drawn |= QRect(x, y, 1, 1);
                    ++count;
                }
        shown.push_back(count);
        if (count == 0)
            continue;
        EXPECT_TRUE(strip.contains(drawn)) << "drawn in its strip";
        EXPECT_LE(std::abs(drawn.center().x() - window().width() / 2), 2) << "centred";
        EXPECT_LT(drawn.bottom(), pill.top() + qRound(controls::StatusPill::shadowMargin()) * 2) << "above the pill";
    }
    EXPECT_LT(shown.front(), shown.back() / 10);
    EXPECT_GT(shown[5], shown.front());
    EXPECT_GT(shown.back(), 0);
}

} // namespace
