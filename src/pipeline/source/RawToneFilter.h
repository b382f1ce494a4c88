#pragma once

#include "core/Adjustments.h"
#include "pipeline/engine/Image.h"
#include "pipeline/graph/SceneToneStages.h"

#include <array>

namespace pipeline {

/// The RAW stage's own tone controls, run on the decoder's scene-linear image (its linear-space
/// filter): dehaze against a haze model, shadows and highlights against a guided base, then
/// contrast, white and black on the scene curve, in that order. A cached linear image, scaled
/// by an exposure gain, can stand in for the decoder's own.
///
/// An immutable value; copies render identically. Any thread.
class RawToneFilter {
public:
    /// `guide` and `haze` may be null; without a guide the shift is stored as 0. `linearInput`
    /// may be null; it then takes the decoder's image and `linearGain` plays no part. The
    /// settings are kept sanitised; a shift that is not finite is stored as 0, a gain as 1.
    RawToneFilter(const core::Adjustments& settings, Image guide, float guideShift, Image haze,
                  std::array<float, 3> airlight, Image linearInput, float linearGain, SceneEndpoints endpoints);

    /// The filtered image; null when there is neither a linear input nor an input image.
    Image apply(const Image& inputImage) const;

    float guideShift() const { return m_guideShift; }
    const Image& linearInput() const { return m_linearInput; }

private:
    Image source(const Image& inputImage) const;

    core::Adjustments m_settings;
    Image m_guide;
    float m_guideShift;
    Image m_haze;
    std::array<float, 3> m_airlight;
    Image m_linearInput;
    float m_linearGain;
    SceneEndpoints m_endpoints;
};

} // namespace pipeline
