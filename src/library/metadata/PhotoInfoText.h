#pragma once

#include "core/Date.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace library {

/// The file's kind for the information panel, from its extension alone: "Canon RAW (CR3)",
/// "JPEG (JPG)"; the upper-cased extension alone when the kind table does not know it ("WEBP",
/// "ERF"); empty for a name without extension.
QString fileKindLabel(const std::filesystem::path& url);

/// One coordinate in degrees, minutes and seconds with its hemisphere letter: 48.8583 with
/// N and S gives "48° 51′ 30″ N". `positive` is used for 0 and above. Seconds round half away
/// from zero and are not carried into the minutes, so a value just under a whole minute reads
/// "…′ 60″". Empty for a value that is not finite.
QString coordinateText(double degrees, QChar positive, QChar negative);

/// The name of an EXIF ExposureProgram value (1 "Manual" … 8 "Landscape"); nothing for any other
/// value, 0 ("not defined") included.
std::optional<QString> exposureProgramName(std::int64_t value);

/// The name of an EXIF MeteringMode value (1 "Average" … 6 "Partial"); nothing for any other
/// value, 0 and 255 ("other") included.
std::optional<QString> meteringModeName(std::int64_t value);

/// A file's size in decimal units in `locale` ("4.2 MB", "812 bytes").
QString byteCountText(std::int64_t bytes, const QLocale& locale);

/// A date in `locale`'s long date style (without weekday) with its short time to the minute, in
/// `zone`.
QString longDateTimeText(core::Date date, const QLocale& locale, const QTimeZone& zone);

/// A date in a medium date style (abbreviated month) with the short time, in `zone`; "Unknown"
/// for the library's stand-in for an unknown date (`Date::distantPast`).
QString mediumDateTimeText(core::Date date, const QLocale& locale, const QTimeZone& zone);

} // namespace library
