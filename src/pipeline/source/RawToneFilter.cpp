/*
 * Applies the RAW tone controls to one scene-linear image. The constructor settles the inputs
 * once, and `apply` then picks its starting image through `source`, removes haze if there is a
 * model for it, and leaves the remaining controls to a single combined pass.
 */
#include "pipeline/source/RawToneFilter.h"

#include "pipeline/engine/ColorFilters.h"

#include <cmath>

namespace pipeline {

// The shift's initialiser tests `m_guide`, since the parameter has been moved from by then;
// `m_guide` must therefore stay declared before `m_guideShift`.
RawToneFilter::RawToneFilter(const core::Adjustments& settings, Image guide, float guideShift, Image haze,
                             std::array<float, 3> airlight, Image linearInput, float linearGain,
                             SceneEndpoints endpoints)
    : m_settings(settings.sanitized())
    , m_guide(std::move(guide))
    , m_guideShift(m_guide.isNull() || !std::isfinite(guideShift) ? 0.0f : guideShift)
    , m_haze(std::move(haze))
    , m_airlight(airlight)
    , m_linearInput(std::move(linearInput))
    , m_linearGain(std::isfinite(linearGain) ? linearGain : 1.0f)
    , m_endpoints(endpoints)
{
}

Image RawToneFilter::source(const Image& inputImage) const
{
    if (m_linearInput.isNull())
        return inputImage;
    // A gain of exactly 1 returns the stored image without a matrix pass.
    if (m_linearGain == 1.0f)
        return m_linearInput;
    ColorMatrix gain;
    gain.red = {m_linearGain, 0, 0, 0};
    gain.green = {0, m_linearGain, 0, 0};
    gain.blue = {0, 0, m_linearGain, 0};
    return colorMatrix(m_linearInput, gain);
}

Image RawToneFilter::apply(const Image& inputImage) const
{
    Image image = source(inputImage);
    if (image.isNull())
        return {};
    if (!m_haze.isNull())
        image = applySceneHaze(image, m_haze, m_settings.dehaze, m_airlight);
    return applySceneGainAndTone(image, m_guide, m_settings.shadows, m_settings.highlights, m_guideShift,
                                 m_settings.contrast, m_settings.white, m_settings.black, m_endpoints);
}

} // namespace pipeline
