#pragma once

#include "core/AdjustmentTable.h"
#include "core/Adjustments.h"

#include <vector>

namespace panels {

using Group = core::AdjustmentSpec::Group;

/// The inspector's panels: every group but Crop, in declaration order.
std::vector<Group> inspectorGroups();

/// The slider rows of `group`'s panel: the base table's rows of the group that are not
/// toggles, in table order (brightness and the crop rows have no slider).
std::vector<const core::AdjustmentSpec*> sliderSpecs(Group group);

/// Whether any row of the full table in `group` reads other than 0 (brightness counts for
/// Basic although it has no slider).
bool isGroupModified(const core::Adjustments& edit, Group group);

/// Whether every row of the full table reads exactly 0; masks are not looked at.
bool isUnadjusted(const core::Adjustments& edit);

} // namespace panels
