#pragma once

#include "core/Adjustments.h"

#include <array>

namespace pipeline {

class RawDecoder;

/// `rawExposureGain`: the linear gain of an exposure in EV, 2^(ev + c(ev)), where c is a small
/// correction read linearly from a table at half-EV steps over −4 … +4 (the end values hold
/// beyond). Computed in 32-bit floats. A NaN exposure counts as 0 EV (gain 1), as a sanitised
/// recipe's would; ±∞ give +∞ and 0. Pure, any thread.
float rawExposureGain(float ev);

/// What an image source reads from its decoder at opening, before any edit is applied.
struct RawAsShot {
    float temperature = 6500;
    float tint = 0;
    float defaultSharpness = 0;
    bool supportsSharpness = false;
};

/// The decoder's as-shot values, read before any edit is applied.
RawAsShot readAsShot(const RawDecoder& decoder);

/// The RAW key: neutral temperature, neutral tint and sharpness amount.
using RawKey = std::array<float, 3>;

/// The neutral temperature for an edit's temperature shift (mireds): the as-shot temperature in
/// mireds minus the shift, back to kelvin, kept within 2000 … 50 000 K (a shift that leaves 1
/// mired or less gives 50 000 K).
float neutralTemperatureFor(float asShotTemperature, double temperatureShift);
/// As-shot tint plus the edit's, kept within ±150.
float neutralTintFor(float asShotTint, double tint);
/// The sharpness amount for an edit's sharpness (−100 … 100): the default scaled by a + 1 below
/// zero and 2a + 1 above, a = sharpness / 100.
float sharpnessAmountFor(float defaultSharpness, double sharpness);

/// `applyRawControls`: sets the decoder's exposure, neutral temperature, neutral tint and, when
/// it supports sharpness and the value changes, its sharpness amount from `edit` (used as
/// given; callers pass the sanitised edit). Returns the RAW key read back from the decoder.
RawKey applyRawControls(RawDecoder& decoder, const RawAsShot& asShot, const core::Adjustments& edit);

/// The RAW key `applyRawControls` would produce, without touching a decoder.
RawKey predictRawKey(const RawAsShot& asShot, const core::Adjustments& edit);

} // namespace pipeline
