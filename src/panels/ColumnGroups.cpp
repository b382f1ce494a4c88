/*
 * Derives the inspector's panels, their slider rows and the "modified" checks from the core
 * adjustment table, keeping no state of its own.
 */
#include "panels/ColumnGroups.h"

#include <algorithm>

namespace panels {

std::vector<Group> inspectorGroups()
{
    std::vector<Group> groups;
    for (const Group group : core::allGroups()) {
        if (group != Group::crop)
            groups.push_back(group);
    }
    return groups;
}

std::vector<const core::AdjustmentSpec*> sliderSpecs(Group group)
{
    std::vector<const core::AdjustmentSpec*> specs;
    for (const core::AdjustmentSpec& spec : core::AdjustmentSpec::all()) {
        // Brightness is excluded by its id, not by its format.
        if (spec.group == group && spec.id != "brightness" && spec.format != core::AdjustmentSpec::Format::toggle)
            specs.push_back(&spec);
    }
    return specs;
}

bool isGroupModified(const core::Adjustments& edit, Group group)
{
    const auto& all = core::AdjustmentSpec::all();
    // The test is exact and covers rows without a slider too: a toggle at 1 or a slider at 0.01
    // marks its group as modified.
    return std::any_of(all.begin(), all.end(),
                       [&](const core::AdjustmentSpec& spec) { return spec.group == group && edit.*spec.keyPath != 0; });
}

bool isUnadjusted(const core::Adjustments& edit)
{
    const auto& all = core::AdjustmentSpec::all();
    return std::all_of(all.begin(), all.end(), [&](const core::AdjustmentSpec& spec) { return edit.*spec.keyPath == 0; });
}

} // namespace panels
