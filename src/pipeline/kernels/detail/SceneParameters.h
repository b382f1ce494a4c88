#pragma once

// The parameters of the scene-space kernels' span loops (SceneSpans.h), as the kernels hand
// them over.

namespace pipeline::kernels::detail {

/// What `rawGain`'s span needs of it.
struct RawGainParameters {
    float shadowStops, highlightStops, shift;
};

/// What `sceneTone`'s span needs of it.
struct SceneToneParameters {
    float slope, black, inverseBlackBand, whiteBottom, inverseWhiteBand, blackGain, whiteGain;
};

} // namespace pipeline::kernels::detail
