#include "browser/ThumbnailSource.h"

#include "browser/ThumbnailBucket.h"

namespace browser {

std::optional<QImage> ThumbnailSource::nearestCached(const core::Photo& photo,
                                                     const std::optional<core::Adjustments>& edit, double pixels)
{
    const std::array<double, 4> sizes = bucketsNearest(pixels);
    const auto nearestOf = [&](const std::optional<core::Adjustments>& recipe) -> std::optional<QImage> {
        for (const double size : sizes)
            if (auto image = cached(photo, recipe, size))
                return image;
        return std::nullopt;
    };
    // The right recipe outranks the right size: an edited picture at 192 wins over an unedited one
    // at 640.
    if (auto same = nearestOf(edit))
        return same;
    // Without an edit, the first search already covered the unedited picture.
    return edit ? nearestOf(std::nullopt) : std::nullopt;
}

} // namespace browser
