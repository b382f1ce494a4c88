#pragma once

namespace core {
class SettingsStore;
}

namespace controls {

/// The settings key of the user's Reduce Motion choice (a Boolean; absent means off).
inline constexpr const char* kReduceMotionKey = "reduceMotion";

/// Whether animated controls skip springs, pops, bursts, press shrinking and repeating sweeps.
/// On when the bound settings say so under `kReduceMotionKey`, when `setReduceMotionSetting`
/// turned it on, or when the environment has VELLOMARINE_REDUCE_MOTION=1 (an override for
/// scripted runs: Linux desktops publish no such flag). Read at each call, so a change applies to
/// the next motion that starts. Main thread only.
bool reduceMotion();
/// Whether the environment variable alone turns it on (the settings cannot turn it off).
bool reduceMotionForcedByEnvironment();

/// Reads the user's choice from `settings` from now on; null reads none. The shell binds its
/// store for as long as it lives and unbinds it before the store goes.
void bindReduceMotionSettings(const core::SettingsStore* settings);
/// The store bound now, or null.
const core::SettingsStore* boundReduceMotionSettings();

/// Turns it on for the process without a settings store: for pictures and tests of one control.
void setReduceMotionSetting(bool on);

} // namespace controls
