#pragma once

#include "core/AdjustmentTable.h"

#include <QString>

#include <optional>

namespace panels {

/// The temperature field is a shift in mired from the photo's as-shot white balance; these turn
/// it into the colour temperature the user reads and types. Pure; any thread.

/// The as-shot Kelvin the inspector works with: a positive finite number, else none (a NaN or
/// zero would give bounds that end lower than they start).
std::optional<double> usableAsShotKelvin(std::optional<double> asShot);

/// The Kelvin of temperature shift `shift` for as-shot `asShot` (positive, finite): within
/// 2000 … 50000, and 50000 where the shift passes the mired scale's end.
double kelvinOf(double shift, double asShot);

/// The Kelvin range the temperature slider can reach, lower end first.
core::AdjustmentSpec::Range kelvinBounds(double asShot);

/// The temperature shift for typed Kelvin `typed`, clamped into the reachable range and the
/// slider's −150 … 150; a non-finite `typed` gives the as-shot value itself.
double temperatureShift(double typed, double asShot);

/// The value text of a slider row: "+12" / "0", "+0.50 EV" / "0.00 EV", "5000 K" (with an
/// as-shot Kelvin; the signed form without one).
QString valueText(core::AdjustmentSpec::Format format, double value, std::optional<double> asShotKelvin);

/// `value` rounded to a whole number, halves away from zero, as plain digits.
QString wholeNumberText(double value);

} // namespace panels
