#pragma once

#include "core/Sidecar.h"

#include <set>
#include <string>

namespace library {

/// What the quit's flush could not write: the lines the user reads and why, so that the alert
/// can say what helps.
struct UnsavedReport {
    /// At most ten failure lines joined by line feeds: the photo's file name (or "Favorites in "
    /// and the folder's), ": " and the reason.
    std::string lines;
    /// The kind of every failure, also of those beyond the ten lines.
    std::set<core::SidecarError::Kind> causes;
};

} // namespace library
