#pragma once

#include "core/Date.h"
#include "core/Photo.h"
#include "core/SortOrder.h"
#include "library/PathKeys.h"
#include "library/metadata/MetadataCache.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace library {

class NameOrder;
struct ListingNameOrder;

/// Every loaded photo's position in name order, the tie-break of every sort key. Kept beside
/// each folder's listing by position, not keyed by path: at 50 000 photos a map from paths to
/// ranks, built and then searched once per photo, held the first grid back.
class NameRanks {
public:
    /// The ranks of `listing`'s photos, position for position, or null for a listing not ranked.
    /// A listing is known by its address: it must be one of the lists ranked, still alive.
    const std::vector<std::int64_t>* of(const std::vector<core::Photo>& listing) const;

private:
    friend NameRanks computeNameRanks(const PathMap<std::shared_ptr<const std::vector<core::Photo>>>&, NameOrder&,
                                      const PathMap<std::shared_ptr<const ListingNameOrder>>&);
    std::unordered_map<const std::vector<core::Photo>*, std::vector<std::int64_t>> m_byListing;
};

/// Ranks the photos of every folder by `NameOrder::photoLess`; a URL listed twice keeps its
/// lowest position. The ranks refer to the lists of `photosByFolder`, which must outlive them.
/// A folder's order in `made` is taken as it stands when it was made from the folder's present
/// listing in the locale of `names`; the keys of any other folder are made here.
NameRanks computeNameRanks(const PathMap<std::shared_ptr<const std::vector<core::Photo>>>& photosByFolder,
                           NameOrder& names, const PathMap<std::shared_ptr<const ListingNameOrder>>& made = {});

/// The rank of a photo not ranked: after every ranked one.
inline constexpr std::int64_t kUnranked = std::numeric_limits<std::int64_t>::max();

/// The record of each of `photos` in `meta`, position for position, null where there is none.
/// The records are indexed by their path's text in one pass and each photo found by hashing: a
/// search of the path-ordered map per photo cost the first grid a fifth of a second at 50 000.
/// The pointers are valid while `meta` is not changed.
std::vector<const core::PhotoMeta*> recordsOf(const std::vector<const core::Photo*>& photos, const MetaByPhoto& meta);

/// `photos` in `order`: the key's value first, the name rank on ties, then name, extension and
/// path. `ranks[i]` and `records[i]` belong to `photos[i]`; either may be empty, for photos
/// without ranks (or `kUnranked` for one) or records. Descending reverses the whole comparison,
/// ties included. Stable.
std::vector<core::Photo> sortedPhotos(const std::vector<const core::Photo*>& photos,
                                      const std::vector<std::int64_t>& ranks, const core::SortOrder& order,
                                      const std::vector<const core::PhotoMeta*>& records, NameOrder& names);
std::vector<core::Photo> sortedPhotos(const std::vector<core::Photo>& photos, const std::vector<std::int64_t>& ranks,
                                      const core::SortOrder& order, const MetaByPhoto& meta, NameOrder& names);

/// The edited scope's fixed order: latest edit first, equal dates by path; photos without an
/// edit date last.
bool editDateOrder(const core::Photo& a, const core::Photo& b, const PathMap<core::Date>& editDates);

/// The filter panel's choices for `photos`: distinct values, an unknown one as "" or 0.
struct FilterOptions {
    std::vector<std::string> cameras; ///< by the name order
    std::vector<std::string> lenses;  ///< by the name order
    std::vector<double> focals;       ///< ascending
};
/// The same from the photos' records (null for a photo without one), in one pass over them.
FilterOptions filterOptions(const std::vector<const core::PhotoMeta*>& records, NameOrder& names);
FilterOptions filterOptions(const std::vector<core::Photo>& photos, const MetaByPhoto& meta, NameOrder& names);

/// The addresses of `photos`' elements, for the functions above.
std::vector<const core::Photo*> photoPointers(const std::vector<core::Photo>& photos);

} // namespace library
