#pragma once

#include "profile/stats/PeriodStats.h"
#include "profile/stats/StatsCalendar.h"

#include <vector>

namespace profile {

/// The period's style badges, at most eight, strongest first (equal strengths keep rule order).
/// `focals` are the shots' focal lengths above 0, in shot order; `stats` is the period's figures
/// with everything but `style` filled in; `calendar` counts the days out shooting. Pure.
std::vector<StyleTag> makeStyleTags(const std::vector<ShotRecord>& shots, const std::vector<double>& focals,
                                    const PeriodStats& stats, const StatsCalendar& calendar);

} // namespace profile
