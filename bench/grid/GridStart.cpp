// From process start to the first grid painted with thumbnails, over a library of 10 000 photos
// whose metadata and thumbnails are cached: the library store is made and loads its folder (the
// listing, metadata from the cache), the grid screen shows and its visible cells get their
// thumbnails from the disk tier. Not a Google Benchmark: each start is a new process.
//   grid_start --prepare   makes the photos (hard links to one JPEG) and fills both caches
//   grid_start             prints the milliseconds from process start to that first grid
// Run from the project root: QT_QPA_PLATFORM=offscreen build/release/bench/grid/grid_start

#include "../common/ProcessClock.h"
#include "browser/GridScreen.h"
#include "browser/PhotoGridView.h"
#include "browser/ThumbnailSource.h"
#include "core/settings/SettingsStore.h"
#include "library/LibraryStore.h"
#include "pipeline/thumbnails/ThumbnailLoader.h"
#include "platform/MainQueue.h"

#include <QApplication>
#include <QImage>

#include <turbojpeg.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int kPhotoCount = 10'000;

const fs::path& root()
{
    static const fs::path path = fs::temp_directory_path() / "vellomarine-grid-start";
    return path;
}

void writeJpeg(const fs::path& file)
{
    constexpr int width = 900, height = 600;
    std::vector<unsigned char> pixels(width * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &pixels[(y * width + x) * 3];
            p[0] = static_cast<unsigned char>(x * 255 / width);
            p[1] = static_cast<unsigned char>(y * 255 / height);
            p[2] = 140;
        }
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, pixels.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_420, 85, 0);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(jpeg), std::streamsize(size));
    tjFree(jpeg);
    tjDestroy(handle);
}

fs::path makePhotos()
{
    const fs::path folder = root() / "Photos";
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%05d.jpg", kPhotoCount - 1);
    if (fs::exists(folder / name))
        return folder;
    fs::create_directories(folder);
    const fs::path original = root() / "original.jpg";
    writeJpeg(original);
    for (int i = 0; i < kPhotoCount; ++i) {
        std::snprintf(name, sizeof name, "IMG_%05d.jpg", i);
        fs::create_hard_link(original, folder / name);
    }
    return folder;
}


void runUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        if (platform::mainQueue().drain() == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

} // namespace

int main(int argc, char** argv)
{
    const double started = bench::processStart();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool prepare = argc > 1 && std::string(argv[1]) == "--prepare";
    const fs::path folder = prepare ? makePhotos() : root() / "Photos";
    QApplication application(argc, argv);
    fs::create_directories(root() / "metadata");
    fs::create_directories(root() / "thumbnails");

    auto settings = core::SettingsStore::makeInMemory("grid-start");
    library::LibraryStore::Setup setup;
    setup.settings = settings.get();
    setup.sidecar = core::Sidecar(root() / "sandbox");
    setup.metadataCacheFolder = root() / "metadata";
    setup.physicalMemoryBytes = 8ULL << 30;
    setup.expectation = [](std::optional<dev_t> device) { return library::FolderExpectation{device, {}, {}}; };
    setup.watchMounts = false;
    setup.throttleForEditing = [](bool) {};
    library::LibraryStore store(setup);
    auto loader = pipeline::ThumbnailLoader::make({.folder = root() / "thumbnails", .trimAtStart = false});

    browser::GridScreen screen(store, browser::ThumbnailSource::fromLoader(loader.get()));
    screen.resize(1440, 900);
    screen.show();
    store.addFolder(folder);
    browser::PhotoGridView& grid = screen.grid();
    runUntil([&] {
        const auto [first, last] = grid.visibleRange();
        return !store.isLoading() && grid.photos().size() == std::size_t(kPhotoCount) && last - first >= 12 &&
               grid.visibleCellsHavePictures();
    });
    const QImage frame = screen.grab().toImage();
    const double elapsed = bench::secondsSinceBoot() - started;
    // The grid handed its photos to the warm-up: no job may still run while the process ends.
    loader->finishJobs(5.0);
    if (grid.photos().size() != std::size_t(kPhotoCount) || !grid.visibleCellsHavePictures()) {
        std::fprintf(stderr, "the grid did not fill (%zu photos)\n", grid.photos().size());
        return 1;
    }
    if (prepare) {
        std::printf("prepared %d photos under %s\n", kPhotoCount, root().c_str());
        return 0;
    }
    std::printf("first grid with thumbnails: %.0f ms after process start (%zu cells, %dx%d)\n", elapsed * 1000,
                grid.visibleRange().second - grid.visibleRange().first, frame.width(), frame.height());
    return 0;
}
