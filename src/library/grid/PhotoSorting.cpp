#include "library/grid/PhotoSorting.h"

#include "library/grid/NameOrder.h"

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

double keyValue(const core::Photo& photo, core::SortKey key, const MetaByPhoto& meta)
{
    switch (key) {
    case core::SortKey::dateTaken: {
        const auto record = meta.find(photo.url);
        if (record != meta.end() && record->second.taken)
            return record->second.taken->secondsSince1970;
        return photo.modified.secondsSince1970;
    }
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

NameRanks computeNameRanks(const PathMap<std::shared_ptr<const std::vector<core::Photo>>>& photosByFolder,
                           NameOrder& names)
{
    struct Ranked {
        const core::Photo* photo;
        const NameOrder::Keys* keys;
    };
    std::vector<const std::string*> allNames;
    for (const auto& [folder, photos] : photosByFolder)
        for (const core::Photo& photo : *photos)
            allNames.push_back(&photo.name);
    names.prepare(allNames);
    std::vector<Ranked> all;
    all.reserve(allNames.size());
    for (const auto& [folder, photos] : photosByFolder)
        for (const core::Photo& photo : *photos)
            all.push_back({&photo, &names.keysFor(photo.name)});
    // Each photo's keys are looked up once, not at every comparison.
    std::stable_sort(all.begin(), all.end(), [](const Ranked& a, const Ranked& b) {
        return NameOrder::photoLess(*a.photo, a.keys, *b.photo, b.keys);
    });
    // Keyed in path order, each rank goes in at the end of the map.
    std::vector<std::pair<const core::Photo*, std::int64_t>> byPath;
    byPath.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        byPath.emplace_back(all[i].photo, static_cast<std::int64_t>(i));
    std::stable_sort(byPath.begin(), byPath.end(), [](const auto& a, const auto& b) {
        return a.first->url.native() < b.first->url.native();
    });
    NameRanks ranks;
    for (const auto& [photo, rank] : byPath)
        ranks.emplace_hint(ranks.end(), photo->url, rank); // of equal paths the first position stays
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

std::vector<core::Photo> sortedPhotos(const std::vector<core::Photo>& photos, const core::SortOrder& order,
                                      const MetaByPhoto& meta, const NameRanks& ranks, NameOrder& names)
{
    return sortedPhotos(photoPointers(photos), order, meta, ranks, names);
}

std::vector<core::Photo> sortedPhotos(const std::vector<const core::Photo*>& photos, const core::SortOrder& order,
                                      const MetaByPhoto& meta, const NameRanks& ranks, NameOrder& names)
{
    std::vector<SortEntry> entries;
    entries.reserve(photos.size());
    for (const core::Photo* photo : photos) {
        const auto rank = ranks.find(photo->url);
        entries.push_back({keyValue(*photo, order.key, meta),
                           rank == ranks.end() ? std::numeric_limits<std::int64_t>::max() : rank->second, photo});
    }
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
    std::vector<core::Photo> sorted;
    sorted.reserve(entries.size());
    for (const SortEntry& entry : entries)
        sorted.push_back(*entry.photo);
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
    return filterOptions(photoPointers(photos), meta, names);
}

FilterOptions filterOptions(const std::vector<const core::Photo*>& photos, const MetaByPhoto& meta, NameOrder& names)
{
    // Views into the records: a text is copied once per distinct value, not once per photo.
    std::set<std::string_view> cameras;
    std::set<std::string_view> lenses;
    std::set<double> focals;
    for (const core::Photo* photo : photos) {
        const auto record = meta.find(photo->url);
        const core::PhotoMeta* known = record == meta.end() ? nullptr : &record->second;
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
