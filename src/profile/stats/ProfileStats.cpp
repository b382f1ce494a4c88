#include "profile/stats/ProfileStats.h"

#include <algorithm>

namespace profile {

std::pair<std::int64_t, std::int64_t> editStreaks(const std::vector<core::Date>& edits, core::Date now,
                                                  const StatsCalendar& calendar)
{
    std::vector<core::Date> days;
    days.reserve(edits.size());
    for (const core::Date& edit : edits)
        days.push_back(calendar.startOf(StatsCalendar::Unit::day, edit));
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    if (days.empty())
        return {0, 0};

    // Calendar days, not 24-hour steps: a 23- or 25-hour day around a clock change is one day.
    const auto nextDay = [&](std::size_t i) { return calendar.daysBetween(days[i - 1], days[i]) == 1; };
    std::int64_t run = 1;
    std::int64_t longest = 1;
    for (std::size_t i = 1; i < days.size(); ++i) {
        run = nextDay(i) ? run + 1 : 1;
        longest = std::max(longest, run);
    }

    // A run ending yesterday is still alive today; one ending in the future (a clock set ahead)
    // counts as current too.
    std::int64_t current = 0;
    if (calendar.daysBetween(days.back(), calendar.startOf(StatsCalendar::Unit::day, now)) < 2) {
        current = 1;
        for (std::size_t i = days.size() - 1; i > 0 && nextDay(i); --i)
            ++current;
    }
    return {current, longest};
}

ProfileStats ProfileStats::build(const ProfileInput& input, core::Date now, const StatsCalendar& calendar)
{
    ProfileStats stats;
    stats.libraryPhotos = input.libraryPhotos;
    stats.folders = input.folders;
    stats.favorites = input.favorites;
    stats.editedEver = static_cast<std::int64_t>(input.edits.size());
    for (const ShotRecord& shot : input.shots) {
        if (!stats.shootingSince || shot.taken < *stats.shootingSince)
            stats.shootingSince = shot.taken;
    }
    std::tie(stats.currentStreak, stats.longestStreak) = editStreaks(input.edits, now, calendar);
    for (StatsPeriod period : kAllStatsPeriods)
        stats.periods.emplace(period, PeriodStats::build(period, input, now, calendar));
    // All time counts every run of the log.
    stats.exportedEver = stats.periods.at(StatsPeriod::allTime).exported;
    return stats;
}

} // namespace profile
