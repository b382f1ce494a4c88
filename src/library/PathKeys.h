#pragma once

#include <filesystem>
#include <map>
#include <set>

namespace library {

/// Orders paths by their text. `std::filesystem::path`'s own ordering walks the paths component
/// by component, which made merging a 10 000-photo folder's maps several times slower; text
/// order is also the order messages list photos in.
struct PathTextLess {
    bool operator()(const std::filesystem::path& a, const std::filesystem::path& b) const
    {
        return a.native() < b.native();
    }
};

template <typename Value>
using PathMap = std::map<std::filesystem::path, Value, PathTextLess>;
using PathSet = std::set<std::filesystem::path, PathTextLess>;

} // namespace library
