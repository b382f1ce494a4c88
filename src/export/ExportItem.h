#pragma once

#include "core/Adjustments.h"
#include "core/Photo.h"

#include <optional>
#include <string>

namespace exporting {

/// One photo to export and the recipe to export it with; the export sheet gives unedited photos
/// the default recipe. The run reads the photo's path, name and RAW flag and hands the recipe to
/// the writer unchanged. A plain value, copied freely between threads.
struct ExportItem {
    core::Photo photo;
    core::Adjustments recipe;
};

/// The outcome of one item, made on a worker and applied on the main thread.
///
/// `counted` is true for an item that is done, written or failed; a failed one carries the message
/// the user sees ("IMG_0042.jpg: The file couldn't be read."). A cancelled item is neither counted
/// nor failed: it simply did not happen.
struct ExportPhotoResult {
    bool counted = false;
    std::optional<std::string> failure;

    friend bool operator==(const ExportPhotoResult&, const ExportPhotoResult&) = default;
};

} // namespace exporting
