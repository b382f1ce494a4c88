#pragma once

#include "controls/Palette.h"
#include "profile/stats/StatsPeriod.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace profile {

/// The small line under a tile's count, with the colour it is drawn in.
struct TileLine {
    QString text;
    controls::DynamicColor color;
};

/// How `value` compares with `before`, the same count over the interval just before `period`'s:
/// "▲ 2 more than this point last week" in green, "▼ 1 fewer than the week before" or "Same as
/// this point last month" in the secondary colour. Nothing when there is no `before` or the
/// period is all time (it has no interval before it). Pure.
std::optional<TileLine> tileComparison(std::int64_t value, std::optional<std::int64_t> before, StatsPeriod period);

/// The line a tile shows: the comparison when there is one, else `note` in the secondary
/// colour, else a single space so that the tile keeps its third line. Pure.
TileLine tileSmallLine(std::int64_t value, std::optional<std::int64_t> before, StatsPeriod period,
                       const std::optional<QString>& note);

} // namespace profile
