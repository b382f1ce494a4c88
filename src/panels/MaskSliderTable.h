#pragma once

#include "core/AdjustmentTable.h"

namespace panels {

/// The mask panel's own slider rows, each described once on first use (thread-safe): group
/// Basic, signed, plain track. Their key path is the recipe's exposure, which these rows never
/// read or write: each row is given its value and its setter directly.

/// "mask.amount", "Amount", 0…100: the strength of the selected mask.
const core::AdjustmentSpec& maskAmountSlider();
/// "radial.feather", "Feather", 0…100: the selected radial shape's soft edge.
const core::AdjustmentSpec& radialFeatherSlider();
/// "brush.size", "Size", 1…100.
const core::AdjustmentSpec& brushSizeSlider();
/// "brush.feather", "Feather", 0…100.
const core::AdjustmentSpec& brushFeatherSlider();
/// "brush.flow", "Flow", 1…100.
const core::AdjustmentSpec& brushFlowSlider();

} // namespace panels
