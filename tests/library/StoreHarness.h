#pragma once

#include "core/Adjustments.h"
#include "core/settings/SettingsStore.h"
#include "library/LibraryStore.h"
#include "support/DrainUntil.h"
#include "support/TempFolder.h"

#include <functional>
#include <memory>

namespace library_testing {

using testing_support::drainUntil;

/// A library store on its own temporary folders: in-memory settings, sidecars under a sandbox
/// root, its own metadata cache folder, an empty mount table and no mount watcher.
class StoreHarness {
public:
    StoreHarness();

    library::LibraryStore::Setup setup() const;
    std::unique_ptr<library::LibraryStore> makeStore() const;

    /// A folder under the temporary folder with `count` small JPEGs ("IMG_0000.jpg", …) holding
    /// camera EXIF.
    std::filesystem::path makePhotoFolder(const std::string& name, int count) const;

    /// Waits until no folder load of `store` is running (both phases merged).
    static bool waitForLoads(library::LibraryStore& store);

    testing_support::TempFolder temp;
    std::filesystem::path sandbox = temp / "sandbox";
    std::filesystem::path cacheFolder = temp / "cache";
    std::shared_ptr<core::SettingsStore> settings = core::SettingsStore::makeInMemory("library-tests");
};

/// A recipe that changes only the exposure.
inline core::Adjustments exposureEdit(double exposure)
{
    core::Adjustments recipe;
    recipe.exposure = exposure;
    return recipe;
}

} // namespace library_testing
