#pragma once

#include "core/Photo.h"
#include "core/PhotoMeta.h"

#include <set>
#include <string>

namespace library {

/// The filter panel's choices. An empty set imposes nothing; a photo without metadata has the
/// camera and lens "" and the focal length 0, so it passes only filters that include those.
struct PhotoFilter {
    std::set<std::string> cameras;
    std::set<std::string> lenses;
    std::set<double> focalLengths; ///< the stored focal length, not the 35 mm equivalent
    std::set<std::string> formats; ///< "RAW" or "Bitmap"

    bool isActive() const { return !cameras.empty() || !lenses.empty() || !focalLengths.empty() || !formats.empty(); }
    friend bool operator==(const PhotoFilter&, const PhotoFilter&) = default;
};

/// `meta` may be null.
bool matchesFilter(const core::Photo& photo, const core::PhotoMeta* meta, const PhotoFilter& filter);

} // namespace library
