/*
 * Finds a photo's position by binary search over sorted path hashes, then compares the real paths,
 * so a hash collision cannot give a wrong match.
 */
#include "library/PositionIndex.h"

#include <algorithm>
#include <string_view>

namespace library {
namespace {

std::uint64_t pathHash(const std::filesystem::path& url)
{
    return std::hash<std::string_view>{}(url.native());
}

} // namespace

PositionIndex::PositionIndex(const std::vector<core::Photo>& photos) : m_photos(&photos)
{
    m_entries.reserve(photos.size());
    for (std::size_t i = 0; i < photos.size(); ++i)
        m_entries.push_back({pathHash(photos[i].url), std::uint32_t(i)});
    // Ties go by position, so a path listed at 2 and 7 is met at 2 first.
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.position < b.position;
    });
}

std::optional<std::size_t> PositionIndex::find(const std::filesystem::path& url) const
{
    // A default-constructed index has no list and finds nothing.
    if (!m_photos)
        return std::nullopt;
    const std::uint64_t hash = pathHash(url);
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), hash,
                               [](const Entry& entry, std::uint64_t value) { return entry.hash < value; });
    // Walks the whole run of equal hashes, as different paths may share one.
    for (; it != m_entries.end() && it->hash == hash; ++it) {
        if (it->position < m_photos->size() && (*m_photos)[it->position].url.native() == url.native())
            return it->position;
    }
    return std::nullopt;
}

} // namespace library
