#pragma once

namespace controls {

/// Whether animated controls skip springs, pops, bursts, press shrinking and repeating sweeps.
/// On when the user's setting says so or the environment has VELLOMARINE_REDUCE_MOTION=1 (Qt
/// exposes no system flag). Main thread only.
bool reduceMotion();

/// The user's setting; the application shell sets it from its settings at start and on change.
void setReduceMotionSetting(bool on);

} // namespace controls
