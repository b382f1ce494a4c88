#pragma once

#include "core/Date.h"
#include "profile/stats/StatsCalendar.h"
#include "profile/stats/StatsInput.h"
#include "profile/stats/StatsPeriod.h"

#include <QString>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace profile {

/// A short badge of how the photographer shot in a period, with the sentence that earned it.
struct StyleTag {
    QString title;
    QString reason;
    double strength = 0; ///< 0 … 1, the ranking weight
    friend bool operator==(const StyleTag&, const StyleTag&) = default;
};

/// The five focal bands, each holding the lengths above the previous band's limit up to its own.
struct FocalBand {
    const char* name;
    double upTo; ///< millimetres
};
inline constexpr std::array<FocalBand, 5> kFocalBands = {{
    {"Ultra-wide", 20},
    {"Wide", 35},
    {"Standard", 60},
    {"Portrait", 135},
    {"Telephoto", std::numeric_limits<double>::infinity()},
}};

/// The figures of one period. A plain value, built off the main thread and only read after.
struct PeriodStats {
    struct Count {
        QString name;
        std::int64_t count = 0;
        friend bool operator==(const Count&, const Count&) = default;
    };
    /// The same three counts over the interval just before the period's.
    struct Previous {
        std::int64_t taken = 0;
        std::int64_t edited = 0;
        std::int64_t exported = 0;
        friend bool operator==(const Previous&, const Previous&) = default;
    };
    struct BusiestDay {
        core::Date day; ///< start of the calendar day
        std::int64_t count = 0;
        friend bool operator==(const BusiestDay&, const BusiestDay&) = default;
    };

    std::int64_t taken = 0;
    std::int64_t edited = 0;
    std::int64_t exported = 0;       ///< photos, summed over the runs
    std::int64_t exportSessions = 0; ///< export runs
    std::int64_t favorites = 0;
    std::optional<Previous> previous; ///< absent for all time
    std::vector<Count> cameras;       ///< ranked, most used first
    std::vector<Count> lenses;        ///< ranked
    std::vector<Count> focalBands;    ///< always all five, in `kFocalBands` order
    std::optional<std::int64_t> favoriteFocal; ///< whole millimetres
    std::optional<double> aperture;            ///< the most frequent f-number, to one decimal
    std::optional<double> shutter;             ///< the most frequent exposure time, seconds
    std::optional<std::int64_t> iso;           ///< the median
    std::array<std::int64_t, 24> hours{};      ///< shots per hour of the day
    std::array<std::int64_t, 7> weekdays{};    ///< shots per weekday, index 0 Sunday
    std::optional<BusiestDay> busiestDay;      ///< only with at least 2 shots that day
    std::optional<double> rawShare;            ///< RAW shots / taken; absent without shots
    std::vector<StyleTag> style;               ///< strongest first, at most 8

    friend bool operator==(const PeriodStats&, const PeriodStats&) = default;

    /// The figures of `period` at `now`. Pure.
    static PeriodStats build(StatsPeriod period, const ProfileInput& input, core::Date now, const StatsCalendar& calendar);
};

/// One count per distinct name (canonically equivalent texts are one name), most frequent first,
/// equal counts by name in code-point order of the normalised text.
std::vector<PeriodStats::Count> rankedCounts(const std::vector<QString>& names);
/// The most frequent value, the smallest among equally frequent ones; nothing for no values.
std::optional<std::int64_t> mostCommonInt(const std::vector<std::int64_t>& values);
std::optional<double> mostCommonDouble(const std::vector<double>& values);
/// The element at index count / 2 of the sorted values (the upper middle for an even count).
std::optional<std::int64_t> medianInt(std::vector<std::int64_t> values);

} // namespace profile
