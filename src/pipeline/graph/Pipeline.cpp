#include "pipeline/graph/Pipeline.h"

#include "core/CropGeometry.h"
#include "pipeline/engine/ColorKernel.h"
#include "pipeline/graph/AnalysisMaps.h"
#include "pipeline/graph/detail/StageHelpers.h"
#include "pipeline/graph/SceneToneStages.h"
#include "pipeline/kernels/Colour.h"
#include "pipeline/kernels/Gamut.h"
#include "pipeline/kernels/Grain.h"
#include "pipeline/kernels/Mono.h"
#include "pipeline/kernels/OutputGamut.h"
#include "pipeline/kernels/VellomarineTone.h"
#include "pipeline/kernels/Vignette.h"
#include "pipeline/masks/LocalMasks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pipeline {
namespace {

using core::Adjustments;
using kernels::Vec3;
using kernels::Vec4;
using detail::orElse;
using detail::sliderUnit;



template <class Kernel>
Image applyToImage(const Image& image, Kernel kernel)
{
    return orElse(applyColorKernel(std::move(kernel), image.extent(), std::array{image}), image);
}

bool hasAnyTableValue(const Adjustments& a)
{
    const auto& rows = core::AdjustmentSpec::all();
    return std::any_of(rows.begin(), rows.end(), [&](const core::AdjustmentSpec& spec) { return a.*spec.keyPath != 0; });
}

Image applyHaze(const Image& image, const Adjustments& a, const std::optional<ToneMaps>& maps, bool isRaw)
{
    if (isRaw || a.dehaze == 0 || !maps || maps->haze.isNull())
        return image;
    const float m = std::max({maps->airlight[0], maps->airlight[1], maps->airlight[2]});
    const float divisor = std::max(m, 1.0f);
    const std::array<float, 3> air{maps->airlight[0] / divisor, maps->airlight[1] / divisor, maps->airlight[2] / divisor};
    return applySceneHaze(image, maps->haze, a.dehaze, air);
}

/// A sampler that holds the one pixel a kernel reads: the output position's own.
struct PixelAtOutput {
    const Rgba& pixel;
    Rgba sample(pipeline::Vec2) const { return pixel; }
};

/// `vellomarineTone` reads every input at the output position only, so it runs as a colour
/// kernel over the three pixels there: fused with the stages around it, rather than as a general
/// kernel whose inputs are each rendered into a scratch tile first. The samples are the pixels a
/// sampler returns at pixel centres.
struct FusedTone {
    kernels::vellomarineTone tone;
    Rgba operator()(const Rgba& s, const Rgba& original, const Rgba& guide) const
    {
        return tone(PixelAtOutput{s}, PixelAtOutput{original}, PixelAtOutput{guide}, pipeline::Vec2{});
    }
    void applySpan(const Rgba* const* inputs, pipeline::Vec2 first, int count, Rgba* out) const
    {
        tone.applySpan(inputs, first, count, out);
    }
};

/// `FusedTone` when the image is still the original: the kernel gets one span for both, and
/// takes its log luminance once.
struct FusedToneOfOriginal {
    kernels::vellomarineTone tone;
    Rgba operator()(const Rgba& s, const Rgba& guide) const
    {
        return tone(PixelAtOutput{s}, PixelAtOutput{s}, PixelAtOutput{guide}, pipeline::Vec2{});
    }
    void applySpan(const Rgba* const* inputs, pipeline::Vec2 first, int count, Rgba* out) const
    {
        const Rgba* const spans[] = {inputs[0], inputs[0], inputs[1]};
        tone.applySpan(spans, first, count, out);
    }
};

Image applyClarityAndBrightness(const Image& image, const Image& input, const Adjustments& a,
                                const std::optional<ToneMaps>& maps)
{
    if (a.clarity == 0 && a.brightness == 0)
        return image;
    const bool hasGuide = maps && !maps->guide.isNull();
    // Without a guide the kernel never reads one; the input stands in, because a fused chain
    // read twice is computed twice.
    const Image guide = hasGuide ? maps->guide : input;
    const kernels::vellomarineTone tone(Vec4{sliderUnit(a.brightness), sliderUnit(a.clarity), hasGuide ? 1.0f : 0.0f, 0});
    if (image.node() == input.node())
        return orElse(applyColorKernel(FusedToneOfOriginal{tone}, image.extent(), std::array{image, guide}), image);
    return orElse(applyColorKernel(FusedTone{tone}, image.extent(), std::array{image, input, guide}), image);
}

Image applyLocalMaskStage(const Image& image, const Image& input, const Adjustments& a,
                          const std::optional<ToneMaps>& maps)
{
    if (std::none_of(a.masks.begin(), a.masks.end(), isMaskEffective))
        return image;
    return applyLocalMasks(image, a.masks, maps ? maps->guide : Image{}, input);
}

Image applyColour(const Image& image, const Adjustments& a)
{
    if (a.hue == 0 && a.saturation == 0 && a.vibrance == 0)
        return image;
    const auto angle = static_cast<float>(a.hue / 100 * std::numbers::pi / 2);
    return applyToImage(image, kernels::qvColour(angle, sliderUnit(a.saturation), sliderUnit(a.vibrance)));
}

/// The vignette of a recipe whose vignette is on, over an input of extent `e`.
kernels::qvVignette vignetteOf(const Rect& e, const Adjustments& a)
{
    const double theta = a.straighten * -std::numbers::pi / 180;
    core::Rect crop = core::cropRect(a, e.width, e.height);
    if (!core::cropRectFits(crop, e.width, e.height, theta))
        crop = core::fitCropRect(crop, e.width, e.height, theta);
    const pipeline::Vec2 centre{static_cast<float>(e.x + e.width / 2), static_cast<float>(e.y + e.height / 2)};
    const Vec4 cropVector{static_cast<float>(crop.x + crop.width / 2 - e.width / 2),
                          static_cast<float>(crop.y + crop.height / 2 - e.height / 2),
                          static_cast<float>(crop.width / 2), static_cast<float>(crop.height / 2)};
    const pipeline::Vec2 turn{static_cast<float>(std::cos(theta)), static_cast<float>(std::sin(theta))};
    return kernels::qvVignette(centre, cropVector, turn, sliderUnit(a.vignette));
}

Image applyVignette(const Image& image, const Rect& inputExtent, const Adjustments& a)
{
    if (a.vignette == 0)
        return image;
    return orElse(applyColorKernel(vignetteOf(inputExtent, a), inputExtent, std::array{image}), image);
}

Image applyGrain(const Image& image, const Adjustments& a, double scale)
{
    if (!(a.grain > 0))
        return image;
    const Rect e = image.extent();
    const double longSide = std::max(e.width, e.height);
    // Grain size in full-resolution pixels: 0.36 up to 1800 pixels, 1.2 at 6000, the same at
    // every render scale.
    const double size = 1.2 * std::max(longSide / std::max(scale, 0.0001) / 6000, 0.3);
    const double g = a.grainSize / 100;
    Vec3 weights{static_cast<float>(0.35 + std::max(-g, 0.0)), static_cast<float>(1.35 - std::abs(g)),
                 static_cast<float>(0.35 + std::max(g, 0.0))};
    const float length = std::sqrt(weights.x * weights.x + weights.y * weights.y + weights.z * weights.z);
    weights = Vec3{weights.x / length, weights.y / length, weights.z / length};
    const Vec4 parameters{sliderUnit(a.grain), static_cast<float>(size), static_cast<float>(scale), 0};
    return applyToImage(image, kernels::vellomarineGrain(parameters, weights));
}

/// The vignette, the grain and, when `intoP3`, the gamut stage. With no grain between them, the
/// vignette and the gamut run as one kernel, which reads and writes each span once.
Image applyVignetteGrainAndGamut(const Image& image, const Rect& inputExtent, const Adjustments& a, double scale,
                                 bool intoP3)
{
    if (intoP3 && a.vignette != 0 && !(a.grain > 0)) {
        const kernels::vignetteThenGamut kernel(vignetteOf(inputExtent, a));
        return orElse(applyColorKernel(kernel, inputExtent, std::array{image}), image);
    }
    Image finished = applyGrain(applyVignette(image, inputExtent, a), a, scale);
    if (intoP3)
        finished = applyToImage(finished, kernels::qvGamut{});
    return finished;
}

} // namespace

Image Pipeline::apply(const Image& input, const Adjustments& given, const std::optional<ToneMaps>& givenMaps,
                      bool isRaw, double scale)
{
    // Callers pass sanitised recipes; one that is not must still give no kernel a NaN or an
    // infinity, nor a mask a stroke through one. Sanitising a sanitised recipe changes nothing.
    const Adjustments a = given.sanitized();
    std::optional<ToneMaps> maps;
    if (a.needsAnalysis(isRaw))
        maps = givenMaps ? givenMaps : std::optional<ToneMaps>(bitmapToneMaps(input));

    Image image = applyHaze(input, a, maps, isRaw);
    image = applyClarityAndBrightness(image, input, a, maps);
    if (!isRaw)
        image = applyBitmapSceneTone(image, a, maps);
    image = applyLocalMaskStage(image, input, a, maps);
    image = applyColour(image, a);
    if (a.blackAndWhite != 0)
        image = applyToImage(image, kernels::qvMono{});
    const bool intoP3 = !isRaw && (!a.masks.empty() || hasAnyTableValue(a));
    return applyVignetteGrainAndGamut(image, input.extent(), a, scale, intoP3);
}

Image Pipeline::convertOutput(const Image& image, OutputSpace space, OutputPrecision precision)
{
    const bool p3 = space == OutputSpace::displayP3;
    const kernels::Mat3& rows = p3 ? kernels::detail::kP3FromSrgb : kernels::detail::kIdentity;
    const kernels::Mat3& back = p3 ? kernels::detail::kSrgbFromP3 : kernels::detail::kIdentity;
    using Gamut = kernels::qvOutputGamut;
    const int steps = precision == OutputPrecision::draft      ? Gamut::kDraftSteps
                      : precision == OutputPrecision::eightBit ? Gamut::kEightBitSteps
                                                               : Gamut::kFullSteps;
    // Colours just outside are clipped onto the box first: mapped one by one at their own
    // lightness and hue, the noise of a saturated area would mottle it.
    return applyToImage(image, kernels::edgedOutputGamut(rows, back, steps));
}

} // namespace pipeline
