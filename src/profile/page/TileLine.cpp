/*
 * Words the small line under a count from two numbers and a period, keeping no state.
 * `tileSmallLine` asks `tileComparison` first. That one needs both an earlier count and a phrase
 * from `comparisonPhrase`, and otherwise returns nothing, which lets the note or the blank take
 * its place.
 */
#include "profile/page/TileLine.h"

#include "profile/page/PageLook.h"
#include "profile/stats/ProfileFormats.h"

#include <limits>

namespace profile {
namespace {

/// What a count is compared with; nothing for all time.
std::optional<QString> comparisonPhrase(StatsPeriod period)
{
    switch (period) {
    case StatsPeriod::today:
        return QStringLiteral("than yesterday by now");
    case StatsPeriod::thisWeek:
        return QStringLiteral("than this point last week");
    case StatsPeriod::lastWeek:
        return QStringLiteral("than the week before");
    case StatsPeriod::thisMonth:
        return QStringLiteral("than this point last month");
    case StatsPeriod::yearToDate:
        return QStringLiteral("than this point last year");
    case StatsPeriod::allTime:
        return std::nullopt;
    }
    // Reached when `period` holds a number that no enumerator has; it is then treated like all
    // time.
    return std::nullopt;
}

/// |value − before|, saturated: counts never come near the limit, but a subtraction must not
/// overflow whatever it is handed.
std::int64_t distance(std::int64_t value, std::int64_t before)
{
    std::int64_t difference = 0;
    // The largest value minus -1 overflows, and the smallest value has no positive counterpart to
    // negate, so both cases return the largest value.
    if (__builtin_sub_overflow(value, before, &difference) || difference == std::numeric_limits<std::int64_t>::min())
        return std::numeric_limits<std::int64_t>::max();
    return difference < 0 ? -difference : difference;
}

} // namespace

std::optional<TileLine> tileComparison(std::int64_t value, std::optional<std::int64_t> before, StatsPeriod period)
{
    const auto phrase = comparisonPhrase(period);
    if (!before || !phrase)
        return std::nullopt;
    if (value == *before) {
        QString same = *phrase;
        // Turns "than this point last month" into "as this point last month", to follow "Same ".
        same.replace(QStringLiteral("than "), QStringLiteral("as "));
        return TileLine{QStringLiteral("Same ") + same, controls::secondaryLabelColor()};
    }
    const bool rose = value > *before;
    // 7 against 5 gives "▲ 2 more than …": the arrow and the word carry the direction, so the
    // number is shown without a sign.
    const QString text = (rose ? QStringLiteral("▲ ") : QStringLiteral("▼ ")) + formatCount(distance(value, *before)) +
                         (rose ? QStringLiteral(" more ") : QStringLiteral(" fewer ")) + *phrase;
    return TileLine{text, rose ? risingGreen() : controls::secondaryLabelColor()};
}

TileLine tileSmallLine(std::int64_t value, std::optional<std::int64_t> before, StatsPeriod period,
                       const std::optional<QString>& note)
{
    if (auto comparison = tileComparison(value, before, period))
        return *comparison;
    if (note)
        return {*note, controls::secondaryLabelColor()};
    return {QStringLiteral(" "), controls::secondaryLabelColor()};
}

} // namespace profile
