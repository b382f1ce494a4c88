/*
 * Zeroes one group's adjustments by walking the spec table and writing through each matching row's
 * member pointer.
 */
#include "editor/GroupReset.h"

namespace editor {

void resetGroup(core::Adjustments& edit, core::AdjustmentSpec::Group group)
{
    for (const core::AdjustmentSpec& row : core::AdjustmentSpec::all()) {
        if (row.group == group)
            edit.*row.keyPath = 0;
    }
}

} // namespace editor
