// From process start to the real main window showing a folder of 50 000 photos whose metadata
// cache is warm: the shell is made as the program makes it, in a test sandbox whose one folder
// is the photo folder, and the window is drawn once the grid lists every photo. Not a Google
// Benchmark: each start is a new process.
//   window_start --prepare   makes the folder (hard links, ScaleFixture.h), starts once so that
//                            the metadata cache and the first screen's thumbnails are written
//   window_start             prints the milliseconds from process start to that first grid,
//                            and to every cell on screen having its thumbnail
// Run from the project root: QT_QPA_PLATFORM=offscreen build/release/bench/folder_load/window_start
// (or under Xvfb for a real window). VELLOMARINE_SCALE_PHOTOS sets another photo count.

#include "../common/ProcessClock.h"
#include "ScaleFixture.h"

#include "app/MainWindow.h"
#include "app/RootView.h"
#include "app/Shell.h"
#include "browser/GridScreen.h"
#include "browser/PhotoGridView.h"
#include "core/settings/RunMode.h"
#include "platform/MainQueue.h"

#include <QApplication>
#include <QImage>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

namespace fs = std::filesystem;

namespace {

bool runUntil(const std::function<bool()>& done, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (platform::mainQueue().drain() == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const double started = bench::processStart();
    const bool prepare = argc > 1 && std::string(argv[1]) == "--prepare";
    const char* count = std::getenv("VELLOMARINE_SCALE_PHOTOS");
    const int photos = count != nullptr && std::atoi(count) > 0 ? std::atoi(count) : 50'000;
    const fs::path folder = scale_fixture::linkedFolder(photos);
    const fs::path sandbox = scale_fixture::root() / "WindowSandbox";
    fs::create_directories(sandbox);
    setenv("VELLOMARINE_SANDBOX", sandbox.c_str(), 1);
    setenv("VELLOMARINE_TEST_FOLDER", folder.c_str(), 1);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellomarine"));
    platform::mainQueue().bindToEventLoop();
    app::Shell shell(core::appDefaults());
    shell.launch();
    app::MainWindow& window = shell.window();
    browser::PhotoGridView& grid = window.root().grid().grid();

    const bool listed = runUntil([&] { return grid.photos().size() == std::size_t(photos) && window.isVisible(); },
                                 prepare ? 600 : 60);
    const QImage frame = window.grab().toImage();
    const double gridShown = bench::secondsSinceBoot() - started;
    const bool pictured = runUntil([&] { return grid.visibleCellsHavePictures(); }, prepare ? 600 : 60);
    const double picturesShown = bench::secondsSinceBoot() - started;
    if (!listed) {
        std::fprintf(stderr, "the grid did not list the folder (%zu photos)\n", grid.photos().size());
        return 1;
    }
    if (prepare) {
        runUntil([&] { return !shell.library().isLoading(); }, 600);
        std::printf("prepared %d photos in %s\n", photos, folder.c_str());
        std::fflush(stdout);
        std::_Exit(0); // the warm-up of the remaining thumbnails is not needed
    }
    std::printf("%s; %d photos: first grid %.0f ms after process start (%dx%d), thumbnails on screen %s%.0f ms\n",
                scale_fixture::machineLine().c_str(), photos, gridShown * 1000, frame.width(), frame.height(),
                pictured ? "" : "not all after ", picturesShown * 1000);
    std::fflush(stdout);
    std::_Exit(0);
}
