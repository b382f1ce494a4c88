#include "profile/stats/StatsPeriod.h"

#include <algorithm>

namespace profile {

namespace {

using Unit = StatsCalendar::Unit;

/// The calendar unit a period runs over and steps back by.
Unit unitOf(StatsPeriod period)
{
    switch (period) {
    case StatsPeriod::today:
        return Unit::day;
    case StatsPeriod::thisWeek:
    case StatsPeriod::lastWeek:
        return Unit::week;
    case StatsPeriod::thisMonth:
        return Unit::month;
    case StatsPeriod::yearToDate:
    case StatsPeriod::allTime:
        break;
    }
    return Unit::year;
}

} // namespace

std::optional<StatsPeriod> statsPeriodFromRaw(std::int64_t raw)
{
    if (raw < 0 || raw >= static_cast<std::int64_t>(kAllStatsPeriods.size()))
        return std::nullopt;
    return static_cast<StatsPeriod>(raw);
}

std::optional<DateInterval> statsInterval(StatsPeriod period, core::Date now, const StatsCalendar& calendar)
{
    switch (period) {
    case StatsPeriod::allTime:
        return std::nullopt;
    case StatsPeriod::lastWeek: {
        // The whole week before this one, not cut at now.
        const core::Date thisWeek = calendar.startOf(Unit::week, now);
        return DateInterval{calendar.adding(Unit::week, -1, thisWeek), thisWeek};
    }
    case StatsPeriod::today:
    case StatsPeriod::thisWeek:
    case StatsPeriod::thisMonth:
    case StatsPeriod::yearToDate: {
        const core::Date start = calendar.startOf(unitOf(period), now);
        return DateInterval{start, std::max(start, now)};
    }
    }
    return std::nullopt;
}

std::optional<DateInterval> previousStatsInterval(StatsPeriod period, core::Date now, const StatsCalendar& calendar)
{
    const auto current = statsInterval(period, now, calendar);
    if (!current)
        return std::nullopt;
    // Same length in seconds, not in calendar days: a short previous month or a daylight-saving
    // change shifts where on the clock the compared span ends.
    const core::Date start = calendar.adding(unitOf(period), -1, current->start);
    return DateInterval{start, core::Date{start.secondsSince1970 + current->seconds()}};
}

bool inStatsInterval(core::Date date, const std::optional<DateInterval>& interval)
{
    return !interval || interval->contains(date);
}

} // namespace profile
