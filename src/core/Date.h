#pragma once

#include <compare>

namespace core {

/// A point in time as seconds since 1970-01-01 00:00 UTC, a double so that sub-second file times
/// and dates long before 1970 both fit. A plain value, any thread.
///
/// Records that know no date hold `distantPast()` rather than an empty value, so that sorting by
/// date puts them first without special cases.
struct Date {
    /// Seconds from 1970-01-01 to 2001-01-01, the zero of the JSON date form.
    static constexpr double kSecondsFrom1970To2001 = 978'307'200.0;

    double secondsSince1970 = 0;

    /// 0001-01-01 00:00 UTC, the stand-in for an unknown date.
    static constexpr Date distantPast() { return Date{-62'135'596'800.0}; }

    static constexpr Date fromSecondsSince2001(double seconds)
    {
        return Date{seconds + kSecondsFrom1970To2001};
    }
    constexpr double secondsSince2001() const { return secondsSince1970 - kSecondsFrom1970To2001; }

    friend constexpr bool operator==(const Date&, const Date&) = default;
    friend constexpr auto operator<=>(const Date&, const Date&) = default;
};

} // namespace core
