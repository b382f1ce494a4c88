// Search as you type in the real main window: the shell's own window (1280 × 800, offscreen)
// over one folder of PHOTOS JPEGs (hard links to a few sample photos with distinct capture
// dates), loaded and indexed. Each character is typed into the toolbar's search field with
// QTest, and the time is taken until the keystroke has settled: the store rebuilt its list, the
// grid took it, every event it caused was handled and the window was painted again. A filter
// change (one camera, then none) is timed the same way. Not a Google Benchmark: it drives one
// window. The photos and the sandbox (with its metadata cache) stay under the temporary folder
// between runs, so only the first run reads every file's metadata.
//   search_window [PHOTOS]          (default 50 000)
// Run from the project root: build/release/bench/library/search_window

#include "app/MainWindow.h"
#include "app/Shell.h"
#include "browser/SearchTool.h"
#include "core/settings/SettingsStore.h"
#include "library/LibrarySlice.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"
#include "../common/HangGuard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <time.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path& root()
{
    static const fs::path path = fs::temp_directory_path() / "vellomarine-search-window";
    return path;
}

/// PHOTOS names linked round-robin to four samples; made once per count.
fs::path photoFolder(int count)
{
    const fs::path folder = root() / ("photos-" + std::to_string(count));
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%05d.jpg", count - 1);
    if (fs::exists(folder / name))
        return folder;
    const std::vector<std::string> samples{"pentax_ist_d.jpg", "htc_g1_tahoe_gps.jpg", "canon_sx60hs_rot90.jpg",
                                           "sony_dsc_h9.jpg"};
    fs::create_directories(root() / "originals");
    fs::create_directories(folder);
    for (const std::string& sample : samples) {
        if (!fs::exists(root() / "originals" / sample))
            fs::copy_file(fs::path("../shared/testdata/jpeg") / sample, root() / "originals" / sample);
    }
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "IMG_%05d.jpg", i);
        std::error_code ignored;
        fs::create_hard_link(root() / "originals" / samples[std::size_t(i) % samples.size()], folder / name, ignored);
    }
    return folder;
}

/// Handles every event and main-queue item the last input caused, then paints the window.
void settle(QWidget& window)
{
    for (int pass = 0; pass < 4; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        platform::mainQueue().drain();
    }
    window.repaint();
}

/// Wall and main-thread CPU milliseconds of one input until it settled. On a busy machine the
/// wall time also counts the turns other processes took; the CPU time is this program's own.
struct Took {
    double wall = 0;
    double cpu = 0;
};

double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

template <typename Step>
Took settledTime(QWidget& window, Step step)
{
    QElapsedTimer timer;
    const double cpu = threadCpuMilliseconds();
    timer.start();
    step();
    settle(window);
    return {double(timer.nsecsElapsed()) / 1e6, threadCpuMilliseconds() - cpu};
}

void typeQuery(app::Shell& shell, browser::SearchTool& field, const QString& query)
{
    field.clear();
    settle(shell.window());
    Took slowest, all;
    std::printf("  \"%s\" (wall/CPU):", qPrintable(query));
    for (const QChar character : query) {
        const Took took = settledTime(shell.window(), [&] { QTest::keyClicks(&field, QString(character)); });
        std::printf(" %.0f/%.0f", took.wall, took.cpu);
        slowest = {std::max(slowest.wall, took.wall), std::max(slowest.cpu, took.cpu)};
        all = {all.wall + took.wall, all.cpu + took.cpu};
    }
    std::printf(" ms; slowest %.1f/%.1f ms, all %.0f/%.0f ms, %zu shown\n", slowest.wall, slowest.cpu, all.wall,
                all.cpu, shell.library().visible().size());
}

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int count = argc > 1 ? std::atoi(argv[1]) : 50'000;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VELLOMARINE_SANDBOX", (root() / "sandbox").c_str());
    const fs::path folder = photoFolder(count);

    QApplication application(argc, argv);
    platform::mainQueue().bindToEventLoop();
    auto settings = core::SettingsStore::makeInMemory("search-window");
    app::Shell shell(*settings);
    shell.window().resize(1280, 800);
    shell.window().show();
    library::LibraryStore& store = shell.library();
    QElapsedTimer loading;
    loading.start();
    store.addFolder(folder);
    const bench::HangGuard guard("loading and indexing");
    while (store.isLoading() || !store.indexingFolders().empty()) {
        guard.check();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        platform::mainQueue().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    settle(shell.window());
    std::printf("%d photos loaded and indexed in %.1f s; %u cores, load average %s\n", count,
                double(loading.elapsed()) / 1000, std::thread::hardware_concurrency(), loadAverage().c_str());

    auto* field = shell.window().findChild<browser::SearchTool*>();
    if (field == nullptr) {
        std::fprintf(stderr, "no search field in the main window\n");
        return 1;
    }
    field->setFocus();
    std::printf("keystrokes, each until settled and painted:\n");
    for (const QString& query : {QStringLiteral("IMG_04999"), QStringLiteral("2017"), QStringLiteral("canon 57mm")})
        typeQuery(shell, *field, query);
    field->clear();
    settle(shell.window());

    library::PhotoFilter oneCamera;
    const auto& cameras = store.filterState().value().cameras;
    oneCamera.cameras.insert(cameras.empty() ? std::string() : cameras.front());
    const Took on = settledTime(shell.window(), [&] { store.setFilter(oneCamera); });
    const std::size_t shown = store.visible().size();
    const Took off = settledTime(shell.window(), [&] { store.setFilter({}); });
    std::printf("filter on one camera (wall/CPU): %.1f/%.1f ms (%zu shown); off again: %.1f/%.1f ms\n", on.wall, on.cpu,
                shown, off.wall, off.cpu);

    store.removeFolder(folder);
    settle(shell.window());
    return 0;
}
