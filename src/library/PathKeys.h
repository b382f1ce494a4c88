#pragma once

#include <compare>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace library {

/// A photo path as a key of the library's maps and sets: the path's text alone.
///
/// A `std::filesystem::path` also keeps its components in a heap list (some 350 bytes for a
/// photo five folders deep); keyed by full paths, the metadata, edits, favourites and selection
/// of a 50 000-photo library spent most of their memory on those lists. A key converts to and
/// from a path implicitly, so code that looks photos up or walks the keys reads as before.
class PathKey {
public:
    PathKey() = default;
    PathKey(const std::filesystem::path& path) : m_text(path.native()) {}
    PathKey(std::filesystem::path&& path) : m_text(std::move(path).native()) {}
    PathKey(std::string text) : m_text(std::move(text)) {}
    PathKey(const char* text) : m_text(text) {}

    operator std::filesystem::path() const { return m_text; }
    std::filesystem::path path() const { return m_text; }
    const std::string& native() const { return m_text; }
    const std::string& string() const { return m_text; }
    bool empty() const { return m_text.empty(); }
    /// The last component (one component: no list is built).
    std::filesystem::path filename() const
    {
        const std::size_t slash = m_text.rfind('/');
        return slash == std::string::npos ? m_text : m_text.substr(slash + 1);
    }
    std::filesystem::path parent_path() const { return path().parent_path(); }

    friend bool operator==(const PathKey&, const PathKey&) = default;
    friend std::strong_ordering operator<=>(const PathKey& a, const PathKey& b) { return a.m_text <=> b.m_text; }
    friend bool operator==(const PathKey& a, const std::filesystem::path& b) { return a.m_text == b.native(); }

private:
    std::string m_text;
};

/// Orders paths by their text. `std::filesystem::path`'s own ordering walks the paths component
/// by component, which made merging a 10 000-photo folder's maps several times slower; text
/// order is also the order messages list photos in. Compares keys and paths alike, so a path
/// finds its key without being converted.
struct PathTextLess {
    using is_transparent = void;
    static const std::string& text(const PathKey& key) { return key.native(); }
    static const std::string& text(const std::filesystem::path& path) { return path.native(); }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const
    {
        return text(a) < text(b);
    }
};

template <typename Value>
using PathMap = std::map<PathKey, Value, PathTextLess>;
using PathSet = std::set<PathKey, PathTextLess>;

} // namespace library

template <>
struct std::hash<library::PathKey> {
    std::size_t operator()(const library::PathKey& key) const noexcept { return std::hash<std::string>{}(key.native()); }
};
