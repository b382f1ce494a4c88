#pragma once

#include "core/Date.h"

#include <QTimeZone>

#include <cstdint>

namespace profile {

/// The calendar every statistic counts days, weeks, hours and weekdays in: a time zone and the
/// first day of the week. The statistics take one at the start of a computation and use it
/// throughout, so a change of zone or week rule mid-way cannot split a day. A plain value; any
/// thread.
class StatsCalendar {
public:
    enum class Unit { day, week, month, year };

    /// `firstWeekday` uses Qt's numbering (Monday 1 … Sunday 7).
    StatsCalendar(QTimeZone zone, Qt::DayOfWeek firstWeekday);
    /// The user's calendar now: the system time zone and the locale's first day of the week.
    static StatsCalendar current();

    const QTimeZone& zone() const { return m_zone; }
    Qt::DayOfWeek firstWeekday() const { return m_firstWeekday; }

    /// The first instant of the day, week, month or year that contains `date`.
    core::Date startOf(Unit unit, core::Date date) const;
    /// `date` moved by `count` units with the calendar: the wall-clock time is kept (a day that
    /// is shorter or longer around a daylight-saving change still counts as one), and a month
    /// step clamps the day to the target month's length.
    core::Date adding(Unit unit, int count, core::Date date) const;

    /// Hour of the day, 0 … 23.
    int hour(core::Date date) const;
    /// Gregorian weekday number: 1 Sunday … 7 Saturday.
    int weekday(core::Date date) const;
    int year(core::Date date) const;
    /// Whole calendar days from the day of `from` to the day of `to` (negative when `to` is
    /// earlier); days of 23 or 25 hours count as one.
    std::int64_t daysBetween(core::Date from, core::Date to) const;

private:
    QTimeZone m_zone;
    Qt::DayOfWeek m_firstWeekday;
};

} // namespace profile
