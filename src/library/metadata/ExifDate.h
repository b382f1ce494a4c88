#pragma once

#include "core/Date.h"

#include <QTimeZone>

#include <optional>
#include <string_view>

namespace library {

/// The capture date of an EXIF date text such as "2023:05:01 14:30:05", read in the zone of
/// `offset` ("+02:00", "-03:00") when that is usable, else in `localZone`.
///
/// The text is split at ":" and spaces; pieces that are no whole decimal number are skipped, and
/// the first six numbers are year, month, day, hour, minute and second. Nothing when fewer than
/// six numbers remain, the year is before 1901, or a component is out of range (month 1–12, a day
/// the month has, hour ≤ 23, minute and second ≤ 59): camera firmware writes "0000:00:00" and
/// worse, and such a text is no date. An offset shorter than six characters, with digits that do
/// not parse, minutes above 59 or beyond ±18 hours is ignored. Never throws.
std::optional<core::Date> parseExifDate(std::string_view text, std::optional<std::string_view> offset,
                                        const QTimeZone& localZone = QTimeZone::systemTimeZone());

/// Seconds east of UTC of an EXIF offset text, or nothing when it is unusable (see above).
std::optional<int> exifOffsetSeconds(std::string_view offset);

/// Parses all of `text` as a base-10 integer (an optional sign, then digits); nothing for any
/// other text or a value that does not fit. Never throws.
std::optional<long long> parseWholeNumber(std::string_view text);

} // namespace library
