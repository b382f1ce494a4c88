/*
 * Produces the profile's display text from raw numbers and instants. The count, share and
 * measurement helpers each convert on their own. Dates go through two steps: the Unicode pattern
 * is rewritten run by run into Qt's pattern letters, then a fixed locale renders the instant in
 * the caller's zone.
 */
#include "profile/stats/ProfileFormats.h"

#include "core/CountPhrase.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace profile {

QString formatCount(std::int64_t count)
{
    return core::countDigits(count, core::Digits::grouped);
}

namespace {

/// Qt's spelling of one run of a Unicode date-pattern letter ("y" is the full year there, "EEEE"
/// the weekday name); letters Qt reads the same way pass through.
QString qtField(QChar letter, qsizetype count)
{
    // Qt has only the yy and yyyy forms, so a single y must be widened; passing it through would
    // not print a year.
    switch (letter.unicode()) {
    case 'y':
        return count == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
    case 'E':
        return count >= 4 ? QStringLiteral("dddd") : QStringLiteral("ddd");
    case 'a':
        return QStringLiteral("AP");
    default:
        return QString(count, letter);
    }
}

QString qtPattern(const QString& unicodePattern)
{
    QString result;
    // Each branch advances i past what it consumed. "EEEE d MMMM" is read as runs of 4, 1, 1, 1
    // and 4 characters and becomes "dddd d MMMM".
    for (qsizetype i = 0; i < unicodePattern.size();) {
        const QChar c = unicodePattern[i];
        if (c == QLatin1Char('\'')) { // quoted literal text, copied with its quotes
            // An unclosed quote takes the rest of the pattern as literal text.
            const qsizetype close = unicodePattern.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype end = close < 0 ? unicodePattern.size() : close + 1;
            result += unicodePattern.mid(i, end - i);
            i = end;
            continue;
        }
        qsizetype run = 1;
        while (i + run < unicodePattern.size() && unicodePattern[i + run] == c)
            ++run;
        result += c.isLetter() ? qtField(c, run) : QString(run, c);
        i += run;
    }
    return result;
}

} // namespace

QString formatProfileDate(core::Date date, const QString& pattern, const QTimeZone& zone)
{
    static const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    const auto when = QDateTime::fromMSecsSinceEpoch(std::llround(date.secondsSince1970 * 1000.0), zone);
    return british.toString(when, qtPattern(pattern));
}

QString percentText(double share)
{
    return QString::number(static_cast<long long>(std::round(share * 100.0))) + QLatin1Char('%');
}

QString compactNumber(double value)
{
    // The test is exact equality, so 1.96 is not whole and reads "2.0", while 2 reads "2".
    const double whole = std::round(value);
    if (whole == value)
        return QString::number(static_cast<long long>(whole));
    return QString::number(value, 'f', 1);
}

} // namespace profile
