#pragma once

#include "core/AdjustmentTable.h"
#include "core/Adjustments.h"

namespace editor {

/// Sets every number of `group`'s table rows to 0; masks and the process version stay.
void resetGroup(core::Adjustments& edit, core::AdjustmentSpec::Group group);

} // namespace editor
