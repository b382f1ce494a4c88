#pragma once

#include "core/Date.h"
#include "core/Photo.h"
#include "library/PathKeys.h"

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <vector>

namespace library {

/// One edit-day section of the visible list.
struct PhotoGroup {
    std::size_t start = 0; ///< position in the visible list of the section's first photo
    QString title;         ///< "Today · 14 December 2026", a long date, or "Edit date unknown"

    friend bool operator==(const PhotoGroup&, const PhotoGroup&) = default;
};

/// Sections of `photos` (in edit-date order) by the local day of each photo's last edit, titled
/// in the user's locale relative to `now`'s day; photos without an edit date form the last
/// section. Days are those of `now`'s time zone, so 23:50 and 00:10 fall into two sections.
std::vector<PhotoGroup> editDayGroups(const std::vector<core::Photo>& photos, const PathMap<core::Date>& editDates,
                                      const QDateTime& now);

} // namespace library
