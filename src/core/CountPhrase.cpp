/*
 * Writes a count with its noun as English text: countPhrase joins the digits from countDigits and
 * the form picked by nounForCount with a space.
 */
#include "core/CountPhrase.h"

#include <QLocale>

namespace core {

QString countDigits(std::int64_t count, Digits digits)
{
    if (digits == Digits::plain)
        return QString::number(static_cast<qlonglong>(count));
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(static_cast<qlonglong>(count));
}

QStringView nounForCount(std::int64_t count, QStringView one, QStringView many)
{
    // Only the exact value 1 is singular, so -1 gives "-1 photos".
    return count == 1 ? one : many;
}

QString countPhrase(std::int64_t count, QStringView one, QStringView many, Digits digits)
{
    QString phrase = countDigits(count, digits);
    phrase += QLatin1Char(' ');
    phrase += nounForCount(count, one, many);
    return phrase;
}

} // namespace core
