#pragma once

#include "core/Date.h"
#include "profile/stats/StatsCalendar.h"

#include <array>
#include <cstdint>
#include <optional>

namespace profile {

/// The six spans the profile page shows its figures for; the raw values are stable.
enum class StatsPeriod : std::int64_t { today = 0, thisWeek = 1, lastWeek = 2, thisMonth = 3, yearToDate = 4, allTime = 5 };

inline constexpr std::array<StatsPeriod, 6> kAllStatsPeriods = {
    StatsPeriod::today, StatsPeriod::thisWeek, StatsPeriod::lastWeek,
    StatsPeriod::thisMonth, StatsPeriod::yearToDate, StatsPeriod::allTime,
};

/// The period with this raw value; nothing outside 0 … 5.
std::optional<StatsPeriod> statsPeriodFromRaw(std::int64_t raw);

/// A span of time that holds its start and not its end.
struct DateInterval {
    core::Date start;
    core::Date end;

    bool contains(core::Date date) const { return start <= date && date < end; }
    double seconds() const { return end.secondsSince1970 - start.secondsSince1970; }
    friend bool operator==(const DateInterval&, const DateInterval&) = default;
};

/// The span `period` covers at `now`: from the start of its day, week, month or year up to
/// `now`; the whole week before this one for `lastWeek`; nothing for `allTime`.
std::optional<DateInterval> statsInterval(StatsPeriod period, core::Date now, const StatsCalendar& calendar);

/// The span the period's figures are compared with: its interval moved back one unit (day, week,
/// month, year), lasting exactly as many seconds; nothing for `allTime`.
std::optional<DateInterval> previousStatsInterval(StatsPeriod period, core::Date now, const StatsCalendar& calendar);

/// True when there is no interval (all time) or the interval holds `date`.
bool inStatsInterval(core::Date date, const std::optional<DateInterval>& interval);

} // namespace profile
