#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <span>

namespace profile {

// What the "When you shoot" charts show, apart from how they are drawn. Fixed English. Pure.

using HourCounts = std::array<std::int64_t, 24>;   ///< index = hour of the day
using WeekdayCounts = std::array<std::int64_t, 7>; ///< index 0 Sunday … 6 Saturday

/// Every bar reaches this height at the chart's largest count.
inline constexpr double kChartBarPoints = 64;
/// No bar is lower, so an empty hour still shows as a stub.
inline constexpr double kMinimumBarPoints = 2;

/// Monday first: indices into the weekday counts in the order the chart shows them.
inline constexpr std::array<int, 7> kWeekdayDisplayOrder = {1, 2, 3, 4, 5, 6, 0};
/// The labels under the hour chart, first at the left edge, last at the right.
inline constexpr std::array<const char*, 5> kHourAxisLabels = {"0:00", "6:00", "12:00", "18:00", "23:00"};

/// The count a full-height bar stands for: the largest count, but at least 1.
std::int64_t chartScale(std::span<const std::int64_t> counts);
/// The bar height of `count` against `scale`, from the 2-point stub to the full height.
double barHeightPoints(std::int64_t count, std::int64_t scale);
/// A peak bar holds the chart's largest count, and that count is a photo or more.
bool isPeak(std::int64_t count, std::int64_t scale);

/// "Mornings: busiest around 9:00" for the first busiest hour; "No photos" without any.
QString busiestHourSentence(const HourCounts& hours);
/// "Most on Saturdays" for the first busiest weekday, Sunday first; a single space without any,
/// so that the line keeps its height.
QString busiestWeekdaySentence(const WeekdayCounts& weekdays);
/// The hover text of an hour's bar: "9:00 · 12 photos".
QString hourBarToolTip(int hour, std::int64_t count);

/// How an hour's bar is tinted: the peaks stand out, the others follow the light of the day.
enum class HourTint { peak, earlyMorning, daytime, evening, night };
HourTint hourTint(const HourCounts& hours, int hour);

} // namespace profile
