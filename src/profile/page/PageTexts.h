#pragma once

#include "profile/stats/PeriodStats.h"
#include "profile/stats/ProfileStats.h"
#include "profile/stats/StatsPeriod.h"

#include <QString>

#include <optional>

namespace profile {

// The fixed English texts of the profile page's statistics column. Pure; any thread.

/// The period picker's label: "Today", "This week", "Last week", "This month", "This year",
/// "All time".
QString periodTitle(StatsPeriod period);

/// The sentence under the period picker: what was taken, edited and exported in the period (for
/// all time, the library's photos and folders), then the camera that did most of the work once
/// the period has three shots. "12 photos taken this week, 3 edited. Your X did most of the
/// work."; "No photos taken last week yet, 2 edited."; "12,480 photos across 1 folder."
QString periodSummary(const ProfileStats& stats, const PeriodStats& shown, StatsPeriod period);

/// The exported tile's note: "in 1 export", "in 4 exports"; none without an export run.
std::optional<QString> exportNote(std::int64_t exportSessions);

/// The favourites tile's note, the keeper rate as whole percent: 3 of 40 gives "8% keepers"
/// (half away from zero); none without shots.
std::optional<QString> keeperNote(std::int64_t favorites, std::int64_t taken);

} // namespace profile
