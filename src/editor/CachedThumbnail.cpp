/*
 * Finds a thumbnail that already exists, first in the loader's memory cache and then in its disk
 * file, and wraps that search as a function object bound to the shared loader.
 */
#include "editor/CachedThumbnail.h"

#include "pipeline/thumbnails/ThumbnailFile.h"
#include "pipeline/thumbnails/ThumbnailLoader.h"

#include <ranges>

namespace editor {

QImage bestCachedImage(pipeline::ThumbnailLoader& loader, const core::Photo& photo, const core::Adjustments& edit)
{
    // Relies on the sizes being listed in ascending order, so that the first hit is the largest.
    // Even a small hit in memory wins over the disk file.
    for (const int size : pipeline::kThumbnailSizes | std::views::reverse) {
        if (const auto thumb = loader.cachedThumb(loader.memoryKey(photo, edit, size)))
            return thumb->image;
    }
    const auto file = loader.diskFile(photo, edit);
    if (file.empty())
        return {};
    const auto thumb = pipeline::loadDescribedThumbnail(file, pipeline::kThumbnailMaxSize);
    return thumb ? thumb->image : QImage();
}

std::function<QImage(const core::Photo&, const core::Adjustments&)> sharedCachedThumbnailLookup()
{
    return [](const core::Photo& photo, const core::Adjustments& edit) {
        return bestCachedImage(pipeline::ThumbnailLoader::shared(), photo, edit);
    };
}

} // namespace editor
