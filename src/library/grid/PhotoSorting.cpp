#include "library/grid/PhotoSorting.h"

#include "library/grid/ListingNameOrder.h"
#include "library/grid/NameOrder.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string_view>

namespace library {

namespace {

struct SortEntry {
    double key = 0;
    std::int64_t rank = 0;
    const core::Photo* photo = nullptr;
};

double keyValue(const core::Photo& photo, core::SortKey key, const core::PhotoMeta* record)
{
    switch (key) {
    case core::SortKey::dateTaken:
        if (record != nullptr && record->taken)
            return record->taken->secondsSince1970;
        return photo.modified.secondsSince1970;
    case core::SortKey::modified:
        return photo.modified.secondsSince1970;
    case core::SortKey::created:
        return photo.created.secondsSince1970;
    case core::SortKey::name:
        return 0;
    case core::SortKey::size:
        return static_cast<double>(photo.fileSize);
    }
    return 0;
}

} // namespace

const std::vector<std::int64_t>* NameRanks::of(const std::vector<core::Photo>& listing) const
{
    const auto found = m_byListing.find(&listing);
    return found == m_byListing.end() ? nullptr : &found->second;
}

NameRanks computeNameRanks(const PathMap<std::shared_ptr<const std::vector<core::Photo>>>& photosByFolder,
                           NameOrder& names, const PathMap<std::shared_ptr<const ListingNameOrder>>& made)
{
    struct Ranked {
        const core::Photo* photo;
        const NameOrder::Keys* keys;
        std::int64_t* rank; // where the photo's rank goes, beside its listing
    };
    NameRanks ranks;
    std::size_t count = 0;
    for (const auto& [folder, photos] : photosByFolder)
        count += photos->size();
    std::vector<Ranked> all;
    all.reserve(count);
    std::vector<const std::string*> unmadeNames;
    std::vector<std::size_t> unmade; // positions in `all` whose keys are made here
    const QLocale locale = names.locale();
    for (const auto& [folder, photos] : photosByFolder) {
        std::vector<std::int64_t>& listingRanks = ranks.m_byListing[photos.get()];
        listingRanks.resize(photos->size(), kUnranked);
        const auto order = made.find(folder);
        if (order != made.end() && order->second->listing == photos && order->second->locale == locale) {
            // Already in name order: the sort below finds such a run in order at a glance.
            const ListingNameOrder& ready = *order->second;
            for (const std::uint32_t i : ready.byName)
                all.push_back({&(*photos)[i], &*ready.keys[i], &listingRanks[i]});
            continue;
        }
        for (std::size_t i = 0; i < photos->size(); ++i) {
            unmade.push_back(all.size());
            unmadeNames.push_back(&(*photos)[i].name);
            all.push_back({&(*photos)[i], nullptr, &listingRanks[i]});
        }
    }
    // Keys of the photos' own, made on all cores: finding 50 000 names in the order's cache,
    // and adding them to it, took the main thread longer than making them anew in parallel.
    std::vector<std::optional<NameOrder::Keys>> keys = names.keysOf(unmadeNames);
    for (std::size_t i = 0; i < unmade.size(); ++i)
        all[unmade[i]].keys = &*keys[i];
    // Each photo's keys are looked up once, not at every comparison. The sort is spread over
    // the cores (the collation compares held the first grid back a fifth of a second at 50 000
    // photos); it need not be stable, as only photos of one path are equal and they share a
    // rank below.
    tbb::parallel_sort(all.begin(), all.end(), [](const Ranked& a, const Ranked& b) {
        return NameOrder::photoLess(*a.photo, a.keys, *b.photo, b.keys);
    });
    // Photos of one path are equal under the order, so they lie side by side: each takes the
    // position of the first.
    for (std::size_t i = 0; i < all.size(); ++i) {
        const bool repeat = i > 0 && all[i].photo->url.native() == all[i - 1].photo->url.native();
        *all[i].rank = repeat ? *all[i - 1].rank : static_cast<std::int64_t>(i);
    }
    // Freed as they were made, on all cores: 100 000 keys freed one by one cost the main thread
    // a hundredth of a second.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, keys.size(), 1024),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                          for (std::size_t i = range.begin(); i != range.end(); ++i)
                              keys[i].reset();
                      });
    return ranks;
}

std::vector<const core::Photo*> photoPointers(const std::vector<core::Photo>& photos)
{
    std::vector<const core::Photo*> pointers;
    pointers.reserve(photos.size());
    for (const core::Photo& photo : photos)
        pointers.push_back(&photo);
    return pointers;
}

std::vector<const core::PhotoMeta*> recordsOf(const std::vector<const core::Photo*>& photos, const MetaByPhoto& meta)
{
    std::vector<const core::PhotoMeta*> records(photos.size(), nullptr);
    if (meta.empty())
        return records;
    // Looked up in the map itself on all cores: a hash table of every path, built first on one
    // thread, cost the first grid more than the lookups it saved.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, photos.size(), 1024),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                          for (std::size_t i = range.begin(); i != range.end(); ++i) {
                              const auto found = meta.find(photos[i]->url);
                              if (found != meta.end())
                                  records[i] = &found->second;
                          }
                      });
    return records;
}

std::vector<core::Photo> sortedPhotos(const std::vector<core::Photo>& photos, const std::vector<std::int64_t>& ranks,
                                      const core::SortOrder& order, const MetaByPhoto& meta, NameOrder& names)
{
    const std::vector<const core::Photo*> pointers = photoPointers(photos);
    return sortedPhotos(pointers, ranks, order, recordsOf(pointers, meta), names);
}

std::vector<core::Photo> sortedPhotos(const std::vector<const core::Photo*>& photos,
                                      const std::vector<std::int64_t>& ranks, const core::SortOrder& order,
                                      const std::vector<const core::PhotoMeta*>& records, NameOrder& names)
{
    std::vector<SortEntry> entries;
    entries.reserve(photos.size());
    for (std::size_t i = 0; i < photos.size(); ++i)
        entries.push_back({keyValue(*photos[i], order.key, records.empty() ? nullptr : records[i]),
                           ranks.empty() ? kUnranked : ranks[i], photos[i]});
    const auto less = [&](const SortEntry& a, const SortEntry& b) {
        if (a.key != b.key)
            return a.key < b.key;
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return names.photoLess(*a.photo, *b.photo);
    };
    // Descending swaps the arguments: negating `less` would not be a strict weak order, and
    // sorting with one is undefined behaviour (equal entries would compare both ways).
    if (order.ascending)
        std::stable_sort(entries.begin(), entries.end(), less);
    else
        std::stable_sort(entries.begin(), entries.end(),
                         [&](const SortEntry& a, const SortEntry& b) { return less(b, a); });
    // The copies, an allocation or two each, are made on all cores: one by one they cost the
    // first grid a tenth of a second at 50 000 photos.
    std::vector<core::Photo> sorted(entries.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, entries.size(), 1024),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                          for (std::size_t i = range.begin(); i != range.end(); ++i)
                              sorted[i] = *entries[i].photo;
                      });
    return sorted;
}

bool editDateOrder(const core::Photo& a, const core::Photo& b, const PathMap<core::Date>& editDates)
{
    const auto dateOf = [&](const core::Photo& photo) {
        const auto date = editDates.find(photo.url);
        return date == editDates.end() ? core::Date::distantPast() : date->second;
    };
    const core::Date dateA = dateOf(a);
    const core::Date dateB = dateOf(b);
    if (dateA != dateB)
        return dateA > dateB;
    return a.url.native() < b.url.native();
}

FilterOptions filterOptions(const std::vector<core::Photo>& photos, const MetaByPhoto& meta, NameOrder& names)
{
    return filterOptions(recordsOf(photoPointers(photos), meta), names);
}

FilterOptions filterOptions(const std::vector<const core::PhotoMeta*>& records, NameOrder& names)
{
    // Views into the records: a text is copied once per distinct value, not once per photo.
    std::set<std::string_view> cameras;
    std::set<std::string_view> lenses;
    std::set<double> focals;
    for (const core::PhotoMeta* known : records) {
        cameras.insert(known && known->camera ? std::string_view(*known->camera) : std::string_view());
        lenses.insert(known && known->lens ? std::string_view(*known->lens) : std::string_view());
        focals.insert(known && known->focalLength ? *known->focalLength : 0.0);
    }
    const auto byName = [&](const std::string& a, const std::string& b) { return names.compareNames(a, b) < 0; };
    FilterOptions options{{cameras.begin(), cameras.end()}, {lenses.begin(), lenses.end()}, {focals.begin(), focals.end()}};
    std::stable_sort(options.cameras.begin(), options.cameras.end(), byName);
    std::stable_sort(options.lenses.begin(), options.lenses.end(), byName);
    return options;
}

} // namespace library
