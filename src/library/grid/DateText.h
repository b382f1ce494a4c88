#pragma once

#include <QLocale>
#include <QString>

namespace library {

/// The locale's long date pattern without the weekday ("d MMMM yyyy" in British English);
/// with `abbreviatedMonth` the month is shortened ("d MMM yyyy"), a medium-length date, which Qt
/// has no style for.
QString dateFormatWithoutWeekday(const QLocale& locale, bool abbreviatedMonth);

/// The locale's short time format, to the minute: some locales (C among them) put seconds in it.
QString shortTimeFormat(const QLocale& locale);

} // namespace library
