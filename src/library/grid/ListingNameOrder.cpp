/*
 * Prepares a listing's name keys and sorts positions rather than photos, leaving the shared
 * listing untouched. The keys must be complete before the sort starts, as its threads read them
 * without a lock.
 */
#include "library/grid/ListingNameOrder.h"

#include <tbb/parallel_sort.h>

#include <numeric>

namespace library {

std::shared_ptr<const ListingNameOrder> makeListingNameOrder(std::shared_ptr<const std::vector<core::Photo>> listing)
{
    auto order = std::make_shared<ListingNameOrder>();
    const std::vector<core::Photo>& photos = *listing;
    std::vector<const std::string*> names;
    names.reserve(photos.size());
    for (const core::Photo& photo : photos)
        names.push_back(&photo.name);
    // An order of its own: only its collator is used, from the threads that make the keys.
    const NameOrder collation;
    order->locale = collation.locale();
    order->keys = collation.keysOf(names);
    order->byName.resize(photos.size());
    std::iota(order->byName.begin(), order->byName.end(), std::uint32_t{0});
    // The static `photoLess` touches no key cache, so the comparisons can run in parallel.
    tbb::parallel_sort(order->byName.begin(), order->byName.end(), [&](std::uint32_t a, std::uint32_t b) {
        return NameOrder::photoLess(photos[a], &*order->keys[a], photos[b], &*order->keys[b]);
    });
    // Held so that the photos `byName` points to live as long as the order.
    order->listing = std::move(listing);
    return order;
}

} // namespace library
