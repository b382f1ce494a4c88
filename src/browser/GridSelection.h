#pragma once

#include <cstddef>
#include <optional>
#include <set>

namespace browser {

/// The selection gestures of the grid, on item positions. Ctrl toggles (and is checked first),
/// Shift extends a range from the anchor (or, without one, from the lowest selected item).
struct GridSelection {
    std::set<std::size_t> items;
    std::optional<std::size_t> anchor;

    enum class Modifier { none, toggle, extend };

    /// A click on `position`. A range replaces the selection and keeps the anchor; a toggle and a
    /// plain click move the anchor to the clicked item.
    void click(std::size_t position, Modifier modifier);

    /// The selection while a marquee covers `hits`, from the selection `atPress` the press
    /// started with: toggled against it, added to it, or alone.
    static std::set<std::size_t> marquee(const std::set<std::size_t>& atPress, const std::set<std::size_t>& hits,
                                         Modifier modifier);
};

} // namespace browser
