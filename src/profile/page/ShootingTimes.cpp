/*
 * Turns photo counts per hour and per weekday into what the charts need: bar heights, tints, hover
 * texts and a sentence naming the busiest slot. chartScale() gives the count that a full bar
 * stands for, and barHeightPoints() and isPeak() expect that same scale. The sentences take their
 * slot from firstBusiest() instead, so on a tie they name one slot while each tied bar counts as a
 * peak.
 */
#include "profile/page/ShootingTimes.h"

#include "core/CountPhrase.h"

#include <algorithm>
#include <optional>

namespace profile {
namespace {

/// The index of the first largest count, or nothing when no count reaches one photo.
std::optional<int> firstBusiest(std::span<const std::int64_t> counts)
{
    if (counts.empty())
        return std::nullopt;
    // max_element() returns the first of equal maxima, so {0, 3, 3} gives index 1.
    const auto largest = std::max_element(counts.begin(), counts.end());
    if (*largest < 1)
        return std::nullopt;
    return int(largest - counts.begin());
}

QString hourPhrase(int hour)
{
    if (hour >= 5 && hour <= 8)
        return QStringLiteral("An early riser: busiest around ");
    if (hour >= 9 && hour <= 11)
        return QStringLiteral("Mornings: busiest around ");
    if (hour >= 12 && hour <= 16)
        return QStringLiteral("Afternoons: busiest around ");
    if (hour >= 17 && hour <= 20)
        return QStringLiteral("Golden hour: busiest around ");
    // Catches both ends of the day, 21 to 23 and 0 to 4.
    return QStringLiteral("After dark: busiest around ");
}

} // namespace

std::int64_t chartScale(std::span<const std::int64_t> counts)
{
    if (counts.empty())
        return 1;
    // The floor of 1 keeps an all-zero chart from dividing by zero.
    return std::max<std::int64_t>(*std::max_element(counts.begin(), counts.end()), 1);
}

double barHeightPoints(std::int64_t count, std::int64_t scale)
{
    // Against a scale of 20, a count of 5 gives 5 × 64 / 20 = 16 points. Against 100, a count of 1
    // gives 0.64, which the clamp raises to 2.
    const double height = double(count) * kChartBarPoints / double(std::max<std::int64_t>(scale, 1));
    return std::clamp(height, kMinimumBarPoints, kChartBarPoints);
}

bool isPeak(std::int64_t count, std::int64_t scale) { return count == scale && count > 0; }

QString busiestHourSentence(const HourCounts& hours)
{
    const std::optional<int> hour = firstBusiest(hours);
    if (!hour)
        return QStringLiteral("No photos");
    return hourPhrase(*hour) + QString::number(*hour) + QStringLiteral(":00");
}

QString busiestWeekdaySentence(const WeekdayCounts& weekdays)
{
    static const std::array<QString, 7> plurals = {
        QStringLiteral("Sundays"),   QStringLiteral("Mondays"), QStringLiteral("Tuesdays"), QStringLiteral("Wednesdays"),
        QStringLiteral("Thursdays"), QStringLiteral("Fridays"), QStringLiteral("Saturdays"),
    };
    const std::optional<int> day = firstBusiest(weekdays);
    if (!day)
        return QStringLiteral(" ");
    return QStringLiteral("Most on ") + plurals[std::size_t(*day)];
}

QString hourBarToolTip(int hour, std::int64_t count)
{
    return QStringLiteral("%1:00 · ").arg(hour) + core::countPhrase(count, u"photo", u"photos");
}

HourTint hourTint(const HourCounts& hours, int hour)
{
    // Tested before the hour ranges, so a peak at 6:00 is tinted as a peak and not as early
    // morning. The hour indexes the array unchecked and must be 0 to 23.
    if (isPeak(hours[std::size_t(hour)], chartScale(hours)))
        return HourTint::peak;
    if (hour >= 5 && hour <= 8)
        return HourTint::earlyMorning;
    if (hour >= 9 && hour <= 16)
        return HourTint::daytime;
    if (hour >= 17 && hour <= 20)
        return HourTint::evening;
    return HourTint::night;
}

} // namespace profile
