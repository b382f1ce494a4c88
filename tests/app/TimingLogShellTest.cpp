// The timing log in the real window: with it on, a slider drag logs one line per frame with the
// frame's encode time and, for frames that answer an input, the time from that input to the
// screen; the frames count as presentations of the inputs they show.
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "controls/WidgetHarness.h"
#include "core/Perf.h"
#include "editor/EditorModel.h"
#include "editor/LibraryEditor.h"
#include "library/LibraryStore.h"
#include "panels/SliderRow.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

/// The lines the log printed; any thread may add.
class PrintedLines {
public:
    void add(std::string_view line)
    {
        std::lock_guard lock(m_mutex);
        m_lines.emplace_back(line);
    }
    std::vector<std::string> since(std::size_t first) const
    {
        std::lock_guard lock(m_mutex);
        return {m_lines.begin() + static_cast<long>(std::min(first, m_lines.size())), m_lines.end()};
    }
    std::size_t count() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines.size();
    }
    std::size_t frameLines() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

struct FrameLine {
    double encodeMs = 0;
    double latencyMs = 0;
};

std::optional<FrameLine> frameLine(const std::string& line)
{
    FrameLine parsed;
    if (std::sscanf(line.c_str(), "[perf] encode %lf ms latency %lf ms", &parsed.encodeMs, &parsed.latencyMs) != 2)
        return std::nullopt;
    return parsed;
}

std::size_t PrintedLines::frameLines() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(std::ranges::count_if(m_lines, [](const std::string& line) {
        return frameLine(line).has_value();
    }));
}

void sendDragEvent(QWidget& widget, QEvent::Type type, QPointF at)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

panels::SliderRow* shownExposureRow(QWidget& window)
{
    for (auto* row : window.findChildren<panels::SliderRow*>()) {
        if (row->spec().id == "exposure" && row->isVisible())
            return row;
    }
    return nullptr;
}

TEST(TimingLogShell, ASliderDragLogsFrameAndLatencyLines)
{
    // Kept for the process: a late frame of this test's canvas may still log after it ends.
    static PrintedLines printed;
    static core::Perf perf(true, [](std::string_view line) { printed.add(line); });
    const core::ScopedPerfOverride logOn(perf);
    controls::testing::VirtualTime time;
    app_testing::ShellWindow w;
    w.openInEditor(0);
    ASSERT_TRUE(w.waitForEditorPhoto(time));
    editor::EditorModel& editor = *editor::LibraryEditor::modelOf(w.shell().library());
    panels::SliderRow* exposure = shownExposureRow(w.shell().window());
    ASSERT_NE(exposure, nullptr);
    // Past the opening's own frames and transitions.
    for (int i = 0; i < 60; ++i)
        time.advance(1.0 / 60);
    w.waitForEditorPhoto(time);

    const std::size_t before = printed.count();
    const auto presentedBefore = perf.samples().presentedCount;
    const QPointF start(80, 28);
    sendDragEvent(*exposure, QEvent::MouseButtonPress, start);
    constexpr int kMoves = 8;
    for (int i = 1; i <= kMoves; ++i) {
        sendDragEvent(*exposure, QEvent::MouseMove, start + QPointF(5.0 * i, 0));
        // Each move is drawn and shown before the next; time moves in half refreshes so that
        // the paced frames reach the screen some time after their input.
        const std::size_t frames = printed.frameLines();
        ASSERT_TRUE(testing_support::drainUntil([&] {
            time.advance(1.0 / 120);
            return printed.frameLines() > frames;
        })) << "move " << i;
    }
    sendDragEvent(*exposure, QEvent::MouseButtonRelease, start + QPointF(5.0 * kMoves, 0));
    EXPECT_GT(editor.adjust().value().exposure, 0) << "the drag moved the slider";
    // Frames drawn while the edit's base is still being staged keep the picture before it and
    // show no input; the one after the drag shows the last move.
    EXPECT_TRUE(testing_support::drainUntil([&] {
        time.advance(1.0 / 120);
        return perf.samples().presentedCount > presentedBefore;
    })) << "the moves were matched to the frames showing them";

    int frames = 0;
    int answered = 0;
    for (const std::string& line : printed.since(before)) {
        const auto parsed = frameLine(line);
        if (!parsed)
            continue;
        ++frames;
        EXPECT_GE(parsed->encodeMs, 0) << line;
        if (parsed->latencyMs > 0)
            ++answered;
    }
    EXPECT_GE(frames, kMoves) << "a line per frame";
    EXPECT_GT(answered, 0) << "frames answering a move carry its latency";
}

} // namespace
