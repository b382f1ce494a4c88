#pragma once

#include "core/Date.h"
#include "profile/stats/StatsInput.h"

#include <QDateTime>
#include <QTimeZone>

#include <ostream>

/// Failure messages show texts as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace profile_testing {

/// The instant of a wall-clock time in `zone`.
inline core::Date at(const QTimeZone& zone, int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return core::Date{QDateTime(QDate(year, month, day), QTime(hour, minute, second), zone).toMSecsSinceEpoch() / 1000.0};
}

/// A shot taken at `taken` with nothing else known.
inline profile::ShotRecord shotAt(core::Date taken)
{
    profile::ShotRecord shot;
    shot.taken = taken;
    return shot;
}

} // namespace profile_testing
