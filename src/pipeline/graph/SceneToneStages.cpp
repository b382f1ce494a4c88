/*
 * Builds kernels from slider values and applies them to an image as haze, gain and tone stages.
 * Gain comes before tone, and `sceneEndpoints` already counts the gain in, so the endpoints handed
 * to a tone stage belong to the same shadows and highlights. When gain and tone are both active
 * they share one fused kernel, which the bitmap road also uses, with conversions into and out of
 * scene values around it. Nothing is kept between calls.
 */
#include "pipeline/graph/SceneToneStages.h"

#include "pipeline/engine/ColorKernel.h"
#include "pipeline/graph/detail/StageHelpers.h"
#include "pipeline/graph/AnalysisMaps.h"
#include "pipeline/kernels/RawGain.h"
#include "pipeline/kernels/SceneHaze.h"
#include "pipeline/kernels/SceneShoulder.h"
#include "pipeline/kernels/SceneTone.h"
#include "pipeline/kernels/SceneToneChain.h"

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
    // Checked only where Qt's assertions are compiled in; elsewhere a null image goes on to the
    // caller and `stage` is unused, hence the attribute.
    Q_ASSERT_X(!result.isNull(), stage, "kernel yielded no image");
    return result;
}

kernels::rawGain rawGainKernel(double shadows, double highlights, float shift)
{
    return kernels::rawGain(sliderUnit(shadows), sliderUnit(highlights), shift);
}

} // namespace

float rawGainStops(float d, double shadows, double highlights)
{
    // The shift is 0 because `d` is taken as it stands: `sceneEndpoints` has added its shift
    // before calling.
    return rawGainKernel(shadows, highlights, 0.0f).toneStops(d);
}

SceneEndpoints sceneEndpoints(const std::optional<std::array<float, 2>>& endpoints, float shift, double shadows,
                              double highlights)
{
    const auto [b, w] = endpoints.value_or(kDefaultSceneEndpoints);
    // The band is what lies below −1 stop, held to 1.5 … 3: b = −6 gives 5, cut to 3; b = −3 gives
    // 2.
    const float blackBand = std::clamp(-1.0f - b, kMinimumBlackBand, kMaximumBlackBand);
    // Makes the white band 1.5 stops up to w = 2, then wider, up to 3 from w = 3.5 on. The default
    // w = 2.5 has its floor at 0.5 and a band of 2.
    const float whiteFloor = w - 1.5f > 0.5f ? std::max(w - 3.0f, 0.5f) : w - 1.5f;
    const float whiteBand = w - whiteFloor;

    // The shift goes in first, so the gain is read at the shifted point. The bands above come from
    // the unshifted endpoints and keep their widths.
    float b1 = (b + shift) + rawGainStops(b + shift, shadows, highlights);
    float w1 = (w + shift) + rawGainStops(w + shift, shadows, highlights);
    const float span = blackBand + whiteBand;
    // Strong gains can pull the points together or past each other. They are spread evenly about
    // their middle: −2 and 1 with a span of 5 become −3 and 2.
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

namespace {

/// The guide a raw gain reads, placed over the image: the given one, or one computed from
/// `scene` (the image in scene values).
Image placedGainGuide(const Image& given, const Image& scene, const Rect& extent)
{
    // `scene` is read only when `given` is null, so a caller with a guide may pass a null scene.
    return placeAnalysisMap(given.isNull() ? computeRawGuide(scene) : given, extent);
}

kernels::sceneTone sceneToneKernel(double contrast, double white, double black, const SceneEndpoints& endpoints)
{
    // The order is that of `SceneEndpoints`: black point, white point, black band, white band.
    const kernels::Vec4 e{endpoints[0], endpoints[1], endpoints[2], endpoints[3]};
    return kernels::sceneTone(sliderUnit(contrast), sliderUnit(white), sliderUnit(black), e);
}

/// The stages as one fused kernel over (image, guide); a null guide when no gain reads one.
Image applyChain(const Image& image, const kernels::sceneToneChain::Stages& stages, const Image& guide,
                 const char* stage)
{
    // Without a gain the kernel never reads its guide; the image stands in (a kept span).
    const Image second = guide.isNull() ? image : guide;
    return required(applyColorKernel(kernels::sceneToneChain(stages), image.extent(), std::array{image, second}), stage);
}

} // namespace

Image applyRawGain(const Image& image, const Image& guide, double shadows, double highlights, float guideShift)
{
    if (shadows == 0 && highlights == 0)
        return image;
    // `guideShift` belongs to the given guide; one computed from this image is read unshifted.
    const float shift = guide.isNull() ? 0.0f : guideShift;
    return required(applyColorKernel(rawGainKernel(shadows, highlights, shift), image.extent(),
                                     std::array{image, placedGainGuide(guide, image, image.extent())}),
                    "applyRawGain");
}

Image applySceneTone(const Image& image, double contrast, double white, double black, const SceneEndpoints& endpoints)
{
    if (contrast == 0 && white == 0 && black == 0)
        return image;
    return required(applyColorKernel(sceneToneKernel(contrast, white, black, endpoints), image.extent(), std::array{image}),
                    "applySceneTone");
}

Image applySceneGainAndTone(const Image& image, const Image& guide, double shadows, double highlights,
                            float guideShift, double contrast, double white, double black,
                            const SceneEndpoints& endpoints)
{
    const bool gains = shadows != 0 || highlights != 0;
    const bool tones = contrast != 0 || white != 0 || black != 0;
    // With one group idle the separate stages suffice, as the idle one hands its input through;
    // with both idle the image itself comes back.
    if (!gains || !tones)
        return applySceneTone(applyRawGain(image, guide, shadows, highlights, guideShift), contrast, white, black,
                              endpoints);
    kernels::sceneToneChain::Stages stages;
    stages.gain = rawGainKernel(shadows, highlights, guide.isNull() ? 0.0f : guideShift);
    stages.tone = sceneToneKernel(contrast, white, black, endpoints);
    return applyChain(image, stages, placedGainGuide(guide, image, image.extent()), "applySceneGainAndTone");
}

Image applyBitmapSceneTone(const Image& image, const core::Adjustments& a, const std::optional<ToneMaps>& toneMaps)
{
    const bool gains = a.shadows != 0 || a.highlights != 0;
    const bool tones = a.contrast != 0 || a.white != 0 || a.black != 0;
    // Leaves before any conversion, so untouched pixels make no round trip through scene values.
    if (!gains && !tones)
        return image;
    kernels::sceneToneChain::Stages stages;
    stages.fromBitmap = true;
    stages.toBitmap = true;
    Image guide;
    if (gains) {
        stages.gain = rawGainKernel(a.shadows, a.highlights, 0.0f);
        const Image sceneGuide = toneMaps ? toneMaps->sceneGuide : Image{};
        // The computed guide reads the image in scene values: the shoulder on its own, once, at
        // the guide's small size.
        const Image scene = sceneGuide.isNull()
            ? required(applyColorKernel(kernels::bitmapToScene{}, image.extent(), std::array{image}), "bitmapToScene")
            : Image{};
        guide = placedGainGuide(sceneGuide, scene, image.extent());
    }
    // The tone stage sees pixels after the gain, so its endpoints are moved by the same shadows
    // and highlights. Without known endpoints they start from the defaults.
    if (tones) {
        const auto endpoints =
            sceneEndpoints(toneMaps ? toneMaps->endpoints : std::nullopt, 0.0f, a.shadows, a.highlights);
        stages.tone = sceneToneKernel(a.contrast, a.white, a.black, endpoints);
    }
    // With tone controls alone `guide` is still null here, and `applyChain` puts the image in its
    // place.
    return applyChain(image, stages, guide, "applyBitmapSceneTone");
}

} // namespace pipeline
