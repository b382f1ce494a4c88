#pragma once

#include "core/Date.h"
#include "profile/stats/PeriodStats.h"
#include "profile/stats/StatsCalendar.h"
#include "profile/stats/StatsInput.h"
#include "profile/stats/StatsPeriod.h"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace profile {

/// Everything the profile page shows: the six periods and the library-wide figures. A plain
/// value, published as a whole.
struct ProfileStats {
    std::map<StatsPeriod, PeriodStats> periods;
    std::int64_t currentStreak = 0; ///< days in a row with an edit, reaching today or yesterday
    std::int64_t longestStreak = 0;
    std::optional<core::Date> shootingSince; ///< the earliest capture date
    std::int64_t libraryPhotos = 0;
    std::int64_t folders = 0;
    std::int64_t favorites = 0;
    std::int64_t editedEver = 0;
    std::int64_t exportedEver = 0; ///< photos over the whole export log

    friend bool operator==(const ProfileStats&, const ProfileStats&) = default;

    /// One computation with one `now` and one calendar for every period and the streaks. Pure.
    static ProfileStats build(const ProfileInput& input, core::Date now, const StatsCalendar& calendar);
};

/// (current, longest) runs of consecutive calendar days with at least one edit. Pure.
std::pair<std::int64_t, std::int64_t> editStreaks(const std::vector<core::Date>& edits, core::Date now,
                                                  const StatsCalendar& calendar);

} // namespace profile
