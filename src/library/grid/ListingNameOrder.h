#pragma once

#include "core/Photo.h"
#include "library/grid/NameOrder.h"

#include <QLocale>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace library {

/// One folder listing's photos in name order among themselves, with each photo's name keys:
/// made in the background beside the listing, so that ranking every loaded photo on the main
/// thread only compares keys made already. Never changed once made.
struct ListingNameOrder {
    std::shared_ptr<const std::vector<core::Photo>> listing; ///< the listing it was made from
    QLocale locale;                                          ///< whose collation made the keys
    std::vector<std::optional<NameOrder::Keys>> keys;        ///< position for position, never empty
    std::vector<std::uint32_t> byName;                       ///< positions by `NameOrder::photoLess`
};

/// The order and keys of `listing` under `NameOrder`'s collation for the current default
/// locale, made on all cores. Safe on any thread.
std::shared_ptr<const ListingNameOrder> makeListingNameOrder(std::shared_ptr<const std::vector<core::Photo>> listing);

} // namespace library
