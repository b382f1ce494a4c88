#include "pipeline/graph/SceneToneStages.h"

#include "pipeline/engine/ColorKernel.h"
#include "pipeline/graph/detail/StageHelpers.h"
#include "pipeline/graph/AnalysisMaps.h"
#include "pipeline/kernels/RawGain.h"
#include "pipeline/kernels/SceneHaze.h"
#include "pipeline/kernels/SceneShoulder.h"
#include "pipeline/kernels/SceneTone.h"

#include <QtGlobal>

#include <algorithm>

namespace pipeline {
namespace {

using detail::sliderUnit;
constexpr float kMinimumBlackBand = 1.5f;
constexpr float kMaximumBlackBand = 3.0f;


/// Kernels here are always applicable to well-formed images; a null result means a null input.
Image required(const Image& result, [[maybe_unused]] const char* stage)
{
    Q_ASSERT_X(!result.isNull(), stage, "kernel yielded no image");
    return result;
}

} // namespace

float rawGainStops(float d, double shadows, double highlights)
{
    return kernels::rawGain(sliderUnit(shadows), sliderUnit(highlights), 0.0f).toneStops(d);
}

SceneEndpoints sceneEndpoints(const std::optional<std::array<float, 2>>& endpoints, float shift, double shadows,
                              double highlights)
{
    const auto [b, w] = endpoints.value_or(kDefaultSceneEndpoints);
    const float blackBand = std::clamp(-1.0f - b, kMinimumBlackBand, kMaximumBlackBand);
    const float whiteFloor = w - 1.5f > 0.5f ? std::max(w - 3.0f, 0.5f) : w - 1.5f;
    const float whiteBand = w - whiteFloor;

    float b1 = (b + shift) + rawGainStops(b + shift, shadows, highlights);
    float w1 = (w + shift) + rawGainStops(w + shift, shadows, highlights);
    const float span = blackBand + whiteBand;
    if (w1 - b1 < span) {
        const float mid = (b1 + w1) / 2;
        b1 = mid - span / 2;
        w1 = mid + span / 2;
    }
    return {b1, w1, blackBand, whiteBand};
}

Image applySceneHaze(const Image& image, const Image& hazeMap, double dehaze, const std::array<float, 3>& airlight)
{
    if (dehaze == 0)
        return image;
    const Rect extent = image.extent();
    const kernels::Vec3 air{airlight[0], airlight[1], airlight[2]};
    return required(applyColorKernel(kernels::sceneHaze(sliderUnit(dehaze), air), extent,
                                     std::array{image, placeAnalysisMap(hazeMap, extent)}),
                    "applySceneHaze");
}

Image applyRawGain(const Image& image, const Image& guide, double shadows, double highlights, float guideShift)
{
    if (shadows == 0 && highlights == 0)
        return image;
    const bool given = !guide.isNull();
    const Image base = given ? guide : computeRawGuide(image);
    const Rect extent = image.extent();
    const float shift = given ? guideShift : 0.0f;
    return required(applyColorKernel(kernels::rawGain(sliderUnit(shadows), sliderUnit(highlights), shift), extent,
                                     std::array{image, placeAnalysisMap(base, extent)}),
                    "applyRawGain");
}

Image applySceneTone(const Image& image, double contrast, double white, double black, const SceneEndpoints& endpoints)
{
    if (contrast == 0 && white == 0 && black == 0)
        return image;
    const kernels::Vec4 e{endpoints[0], endpoints[1], endpoints[2], endpoints[3]};
    return required(applyColorKernel(kernels::sceneTone(sliderUnit(contrast), sliderUnit(white), sliderUnit(black), e),
                                     image.extent(), std::array{image}),
                    "applySceneTone");
}

Image applyBitmapSceneTone(const Image& image, const core::Adjustments& a, const std::optional<ToneMaps>& toneMaps)
{
    if (a.shadows == 0 && a.highlights == 0 && a.contrast == 0 && a.white == 0 && a.black == 0)
        return image;
    const Image scene = required(applyColorKernel(kernels::bitmapToScene{}, image.extent(), std::array{image}),
                                 "bitmapToScene");
    const Image sceneGuide = toneMaps ? toneMaps->sceneGuide : Image{};
    const Image gained = applyRawGain(scene, sceneGuide, a.shadows, a.highlights, 0.0f);
    const auto endpoints = sceneEndpoints(toneMaps ? toneMaps->endpoints : std::nullopt, 0.0f, a.shadows, a.highlights);
    const Image toned = applySceneTone(gained, a.contrast, a.white, a.black, endpoints);
    return required(applyColorKernel(kernels::sceneToBitmap{}, toned.extent(), std::array{toned}), "sceneToBitmap");
}

} // namespace pipeline
