#pragma once

#include "pipeline/engine/Image.h"

#include <array>
#include <optional>
#include <string_view>

namespace pipeline {

/// The analysis inputs of the filter graph. Made by the photo analysis, the RAW tone analysis or
/// `bitmapToneMaps`; immutable, any thread.
struct ToneMaps {
    /// Guided-filter guide of log luminance: red = slope a, green = offset b. Always present.
    Image guide;
    /// The haze model map; null when there is none.
    Image haze;
    /// The airlight colour.
    std::array<float, 3> airlight{1, 1, 1};
    /// A guide computed in scene space for the shadows and highlights gain; null when none.
    Image sceneGuide;
    /// Black and white scene endpoints in stops from middle grey (0.18), when known.
    std::optional<std::array<float, 2>> endpoints;
};

/// The colour space pixels leave the pipeline in. Stored in JSON as its raw value.
enum class OutputSpace { sRGB, displayP3 };

std::string_view rawValue(OutputSpace space);
/// The space whose raw value is `text` ("sRGB", "displayP3"), or nothing.
std::optional<OutputSpace> outputSpaceFromRawValue(std::string_view text);

} // namespace pipeline
