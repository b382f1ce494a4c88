/*
 * Builds the English sentences and notes for the statistics from plain numbers, with no state kept
 * between calls. periodSummary gathers its clauses in a list, joins them with commas and closes
 * the sentence, so a clause left out leaves no stray punctuation. The two note functions return no
 * value when there is nothing to report.
 */
#include "profile/page/PageTexts.h"

#include "core/CountPhrase.h"
#include "profile/stats/ProfileFormats.h"

#include <QStringList>

#include <cmath>

namespace profile {

namespace {

QString photosPhrase(std::int64_t count)
{
    return core::countPhrase(count, u"photo", u"photos", core::Digits::grouped);
}

/// The picker label with a lower-case first letter: "this week".
QString periodPhrase(StatsPeriod period)
{
    // The empty check matters because periodTitle returns an empty string for a value outside its
    // cases, and that has no first letter to change.
    QString title = periodTitle(period);
    if (!title.isEmpty())
        title[0] = title[0].toLower();
    return title;
}

} // namespace

QString periodTitle(StatsPeriod period)
{
    switch (period) {
    case StatsPeriod::today: return QStringLiteral("Today");
    case StatsPeriod::thisWeek: return QStringLiteral("This week");
    case StatsPeriod::lastWeek: return QStringLiteral("Last week");
    case StatsPeriod::thisMonth: return QStringLiteral("This month");
    case StatsPeriod::yearToDate: return QStringLiteral("This year");
    case StatsPeriod::allTime: return QStringLiteral("All time");
    }
    return {};
}

QString periodSummary(const ProfileStats& stats, const PeriodStats& shown, StatsPeriod period)
{
    QStringList parts;
    // All time counts the whole library from stats, while the other periods use the photos taken
    // within them. It is tested first, so it never reaches the wording for a period without
    // photos.
    if (period == StatsPeriod::allTime)
        parts << photosPhrase(stats.libraryPhotos) + QStringLiteral(" across ")
                     + core::countPhrase(stats.folders, u"folder", u"folders");
    else if (shown.taken >= 1)
        parts << photosPhrase(shown.taken) + QStringLiteral(" taken ")
                     + periodPhrase(period);
    else
        parts << QStringLiteral("No photos taken ") + periodPhrase(period) + QStringLiteral(" yet");
    if (shown.edited >= 1)
        parts << formatCount(shown.edited) + QStringLiteral(" edited");
    if (shown.exported >= 1)
        parts << formatCount(shown.exported) + QStringLiteral(" exported");
    QString sentence = parts.join(QStringLiteral(", ")) + QLatin1Char('.');
    // The first camera is named as the busiest, so this relies on shown.cameras being ordered by
    // use, highest first.
    if (shown.taken >= 3 && !shown.cameras.empty())
        sentence += QStringLiteral(" Your ") + shown.cameras.front().name + QStringLiteral(" did most of the work.");
    return sentence;
}

std::optional<QString> exportNote(std::int64_t exportSessions)
{
    if (exportSessions < 1)
        return std::nullopt;
    return QStringLiteral("in ") + core::countPhrase(exportSessions, u"export", u"exports");
}

std::optional<QString> keeperNote(std::int64_t favorites, std::int64_t taken)
{
    // This also keeps the division below from dividing by zero.
    if (taken < 1)
        return std::nullopt;
    // Rounding comes after scaling to percent: 1 of 8 is 12.5 and becomes 13.
    const auto percent = static_cast<long long>(std::round(double(favorites) / double(taken) * 100.0));
    return QString::number(percent) + QStringLiteral("% keepers");
}

} // namespace profile
