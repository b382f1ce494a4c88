#include "profile/stats/ProfileFormats.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace profile {

QString formatCount(std::int64_t count)
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(static_cast<qlonglong>(count));
}

QString formatProfileDate(core::Date date, const QString& pattern, const QTimeZone& zone)
{
    static const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    const auto when = QDateTime::fromMSecsSinceEpoch(std::llround(date.secondsSince1970 * 1000.0), zone);
    return british.toString(when, pattern);
}

QString percentText(double share)
{
    return QString::number(static_cast<long long>(std::round(share * 100.0))) + QLatin1Char('%');
}

QString compactNumber(double value)
{
    const double whole = std::round(value);
    if (whole == value)
        return QString::number(static_cast<long long>(whole));
    return QString::number(value, 'f', 1);
}

} // namespace profile
