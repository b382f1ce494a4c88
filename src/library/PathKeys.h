#pragma once

#include <compare>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace library {

/// A photo path as a key of the library's maps and sets: the path's text alone, in one block of
/// its own (its length, then its characters).
///
/// A `std::filesystem::path` also keeps its components in a heap list (some 350 bytes for a
/// photo five folders deep); keyed by full paths, the metadata, edits, favourites and selection
/// of a 50 000-photo library spent most of their memory on those lists. A key converts to and
/// from a path implicitly, so code that looks photos up or walks the keys reads as before.
class PathKey {
public:
    PathKey() = default;
    PathKey(std::string_view text) { assign(text); }
    PathKey(const std::filesystem::path& path) { assign(path.native()); }
    PathKey(const std::string& text) { assign(text); }
    PathKey(const char* text) { assign(text); }
    PathKey(const PathKey& other) { assign(other.native()); }
    PathKey(PathKey&& other) noexcept = default;
    PathKey& operator=(const PathKey& other)
    {
        if (this != &other)
            assign(other.native());
        return *this;
    }
    PathKey& operator=(PathKey&& other) noexcept = default;

    operator std::filesystem::path() const { return path(); }
    std::filesystem::path path() const { return std::filesystem::path(native()); }
    std::string_view native() const
    {
        if (!m_block)
            return {};
        std::uint32_t length;
        std::memcpy(&length, m_block.get(), sizeof length);
        return {m_block.get() + sizeof length, length};
    }
    std::string string() const { return std::string(native()); }
    bool empty() const { return native().empty(); }
    /// The last component (one component: no list is built).
    std::filesystem::path filename() const
    {
        const std::string_view text = native();
        const std::size_t slash = text.rfind('/');
        return std::filesystem::path(slash == std::string_view::npos ? text : text.substr(slash + 1));
    }
    std::filesystem::path parent_path() const { return path().parent_path(); }

    friend bool operator==(const PathKey& a, const PathKey& b) { return a.native() == b.native(); }
    friend std::strong_ordering operator<=>(const PathKey& a, const PathKey& b) { return a.native() <=> b.native(); }
    friend bool operator==(const PathKey& a, const std::filesystem::path& b)
    {
        return a.native() == std::string_view(b.native());
    }

private:
    void assign(std::string_view text)
    {
        const auto length = static_cast<std::uint32_t>(text.size());
        m_block = std::make_unique_for_overwrite<char[]>(sizeof length + text.size());
        std::memcpy(m_block.get(), &length, sizeof length);
        std::memcpy(m_block.get() + sizeof length, text.data(), text.size());
    }

    std::unique_ptr<char[]> m_block;
};

/// Orders paths by their text. `std::filesystem::path`'s own ordering walks the paths component
/// by component, which made merging a 10 000-photo folder's maps several times slower; text
/// order is also the order messages list photos in. Compares keys and paths alike, so a path
/// finds its key without being converted.
struct PathTextLess {
    using is_transparent = void;
    static std::string_view text(const PathKey& key) { return key.native(); }
    static std::string_view text(const std::filesystem::path& path) { return path.native(); }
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
    std::size_t operator()(const library::PathKey& key) const noexcept
    {
        return std::hash<std::string_view>{}(key.native());
    }
};
