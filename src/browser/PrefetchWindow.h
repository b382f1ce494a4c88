#pragma once

#include <cstddef>
#include <vector>

namespace browser {

/// The positions to prefetch around the visible items `first`..`last` (inclusive) of `count`:
/// with n = max(visible span, 8), up to 2n ahead and n behind in the scrolling direction, nearest
/// first, then n of the other side. Visible positions are never listed: their cells ask for them.
std::vector<std::size_t> prefetchPositions(std::size_t first, std::size_t last, std::size_t count, bool forward);

} // namespace browser
