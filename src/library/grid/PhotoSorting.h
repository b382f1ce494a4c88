#pragma once

#include "core/Date.h"
#include "core/Photo.h"
#include "core/SortOrder.h"
#include "library/PathKeys.h"
#include "library/metadata/MetadataCache.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace library {

class NameOrder;

/// Every loaded photo's position in name order, the tie-break of every sort key.
using NameRanks = PathMap<std::int64_t>;

/// Ranks the photos of every folder by `NameOrder::photoLess`; a URL listed twice keeps its
/// lowest position.
NameRanks computeNameRanks(const PathMap<std::shared_ptr<const std::vector<core::Photo>>>& photosByFolder,
                           NameOrder& names);

/// `photos` in `order`: the key's value first, the name rank on ties, then name, extension and
/// path for photos without a rank. Descending reverses the whole comparison, ties included.
/// Stable; key values and ranks are looked up once per photo.
std::vector<core::Photo> sortedPhotos(const std::vector<const core::Photo*>& photos, const core::SortOrder& order,
                                      const MetaByPhoto& meta, const NameRanks& ranks, NameOrder& names);
std::vector<core::Photo> sortedPhotos(const std::vector<core::Photo>& photos, const core::SortOrder& order,
                                      const MetaByPhoto& meta, const NameRanks& ranks, NameOrder& names);

/// The edited scope's fixed order: latest edit first, equal dates by path; photos without an
/// edit date last.
bool editDateOrder(const core::Photo& a, const core::Photo& b, const PathMap<core::Date>& editDates);

/// The filter panel's choices for `photos`: distinct values, an unknown one as "" or 0.
struct FilterOptions {
    std::vector<std::string> cameras; ///< by the name order
    std::vector<std::string> lenses;  ///< by the name order
    std::vector<double> focals;       ///< ascending
};
FilterOptions filterOptions(const std::vector<const core::Photo*>& photos, const MetaByPhoto& meta, NameOrder& names);
FilterOptions filterOptions(const std::vector<core::Photo>& photos, const MetaByPhoto& meta, NameOrder& names);

/// The addresses of `photos`' elements, for the functions above.
std::vector<const core::Photo*> photoPointers(const std::vector<core::Photo>& photos);

} // namespace library
