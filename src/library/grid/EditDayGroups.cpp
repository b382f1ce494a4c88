/*
 * Cuts a list of photos into titled sections, one for each run of neighbours edited on the same
 * day. It makes one pass and compares each photo only with the one before it, so the list must
 * already be in edit-date order: otherwise a day would get several sections.
 */
#include "library/grid/EditDayGroups.h"

#include "library/grid/DateText.h"

#include <QLocale>
#include <QTimeZone>

#include <cmath>
#include <optional>

namespace library {

namespace {

std::optional<QDate> editDay(const core::Photo& photo, const PathMap<core::Date>& editDates, const QTimeZone& zone)
{
    // A photo with no entry, the distant past or a date that is not finite has no day; the last
    // could not be rounded to milliseconds below.
    const auto date = editDates.find(photo.url);
    if (date == editDates.end() || date->second == core::Date::distantPast()
        || !std::isfinite(date->second.secondsSince1970))
        return std::nullopt;
    const auto milliseconds = static_cast<qint64>(std::llround(date->second.secondsSince1970 * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(milliseconds, zone).date();
}

/// The long date without the weekday: the title already says "Today" or "Yesterday".
QString longDateText(QDate day)
{
    const QLocale locale;
    return locale.toString(day, dateFormatWithoutWeekday(locale, false));
}

QString dayTitle(const std::optional<QDate>& day, QDate today)
{
    if (!day)
        return QStringLiteral("Edit date unknown");
    const QString formatted = longDateText(*day);
    if (*day == today)
        return QStringLiteral("Today · ") + formatted;
    if (*day == today.addDays(-1))
        return QStringLiteral("Yesterday · ") + formatted;
    return formatted;
}

} // namespace

std::vector<PhotoGroup> editDayGroups(const std::vector<core::Photo>& photos, const PathMap<core::Date>& editDates,
                                      const QDateTime& now)
{
    // Zone and today both come from `now`, so a photo's day and "Today" are counted alike.
    const QTimeZone zone = now.timeZone();
    const QDate today = now.date();
    std::vector<PhotoGroup> groups;
    std::optional<QDate> previous;
    for (std::size_t i = 0; i < photos.size(); ++i) {
        const std::optional<QDate> day = editDay(photos[i], editDates, zone);
        // The first photo needs its own test: `previous` starts empty and would equal the missing
        // day of an undated photo. Days A, A, B give sections starting at 0 and 2.
        if (i == 0 || day != previous)
            groups.push_back({i, dayTitle(day, today)});
        previous = day;
    }
    return groups;
}

} // namespace library
