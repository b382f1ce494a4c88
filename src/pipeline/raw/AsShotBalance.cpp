#include "pipeline/raw/AsShotBalance.h"

#include <cmath>
#include <optional>

namespace pipeline {

namespace {

constexpr float kAutoMarker = -1.0f;

// The share of a measured light's distance from daylight (kDaylightMired, 5000 K, in mired) that
// development leaves in the photo. Our choice: the real CRWs whose camera recorded only "auto"
// (a tree under tungsten, a lighter by daylight) then come out about as warm as the camera's own
// JPEGs of them, their greys as near neutral.
constexpr double kKeptShare = 0.3;
constexpr double kDaylightMired = 200;

/// The neutral of a set of multipliers (their reciprocals relative to green), or none when a
/// channel is missing.
std::optional<CameraRgb> neutralOf(const ChannelFactors& factors)
{
    for (int c = 0; c < 3; ++c)
        if (!(std::isfinite(factors[c]) && factors[c] > 0))
            return std::nullopt;
    return CameraRgb{factors[1] / double(factors[0]), 1.0, factors[1] / double(factors[2])};
}

} // namespace

AsShotBalance decideAsShotBalance(const ChannelFactors& asShot, const ChannelFactors& cameraAuto,
                                  const ChannelFactors& daylight)
{
    using Source = AsShotBalance::Source;
    if (const auto neutral = neutralOf(asShot))
        return {Source::camera, *neutral};
    const std::optional<CameraRgb> daylightNeutral = neutralOf(daylight);
    if (asShot[0] == kAutoMarker) {
        if (const auto neutral = neutralOf(cameraAuto))
            return {Source::cameraAuto, *neutral};
        return {Source::greyWorld, daylightNeutral.value_or(CameraRgb{})};
    }
    if (daylightNeutral)
        return {Source::daylight, *daylightNeutral};
    return {Source::unknown, {}};
}

TemperatureTint withLightCharacter(TemperatureTint measured)
{
    if (!(std::isfinite(measured.kelvin) && measured.kelvin > 0))
        return measured;
    const double mired = 1e6 / measured.kelvin;
    measured.kelvin = 1e6 / (mired - kKeptShare * (mired - kDaylightMired));
    return measured;
}

} // namespace pipeline
