/*
 * Derives date and time patterns by editing the locale's own, so that the order of day, month and
 * year stays the locale's.
 */
#include "library/grid/DateText.h"

#include <QRegularExpression>

namespace library {

QString dateFormatWithoutWeekday(const QLocale& locale, bool abbreviatedMonth)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    // "dddd, d MMMM yyyy" becomes "d MMMM yyyy".
    format.remove(QRegularExpression(QStringLiteral("d{4}[,.]?\\s*")));
    format = format.trimmed();
    // A weekday at the end leaves its comma behind: "d MMMM yyyy, dddd" is "d MMMM yyyy," by now.
    if (format.endsWith(u','))
        format.chop(1);
    if (abbreviatedMonth)
        format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format;
}

QString shortTimeFormat(const QLocale& locale)
{
    static const QRegularExpression seconds(QStringLiteral(R"([:.]ss?)"));
    return locale.timeFormat(QLocale::ShortFormat).remove(seconds);
}

} // namespace library
