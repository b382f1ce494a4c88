#pragma once

#include "core/AdjustmentTable.h"

namespace panels {

/// Where a value sits on a slider's track, 0 … 1, and back. A range across zero puts zero in
/// the middle and scales each half by itself, so −100 … 150 has −50 at 0.25 and 75 at 0.75;
/// any other range is linear. Values and positions outside are clamped first. Pure; any thread.
double sliderPosition(const core::AdjustmentSpec::Range& range, double value);
double sliderValueAt(const core::AdjustmentSpec::Range& range, double position);

} // namespace panels
