/*
 * Builds library stores that work on temporary folders, fills photo folders for them and waits for
 * their loads. Stores made from one harness share its settings, sidecar root and cache folder,
 * which lets a test restart a store or run two at once.
 */
#include "StoreHarness.h"

#include "PhotoFixtures.h"

#include <fstream>

namespace library_testing {

namespace fs = std::filesystem;

StoreHarness::StoreHarness()
{
    fs::create_directories(sandbox);
    fs::create_directories(cacheFolder);
}

library::LibraryStore::Setup StoreHarness::setup() const
{
    library::LibraryStore::Setup setup;
    // A bare pointer to the harness's settings, so the harness has to outlive the stores made from
    // it.
    setup.settings = settings.get();
    setup.sidecar = core::Sidecar(sandbox);
    setup.metadataCacheFolder = cacheFolder;
    setup.physicalMemoryBytes = 8ULL << 30;
    setup.expectation = [](std::optional<dev_t> device) { return library::FolderExpectation{device, {}, {}}; };
    setup.watchMounts = false;
    // The process's render gate and thumbnail loader stay out of the library's tests.
    setup.throttleForEditing = [](bool) {};
    return setup;
}

std::unique_ptr<library::LibraryStore> StoreHarness::makeStore() const
{
    return std::make_unique<library::LibraryStore>(setup());
}

fs::path StoreHarness::makePhotoFolder(const std::string& name, int count) const
{
    const fs::path folder = temp / name;
    fs::create_directories(folder);
    // One JPEG is written and then copied, so all photos have the same content. Even a count of 0
    // leaves this first file.
    const fs::path first = folder / "IMG_0000.jpg";
    writeJpegWithExif(first, 32, 24, fillCameraExif);
    for (int i = 1; i < count; ++i) {
        char file[32];
        std::snprintf(file, sizeof file, "IMG_%04d.jpg", i);
        fs::copy_file(first, folder / file);
    }
    return folder;
}

bool StoreHarness::waitForLoads(library::LibraryStore& store)
{
    return drainUntil([&] { return !store.isLoading(); });
}

} // namespace library_testing
