/*
 * Turns the exposure, temperature, tint and sharpness of an edit into decoder settings. The
 * as-shot values have to be read through readAsShot before the first applyRawControls, because
 * applying an edit overwrites the same decoder values. applyRawControls and predictRawKey both
 * start from those as-shot values and share the same helpers, so repeated edits do not add up.
 */
#include "pipeline/raw/RawControls.h"

#include "pipeline/raw/RawDecoder.h"

#include <algorithm>
#include <cmath>

namespace pipeline {

namespace {

// The correction c(ev) at −4, −3.5, … +4 EV.
constexpr float kExposureCorrection[17] = {
    -0.00505f, -0.005f, -0.00482f, -0.00455f, -0.00415f, -0.0035f, -0.00277f, -0.0015f, 0.0f,
    0.00229f,  0.00554f, 0.01016f, 0.01671f,  0.02601f,  0.03929f, 0.05827f,  0.08555f,
};

constexpr double kMinNeutralKelvin = 2000;
constexpr double kMaxNeutralKelvin = 50000;
constexpr float kMaxNeutralTint = 150;

} // namespace

float rawExposureGain(float ev)
{
    // NaN would index the table with whatever its conversion to int gives.
    if (std::isnan(ev))
        return 1.0f;
    // Table position in half-EV steps: 0 EV gives 8, 0.25 EV gives 8.5, halfway between entries 8
    // and 9.
    const float t = std::clamp(2.0f * (ev + 4.0f), 0.0f, 16.0f);
    // Capped at 15 so that entry i + 1 exists: at +4 EV, t is 16, i is 15 and the weight of 1
    // selects the last entry.
    const int i = std::min(static_cast<int>(std::floor(t)), 15);
    const float c = kExposureCorrection[i] + (t - static_cast<float>(i)) * (kExposureCorrection[i + 1] - kExposureCorrection[i]);
    return std::exp2(ev + c);
}

float neutralTemperatureFor(float asShotTemperature, double temperatureShift)
{
    const double shift = 1'000'000.0 / static_cast<double>(asShotTemperature) - temperatureShift;
    // Also keeps zero and negative mireds out of the division below. Example: 5000 K is 200
    // mireds, a shift of 50 leaves 150, about 6667 K.
    if (shift <= 1)
        return static_cast<float>(kMaxNeutralKelvin);
    const double kelvin = 1'000'000.0 / shift;
    return static_cast<float>(kelvin <= kMinNeutralKelvin ? kMinNeutralKelvin : std::min(kelvin, kMaxNeutralKelvin));
}

float neutralTintFor(float asShotTint, double tint)
{
    return std::clamp(asShotTint + static_cast<float>(tint), -kMaxNeutralTint, kMaxNeutralTint);
}

float sharpnessAmountFor(float defaultSharpness, double sharpness)
{
    const float a = static_cast<float>(sharpness / 100.0);
    // Both branches give 1 at zero. A sharpness of −50 halves the default, +50 doubles it.
    const float factor = a < 0 ? a + 1 : 2 * a + 1;
    return defaultSharpness * factor;
}

RawAsShot readAsShot(const RawDecoder& decoder)
{
    return {decoder.neutralTemperature(), decoder.neutralTint(), decoder.sharpnessAmount(),
            decoder.isSharpnessSupported()};
}

RawKey applyRawControls(RawDecoder& decoder, const RawAsShot& asShot, const core::Adjustments& edit)
{
    decoder.setExposure(static_cast<float>(edit.exposure));
    decoder.setNeutralTemperature(neutralTemperatureFor(asShot.temperature, edit.temperature));
    decoder.setNeutralTint(neutralTintFor(asShot.tint, edit.tint));
    if (asShot.supportsSharpness) {
        const float target = sharpnessAmountFor(asShot.defaultSharpness, edit.sharpness);
        if (target != decoder.sharpnessAmount())
            decoder.setSharpnessAmount(target);
    }
    // Read back, because the decoder's setters ignore values that are not finite.
    return {decoder.neutralTemperature(), decoder.neutralTint(), decoder.sharpnessAmount()};
}

RawKey predictRawKey(const RawAsShot& asShot, const core::Adjustments& edit)
{
    const float sharpness = asShot.supportsSharpness ? sharpnessAmountFor(asShot.defaultSharpness, edit.sharpness)
                                                     : asShot.defaultSharpness;
    return {neutralTemperatureFor(asShot.temperature, edit.temperature), neutralTintFor(asShot.tint, edit.tint),
            sharpness};
}

} // namespace pipeline
