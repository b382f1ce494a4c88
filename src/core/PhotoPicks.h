#pragma once

#include "core/Photo.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace core {

/// Some photos of a shared list, in an order of their own: the list is held, not copied, and
/// only the positions are kept (4 bytes a photo where a copy cost a path or three of heap).
/// A value; the list it holds never changes.
class PhotoPicks {
public:
    PhotoPicks() = default;
    /// Every photo of `photos`, in order.
    PhotoPicks(std::vector<Photo> photos);
    /// The photos of `list` at `positions` (each below the list's size), in that order.
    PhotoPicks(std::shared_ptr<const std::vector<Photo>> list, std::vector<std::uint32_t> positions);

    std::size_t size() const { return m_positions.size(); }
    bool empty() const { return m_positions.empty(); }
    const Photo& operator[](std::size_t index) const { return (*m_list)[m_positions[index]]; }

    /// The same photos in the same order, wherever they are kept.
    friend bool operator==(const PhotoPicks& a, const PhotoPicks& b);

private:
    std::shared_ptr<const std::vector<Photo>> m_list;
    std::vector<std::uint32_t> m_positions;
};

} // namespace core
