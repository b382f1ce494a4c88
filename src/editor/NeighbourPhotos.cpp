/*
 * Resolves list positions to copies of the photos, so the result can be shorter than `indices` and
 * repeats a repeated index.
 */
#include "editor/NeighbourPhotos.h"

namespace editor {

std::vector<core::Photo> photosAtIndices(std::span<const long> indices, const std::vector<core::Photo>& visible)
{
    std::vector<core::Photo> result;
    for (const long index : indices) {
        if (index >= 0 && index < static_cast<long>(visible.size()))
            result.push_back(visible[static_cast<std::size_t>(index)]);
    }
    return result;
}

} // namespace editor
