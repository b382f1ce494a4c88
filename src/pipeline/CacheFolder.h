#pragma once

#include <filesystem>
#include <optional>

namespace pipeline {

/// The application's folder for caches, shared by the thumbnail disk tier ("Thumbnails"), the
/// analysis cache ("Analysis") and the photo library's metadata cache ("Metadata"):
/// "Vellomarine" inside the test sandbox root in a sandbox run, else inside the user's caches
/// folder. Computed on each call and never created: each user creates its own subfolder.
/// Nothing when the folder would not be an absolute path, so that no cache ever lands in the
/// working folder; callers then keep no disk tier.
std::optional<std::filesystem::path> cacheFolder();

} // namespace pipeline
