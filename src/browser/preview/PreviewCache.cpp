/*
 * Keeps images in a list ordered by last use, bounded by entry count and by bytes, with one mutex
 * around list and total. image() and insert() move entries to the front, and eviction takes them
 * from the back.
 */
#include "browser/preview/PreviewCache.h"

#include <algorithm>

namespace browser {

PreviewCache::PreviewCache(std::size_t maxEntries, std::size_t maxBytes) : m_maxEntries(maxEntries), m_maxBytes(maxBytes) {}

std::size_t PreviewCache::costOf(const QImage& image)
{
    return static_cast<std::size_t>(image.bytesPerLine()) * static_cast<std::size_t>(image.height());
}

QImage PreviewCache::image(const std::filesystem::path& file)
{
    std::lock_guard lock(m_mutex);
    const auto found = std::ranges::find(m_entries, file.native(), &Entry::file);
    if (found == m_entries.end())
        return {};
    // Splicing relinks the node without copying it, so found stays valid for the return.
    m_entries.splice(m_entries.begin(), m_entries, found);
    return found->image;
}

// Leaves the order alone, so asking does not count as use.
bool PreviewCache::contains(const std::filesystem::path& file) const
{
    std::lock_guard lock(m_mutex);
    return std::ranges::find(m_entries, file.native(), &Entry::file) != m_entries.end();
}

void PreviewCache::insert(const std::filesystem::path& file, const QImage& image)
{
    if (image.isNull())
        return;
    const std::size_t cost = costOf(image);
    // Declared before the lock and so destroyed after it, which frees the images outside the
    // mutex.
    std::list<Entry> evicted;
    std::lock_guard lock(m_mutex);
    // The old entry goes even when the new image proves too large to keep, so an outdated
    // rendering cannot remain.
    if (const auto old = std::ranges::find(m_entries, file.native(), &Entry::file); old != m_entries.end()) {
        m_totalBytes -= old->cost;
        evicted.splice(evicted.end(), m_entries, old);
    }
    if (cost > m_maxBytes)
        return;
    m_entries.push_front(Entry{file.native(), image, cost});
    m_totalBytes += cost;
    // With the default 64 MiB, two images of 25,600,000 bytes fit; a third makes 76,800,000, over
    // 67,108,864, and the oldest goes.
    while (m_entries.size() > m_maxEntries || m_totalBytes > m_maxBytes) {
        m_totalBytes -= m_entries.back().cost;
        evicted.splice(evicted.end(), m_entries, std::prev(m_entries.end()));
    }
}

void PreviewCache::removeAll()
{
    std::list<Entry> evicted;
    std::lock_guard lock(m_mutex);
    evicted.swap(m_entries);
    m_totalBytes = 0;
}

std::size_t PreviewCache::count() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

std::size_t PreviewCache::totalBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_totalBytes;
}

} // namespace browser
