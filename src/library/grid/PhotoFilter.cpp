/*
 * Tests one photo against the filter panel's choices: values within a set are alternatives, and
 * all four sets must admit the photo.
 */
#include "library/grid/PhotoFilter.h"

namespace library {

namespace {

template <typename Value>
bool admits(const std::set<Value>& choices, const Value& value)
{
    return choices.empty() || choices.contains(value);
}

} // namespace

bool matchesFilter(const core::Photo& photo, const core::PhotoMeta* meta, const PhotoFilter& filter)
{
    const std::string camera = meta && meta->camera ? *meta->camera : std::string();
    const std::string lens = meta && meta->lens ? *meta->lens : std::string();
    const double focal = meta && meta->focalLength ? *meta->focalLength : 0.0;
    // Focal lengths match exactly, so a choice of 50 does not admit 50.1.
    return admits(filter.cameras, camera) && admits(filter.lenses, lens) && admits(filter.focalLengths, focal)
           && admits(filter.formats, std::string(photo.isRaw ? "RAW" : "Bitmap"));
}

} // namespace library
