#pragma once

#include <QImage>

#include <cstddef>
#include <filesystem>
#include <list>
#include <mutex>
#include <string>

namespace browser {

/// The finished renderings of one open quick preview, by photo file: at most `maxEntries` of
/// them and at most `maxBytes` in all, the least recently used going first. An entry costs its
/// image's bytes per line × height; an image dearer than the whole budget is not kept.
///
/// Thread safety: every method may be called from any thread (the render queue fills it, the
/// main thread reads it, a utility worker empties it under memory pressure). The lock is held
/// only while the list changes; evicted images are released after it is let go.
class PreviewCache {
public:
    static constexpr std::size_t kMaxEntries = 5;
    static constexpr std::size_t kMaxBytes = std::size_t(64) << 20;

    explicit PreviewCache(std::size_t maxEntries = kMaxEntries, std::size_t maxBytes = kMaxBytes);

    /// The rendering of `file`, made the most recently used; a null image when there is none.
    QImage image(const std::filesystem::path& file);
    bool contains(const std::filesystem::path& file) const;
    /// Keeps `image` (a null one is ignored) as the rendering of `file`, replacing an older one.
    void insert(const std::filesystem::path& file, const QImage& image);
    /// Drops every rendering (memory pressure).
    void removeAll();

    std::size_t count() const;
    std::size_t totalBytes() const;
    static std::size_t costOf(const QImage& image);

private:
    struct Entry {
        std::string file;
        QImage image;
        std::size_t cost = 0;
    };

    const std::size_t m_maxEntries;
    const std::size_t m_maxBytes;
    mutable std::mutex m_mutex; // guards m_entries and m_totalBytes
    std::list<Entry> m_entries; ///< most recently used first
    std::size_t m_totalBytes = 0;
};

} // namespace browser
