#pragma once

#include "core/Photo.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace library {

/// The positions of a list's photos, found by path. It keeps 16 bytes a photo (a hash of the
/// path and the position, sorted by hash) where a map keyed by path kept a copy of every path
/// and a tree node: a quarter of a 50 000-photo library's memory went to that map.
///
/// It reads the list it was built over, which must stay where it is and unchanged while the
/// index is used. A path listed more than once is found at its first position.
class PositionIndex {
public:
    PositionIndex() = default;
    explicit PositionIndex(const std::vector<core::Photo>& photos);

    std::optional<std::size_t> find(const std::filesystem::path& url) const;
    bool contains(const std::filesystem::path& url) const { return find(url).has_value(); }

private:
    struct Entry {
        std::uint64_t hash;
        std::uint32_t position;
    };
    const std::vector<core::Photo>* m_photos = nullptr;
    std::vector<Entry> m_entries;
};

} // namespace library
