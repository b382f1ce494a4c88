/*
 * Keeps the constant table that pairs target names with their bodies, finds entries in it by name,
 * and turns a broken promise into an abort.
 */
#include "fuzz/bodies/FuzzTargets.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace fuzzing {
namespace {

constexpr std::array kTargets{
    FuzzTarget{"recipe_json", fuzzRecipeJson},
    FuzzTarget{"sidecar_folder", fuzzSidecarFolder},
    FuzzTarget{"settings_file", fuzzSettingsFile},
    FuzzTarget{"analysis_file", fuzzAnalysisFile},
    FuzzTarget{"image_jpeg", fuzzJpeg},
    FuzzTarget{"image_png", fuzzPng},
    FuzzTarget{"image_tiff", fuzzTiff},
    FuzzTarget{"image_heif", fuzzHeif},
    FuzzTarget{"raw_dng", fuzzRawDng},
    FuzzTarget{"export_metadata", fuzzExportMetadata},
    FuzzTarget{"photo_info", fuzzPhotoInfo},
};

} // namespace

std::span<const FuzzTarget> fuzzTargets()
{
    return kTargets;
}

const FuzzTarget* findFuzzTarget(std::string_view name)
{
    // Only the name is compared, and the whole of it: "png" does not find "image_png".
    const auto found = std::ranges::find(kTargets, name, &FuzzTarget::name);
    // The pointer leads into the static table, so it stays valid and nobody frees it.
    return found == kTargets.end() ? nullptr : &*found;
}

void fuzzCheck(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

} // namespace fuzzing
