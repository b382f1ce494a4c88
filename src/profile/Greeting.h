#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace profile {

/// The line the profile card greets the user with, by time of day and weekday ("Good evening,
/// Ana. The weekend's nearly here" on a Friday evening). Each slot has two or three candidates;
/// the day's ordinal picks one, so the line stays the same within a day and slot and changes from
/// day to day. Without a name the line has no name part. `when` is read in its own time zone on the
/// Gregorian calendar. Pure; any thread.
QString greeting(const std::optional<QString>& name, const QDateTime& when);

} // namespace profile
