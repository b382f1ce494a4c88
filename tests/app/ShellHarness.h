#pragma once

#include "core/settings/SettingsStore.h"
#include "library/LibraryStore.h"
#include "support/DrainUntil.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace app_testing {

using testing_support::drainUntil;

/// A library store on temporary folders: in-memory settings, sidecars under a sandbox root, no
/// mount watcher, nothing told to the process's render gate.
struct StoreHarness {
    StoreHarness();
    std::unique_ptr<library::LibraryStore> makeStore() const;
    /// A folder of `count` copies of one sample JPEG ("IMG_0000.jpg", …).
    std::filesystem::path makePhotoFolder(const std::string& name, int count) const;
    /// Adds `folder` and waits until its load has merged.
    static void addAndLoad(library::LibraryStore& store, const std::filesystem::path& folder);

    testing_support::TempFolder temp;
    std::filesystem::path sandbox = temp / "sandbox";
    std::shared_ptr<core::SettingsStore> settings = core::SettingsStore::makeInMemory("app-tests");
};

} // namespace app_testing
