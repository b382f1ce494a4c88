// The editor through its real widgets, offscreen, on generated 24 MP DNGs with the canvas at
// 2560 × 1600:
// - BM_OpenToFirstFrame: from opening a photo (as the grid does) to its first developed frame
//   presented, each run on a photo never opened before. Goal ≤ 300 ms.
// - BM_SliderMoveToFrame: mouse moves on the exposure slider once per 60 Hz refresh for two
//   seconds; from each move to the presented frame that first shows it. Goals: median ≤ 30 ms,
//   95th percentile ≤ 50 ms.
// Counters are in milliseconds, with the machine's core count.
#include "StoreHarness.h"
#include "canvas/Canvas.h"
#include "canvas/EditorRenderer.h"
#include "common/PatchedGradientDng.h"
#include "editor/LibraryEditor.h"
#include "editor_views/EditorScreen.h"
#include "panels/AdjustmentColumn.h"
#include "panels/SliderRow.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr int kCanvasWidth = 2560;
constexpr int kCanvasHeight = 1600;
constexpr double kRefresh = 1.0 / 60.0;
constexpr int kPhotos = 4;

using platform::now;

void pumpUntil(const std::function<bool()>& done, double timeoutSeconds = 30)
{
    const double deadline = now() + timeoutSeconds;
    while (!done() && now() < deadline) {
        QApplication::processEvents();
        platform::mainQueue().drain();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void pumpFor(double seconds)
{
    const double until = now() + seconds;
    pumpUntil([&] { return now() >= until; });
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(std::lround(p * double(values.size() - 1)))];
}

/// The library over a folder of DNGs, its editor on the live canvas, and the editor screen.
struct Editor {
    Editor()
    {
        folder = harness.temp / "Raw";
        fs::create_directories(folder);
        bench_common::writePatchedGradientDng(folder / "raw0.dng");
        for (int i = 1; i < kPhotos; ++i)
            fs::copy_file(folder / "raw0.dng", folder / ("raw" + std::to_string(i) + ".dng"));
        store = harness.makeStore();
        editor::LibraryEditor::install(*store, [live = canvas] {
            editor::EditorModel::Services services;
            services.renderer = canvas::makeEditorRenderer(live);
            return services;
        });
        store->addFolder(folder);
        library_testing::StoreHarness::waitForLoads(*store);
    }

    editor::EditorModel& model() { return *editor::LibraryEditor::modelOf(*store); }

    /// Opens the visible photo `index` and waits for its developed frame; returns the seconds.
    double open(int index)
    {
        const auto before = canvas->presented()->latest();
        const std::uint64_t serial = before ? before->serial : 0;
        const double start = now();
        store->openInEditor(store->visible().at(std::size_t(index)));
        if (!screen) {
            // The root view builds the screen when the editor is first entered.
            screen = std::make_unique<editor_views::EditorScreen>(model(), *store, canvas, editor_views::EditorActions{});
            screen->setInspector(new panels::Inspector(model()));
            screen->resize(kCanvasWidth + int(editor_views::EditorScreen::kInspectorWidth), kCanvasHeight);
            screen->show();
        }
        pumpUntil([&] {
            const auto frame = canvas->presented()->latest();
            return frame && frame->serial > serial && frame->currentPhoto && !model().status().isLoading();
        });
        return now() - start;
    }

    library_testing::StoreHarness harness;
    fs::path folder;
    std::shared_ptr<canvas::Canvas> canvas = canvas::Canvas::make(60.0);
    std::unique_ptr<library::LibraryStore> store;
    std::unique_ptr<editor_views::EditorScreen> screen;
};

Editor& sharedEditor()
{
    static Editor editor;
    return editor;
}

void BM_OpenToFirstFrame(benchmark::State& state)
{
    Editor& editor = sharedEditor();
    std::vector<double> times;
    int next = 0;
    for (auto _ : state) {
        if (next >= kPhotos) {
            state.SkipWithError("out of fresh photos");
            return;
        }
        const double seconds = editor.open(next++);
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1000);
        state.PauseTiming();
        pumpFor(0.6); // refinement and preloads settle before the next opening
        state.ResumeTiming();
    }
    state.counters["median_ms"] = percentile(times, 0.5);
    state.counters["max_ms"] = percentile(times, 1.0);
    state.counters["cores"] = double(std::thread::hardware_concurrency());
}
BENCHMARK(BM_OpenToFirstFrame)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

/// The exposure row of the inspector: the slider a person drags.
QWidget& exposureSlider(Editor& editor)
{
    auto* inspector = dynamic_cast<panels::Inspector*>(editor.screen->inspector());
    return *inspector->row("exposure");
}

void send(QWidget& target, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

void BM_SliderMoveToFrame(benchmark::State& state)
{
    Editor& editor = sharedEditor();
    if (!editor.model().photo())
        editor.open(0);
    auto& slider = exposureSlider(editor);
    pumpFor(1.0);
    for (auto _ : state) {
        std::vector<double> inputs;
        std::vector<double> latencies;
        // The view keeps the canvas's presentation listener, so frames are read as they land.
        std::uint64_t seen = editor.canvas->presented()->latest() ? editor.canvas->presented()->latest()->serial : 0;
        const auto watch = [&] {
            const auto frame = editor.canvas->presented()->latest();
            if (!frame || frame->serial == seen)
                return;
            seen = frame->serial;
            // The frame answers the last move made before its input was read.
            const auto answered = std::upper_bound(inputs.begin(), inputs.end(), frame->requestedAt);
            if (frame->requestedAt <= 0 || answered == inputs.begin())
                return;
            latencies.push_back((frame->presentedAt - *std::prev(answered)) * 1000);
        };
        const QPointF start(80, 28);
        send(slider, QEvent::MouseButtonPress, start, Qt::LeftButton);
        const double begin = now();
        for (int step = 1; step <= 120; ++step) {
            const double dx = 60 * std::sin(step * 0.05);
            inputs.push_back(now());
            send(slider, QEvent::MouseMove, start + QPointF(dx, 0), Qt::LeftButton);
            pumpUntil([&] {
                watch();
                return now() >= begin + step * kRefresh;
            });
        }
        send(slider, QEvent::MouseButtonRelease, start, Qt::NoButton);
        pumpUntil([&] {
            watch();
            return false;
        }, 0.5);
        state.counters["median_ms"] = percentile(latencies, 0.5);
        state.counters["p95_ms"] = percentile(latencies, 0.95);
        state.counters["frames"] = double(latencies.size());
        state.counters["cores"] = double(std::thread::hardware_concurrency());
    }
}
BENCHMARK(BM_SliderMoveToFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

