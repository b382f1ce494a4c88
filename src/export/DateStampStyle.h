#pragma once

#include <optional>
#include <string_view>

namespace exporting {

/// Whether an export carries a date stamp, and in which order the day and month appear.
/// Stored as "none", "dayMonthYear", "monthDayYear".
enum class DateStampStyle {
    none,
    dayMonthYear,
    monthDayYear,
};

inline std::string_view rawValue(DateStampStyle style)
{
    switch (style) {
    case DateStampStyle::none: return "none";
    case DateStampStyle::dayMonthYear: return "dayMonthYear";
    case DateStampStyle::monthDayYear: return "monthDayYear";
    }
    return "none";
}

inline std::optional<DateStampStyle> dateStampStyleFromRaw(std::string_view raw)
{
    for (const auto style : {DateStampStyle::none, DateStampStyle::dayMonthYear, DateStampStyle::monthDayYear}) {
        if (rawValue(style) == raw)
            return style;
    }
    return std::nullopt;
}

} // namespace exporting
