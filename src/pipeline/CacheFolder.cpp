/*
 * Picks the cache folder's path without touching the disk.
 */
#include "pipeline/CacheFolder.h"

#include "core/settings/RunMode.h"

namespace pipeline {

std::optional<std::filesystem::path> cacheFolder()
{
    std::filesystem::path folder;
    // A sandbox root wins outright: if it is relative the result is nothing, not the user's
    // folder.
    if (const auto& sandbox = core::sandboxRoot())
        folder = *sandbox / "Vellomarine";
    else if (const std::filesystem::path caches = core::userCachesFolder(); !caches.empty())
        folder = caches / "Vellomarine";
    if (folder.empty() || !folder.is_absolute())
        return std::nullopt;
    return folder;
}

} // namespace pipeline
