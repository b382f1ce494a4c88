/*
 * Works out which grid positions are selected after a click or while a marquee is dragged: `click`
 * changes the held set and anchor in place, while `marquee` touches no state and returns a new
 * set.
 */
#include "browser/GridSelection.h"

#include <algorithm>
#include <iterator>

namespace browser {

void GridSelection::click(std::size_t position, Modifier modifier)
{
    if (modifier == Modifier::toggle) {
        // `erase` returns how many it removed, so 0 means the position was unselected and must go
        // in.
        if (!items.erase(position))
            items.insert(position);
        anchor = position;
        return;
    }
    if (modifier == Modifier::extend) {
        const std::optional<std::size_t> from = anchor ? anchor : items.empty() ? std::nullopt
                                                                                 : std::optional(*items.begin());
        if (from) {
            // With the anchor at 5, a click on 2 selects 2 to 5; the next on 7 selects 5 to 7.
            items.clear();
            for (std::size_t p = std::min(*from, position); p <= std::max(*from, position); ++p)
                items.insert(p);
            return;
        }
    }
    items = {position};
    anchor = position;
}

std::set<std::size_t> GridSelection::marquee(const std::set<std::size_t>& atPress, const std::set<std::size_t>& hits,
                                             Modifier modifier)
{
    // Starting from `atPress` each time lets items the marquee leaves again regain their earlier
    // state.
    std::set<std::size_t> result;
    if (modifier == Modifier::toggle)
        std::set_symmetric_difference(atPress.begin(), atPress.end(), hits.begin(), hits.end(),
                                      std::inserter(result, result.end()));
    else if (modifier == Modifier::extend)
        std::set_union(atPress.begin(), atPress.end(), hits.begin(), hits.end(), std::inserter(result, result.end()));
    else
        result = hits;
    return result;
}

} // namespace browser
