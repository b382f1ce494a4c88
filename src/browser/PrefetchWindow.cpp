/*
 * Works out which item positions lie just outside a visible range, nearest first, with the side
 * being scrolled towards leading.
 */
#include "browser/PrefetchWindow.h"

#include <algorithm>

namespace browser {

std::vector<std::size_t> prefetchPositions(std::size_t first, std::size_t last, std::size_t count, bool forward)
{
    if (first > last || count == 0)
        return {};
    const std::size_t n = std::max<std::size_t>(last - first + 1, 8);
    std::vector<std::size_t> ahead;
    for (std::size_t p = last + 1; p < std::min(last + 1 + 2 * n, count); ++p)
        ahead.push_back(p);
    std::vector<std::size_t> behind;
    // Clamped before subtracting, since unsigned values would wrap: first 5 with n 8 gives floor
    // 0, so behind holds 4, 3, 2, 1, 0.
    const std::size_t floor = first > 2 * n ? first - 2 * n : 0;
    for (std::size_t p = first; p > floor; --p)
        behind.push_back(p - 1);

    const auto& lead = forward ? ahead : behind;
    const auto& trail = forward ? behind : ahead;
    std::vector<std::size_t> list(lead);
    list.insert(list.end(), trail.begin(), trail.begin() + std::ptrdiff_t(std::min(n, trail.size())));
    return list;
}

} // namespace browser
