/*
 * Sets up library stores on temporary folders and fills them with photos. The store gets a plain
 * pointer to the harness's settings and paths inside its temporary folder, so the harness must
 * outlive it.
 */
#include "ShellHarness.h"

#include "platform/MainQueue.h"

#include <cstdio>

namespace app_testing {

namespace fs = std::filesystem;

StoreHarness::StoreHarness() { fs::create_directories(sandbox); }

std::unique_ptr<library::LibraryStore> StoreHarness::makeStore() const
{
    library::LibraryStore::Setup setup;
    setup.settings = settings.get();
    setup.sidecar = core::Sidecar(sandbox);
    setup.metadataCacheFolder = temp / "cache";
    fs::create_directories(setup.metadataCacheFolder);
    // 8 × 2^30 bytes, or 8 GiB, whatever the machine really has.
    setup.physicalMemoryBytes = 8ULL << 30;
    setup.expectation = [](std::optional<dev_t> device) { return library::FolderExpectation{device, {}, {}}; };
    setup.watchMounts = false;
    setup.throttleForEditing = [](bool) {};
    return std::make_unique<library::LibraryStore>(setup);
}

// The folder must not already hold these names, since copy_file fails on an existing target.
fs::path StoreHarness::makePhotoFolder(const std::string& name, int count) const
{
    const fs::path folder = temp / name;
    fs::create_directories(folder);
    const fs::path sample = fs::path(VELLOMARINE_TESTDATA) / "jpeg" / "canon_eos_450d.jpg";
    for (int i = 0; i < count; ++i) {
        char file[32];
        std::snprintf(file, sizeof file, "IMG_%04d.jpg", i);
        fs::copy_file(sample, folder / file);
    }
    return folder;
}

void StoreHarness::addAndLoad(library::LibraryStore& store, const fs::path& folder)
{
    store.addFolder(folder);
    // Loading and indexing must both be over; the drain that follows runs what they left queued.
    drainUntil([&] { return !store.isLoading() && store.indexingFolders().empty(); });
    platform::mainQueue().drain();
}

} // namespace app_testing
