#pragma once

#include "pipeline/raw/CameraColour.h"
#include "pipeline/raw/ColourTemperature.h"

#include <array>

namespace pipeline {

/// Where a RAW file's as-shot white balance comes from, decided from what LibRaw read.
///
/// LibRaw's multipliers (red, green, blue, second green) scale each raw channel to neutral; a
/// first multiplier of −1 is its marker for a camera that balanced automatically without
/// recording the result (older Canon files). Pure, any thread.
struct AsShotBalance {
    enum class Source {
        camera,     ///< the camera's recorded multipliers
        cameraAuto, ///< the camera asked for auto and left its own auto coefficients
        greyWorld,  ///< the camera asked for auto and left nothing: estimate it from the photo
        daylight,   ///< nothing usable recorded: the camera's daylight multipliers
        unknown,    ///< not even daylight multipliers: raw channels as they are
    };

    Source source = Source::unknown;
    /// The raw response to grey, green = 1. For `greyWorld` the daylight neutral to fall back
    /// on when the photo gives no estimate; (1, 1, 1) when even that is missing.
    CameraRgb neutral;
};

/// Multipliers and coefficients as LibRaw holds them: red, green, blue, second green.
using ChannelFactors = std::array<float, 4>;

/// The decision for a file: its as-shot multipliers when all three are positive; on the auto
/// marker the camera's auto coefficients when all three are positive, else a grey-world
/// estimate; otherwise (zeros, other negative or non-finite values) daylight, then unknown.
AsShotBalance decideAsShotBalance(const ChannelFactors& asShot, const ChannelFactors& cameraAuto,
                                  const ChannelFactors& daylight);

/// The light to develop with for one the photo itself was measured to be lit by (`greyWorld`):
/// its temperature moved part of the way towards daylight (in mired), tint as it is. A photo
/// under tungsten or candles keeps some of its light's warmth, as a camera's own automatic
/// balance leaves it, and a scene full of warm colour (gold and red under tungsten, which the
/// mean takes for the light's) is not pushed past neutral into blue and lilac. Pure.
TemperatureTint withLightCharacter(TemperatureTint measured);

} // namespace pipeline
