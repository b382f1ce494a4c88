#include "profile/page/PageTexts.h"

#include "profile/stats/ProfileFormats.h"

#include <QStringList>

#include <cmath>

namespace profile {

namespace {

/// `count` + `noun`, with "s" unless the count is 1.
QString counted(const QString& count, std::int64_t value, const char* noun)
{
    return count + QLatin1Char(' ') + QLatin1String(noun) + (value == 1 ? QString() : QStringLiteral("s"));
}

/// The picker label with a lower-case first letter: "this week".
QString periodPhrase(StatsPeriod period)
{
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
    if (period == StatsPeriod::allTime)
        parts << counted(formatCount(stats.libraryPhotos), stats.libraryPhotos, "photo") + QStringLiteral(" across ")
                     + counted(QString::number(stats.folders), stats.folders, "folder");
    else if (shown.taken >= 1)
        parts << counted(formatCount(shown.taken), shown.taken, "photo") + QStringLiteral(" taken ")
                     + periodPhrase(period);
    else
        parts << QStringLiteral("No photos taken ") + periodPhrase(period) + QStringLiteral(" yet");
    if (shown.edited >= 1)
        parts << formatCount(shown.edited) + QStringLiteral(" edited");
    if (shown.exported >= 1)
        parts << formatCount(shown.exported) + QStringLiteral(" exported");
    QString sentence = parts.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (shown.taken >= 3 && !shown.cameras.empty())
        sentence += QStringLiteral(" Your ") + shown.cameras.front().name + QStringLiteral(" did most of the work.");
    return sentence;
}

std::optional<QString> exportNote(std::int64_t exportSessions)
{
    if (exportSessions < 1)
        return std::nullopt;
    return counted(QStringLiteral("in ") + QString::number(exportSessions), exportSessions, "export");
}

std::optional<QString> keeperNote(std::int64_t favorites, std::int64_t taken)
{
    if (taken < 1)
        return std::nullopt;
    const auto percent = static_cast<long long>(std::round(double(favorites) / double(taken) * 100.0));
    return QString::number(percent) + QStringLiteral("% keepers");
}

} // namespace profile
