/*
 * Answers calendar questions about instants by converting seconds since 1970 to a QDateTime in the
 * stored zone, working on the local date and time there, and converting back where an instant is
 * wanted. Both directions go through one pair of helpers, so every method agrees on which day an
 * instant belongs to. Nothing changes after construction.
 */
#include "profile/stats/StatsCalendar.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace profile {

namespace {

QDateTime toDateTime(core::Date date, const QTimeZone& zone)
{
    return QDateTime::fromMSecsSinceEpoch(std::llround(date.secondsSince1970 * 1000.0), zone);
}

core::Date fromDateTime(const QDateTime& dateTime)
{
    return core::Date{static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000.0};
}

} // namespace

StatsCalendar::StatsCalendar(QTimeZone zone, Qt::DayOfWeek firstWeekday)
    : m_zone(std::move(zone))
    , m_firstWeekday(firstWeekday)
{
}

StatsCalendar StatsCalendar::current()
{
    return StatsCalendar(QTimeZone::systemTimeZone(), QLocale::system().firstDayOfWeek());
}

core::Date StatsCalendar::startOf(Unit unit, core::Date date) const
{
    QDate day = toDateTime(date, m_zone).date();
    switch (unit) {
    case Unit::day:
        break;
    case Unit::week:
        // Adding 7 keeps the dividend from going negative, as C++ remainders take its sign. With
        // weeks starting on Sunday (7), a Wednesday (3) gives (3 - 7 + 7) % 7 = 3 days back.
        day = day.addDays(-((day.dayOfWeek() - m_firstWeekday + 7) % 7));
        break;
    case Unit::month:
        day = QDate(day.year(), day.month(), 1);
        break;
    case Unit::year:
        day = QDate(day.year(), 1, 1);
        break;
    }
    // startOfDay steps over a daylight-saving gap at midnight instead of landing in it.
    return fromDateTime(day.startOfDay(m_zone));
}

core::Date StatsCalendar::adding(Unit unit, int count, core::Date date) const
{
    const QDateTime from = toDateTime(date, m_zone);
    const QDateTime moved = [&] {
        switch (unit) {
        case Unit::day:
            return from.addDays(count);
        case Unit::week:
            return from.addDays(7LL * count);
        case Unit::month:
            return from.addMonths(count);
        case Unit::year:
            return from.addYears(count);
        }
        return from;
    }();
    // Keep the sub-millisecond part QDateTime cannot hold.
    const double fraction = date.secondsSince1970 - static_cast<double>(from.toMSecsSinceEpoch()) / 1000.0;
    // The fraction can be negative because toDateTime rounds to the nearest millisecond: 10.0006 s
    // becomes 10.001 s and leaves -0.0004 to add back.
    return core::Date{fromDateTime(moved).secondsSince1970 + fraction};
}

int StatsCalendar::hour(core::Date date) const
{
    return toDateTime(date, m_zone).time().hour();
}

// Sunday gives 7 % 7 + 1 = 1 and Saturday 6 + 1 = 7; PeriodStats::build subtracts one for its
// array index.
int StatsCalendar::weekday(core::Date date) const
{
    // Qt numbers Monday 1 … Sunday 7; the statistics index weekdays from Sunday.
    return toDateTime(date, m_zone).date().dayOfWeek() % 7 + 1;
}

int StatsCalendar::year(core::Date date) const
{
    return toDateTime(date, m_zone).date().year();
}

std::int64_t StatsCalendar::daysBetween(core::Date from, core::Date to) const
{
    // Only the local dates count, so 23:59 to 00:01 the next morning is one day.
    return toDateTime(from, m_zone).date().daysTo(toDateTime(to, m_zone).date());
}

} // namespace profile
