/*
 * Builds an ordered selection over a shared photo list and compares two selections photo by photo,
 * with a shortcut when both use the same storage.
 */
#include "core/PhotoPicks.h"

#include <numeric>

namespace core {

// Relies on m_list being declared before m_positions, because the list supplies the size.
PhotoPicks::PhotoPicks(std::vector<Photo> photos)
    : m_list(std::make_shared<const std::vector<Photo>>(std::move(photos))), m_positions(m_list->size())
{
    std::iota(m_positions.begin(), m_positions.end(), std::uint32_t{0});
}

PhotoPicks::PhotoPicks(std::shared_ptr<const std::vector<Photo>> list, std::vector<std::uint32_t> positions)
    : m_list(std::move(list)), m_positions(std::move(positions))
{
}

bool operator==(const PhotoPicks& a, const PhotoPicks& b)
{
    if (a.m_positions.size() != b.m_positions.size())
        return false;
    // Failing this test proves nothing yet: equal photos may sit in different lists or at
    // different positions.
    if (a.m_list == b.m_list && a.m_positions == b.m_positions)
        return true;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i]))
            return false;
    }
    return true;
}

} // namespace core
