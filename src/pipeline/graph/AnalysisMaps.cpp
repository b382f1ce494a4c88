/*
 * Builds the small guide maps that steer tone work, and stretches such maps back over a full-size
 * image. Guides follow one pattern: shrink the image, take a log luminance, blur it, turn it into
 * filter coefficients and blur those. Radii therefore count pixels of the shrunken image, not of
 * the photo.
 */
#include "pipeline/graph/AnalysisMaps.h"

#include "pipeline/engine/ColorKernel.h"
#include "pipeline/graph/detail/StageHelpers.h"
#include "pipeline/kernels/GuidedFilter.h"

#include <algorithm>
#include <cmath>

namespace pipeline {
namespace {

constexpr double kAnalysisLongEdge = 256;
// On a photo 4096 pixels long, shrunk 16 times to 256, this radius spans 192 photo pixels.
constexpr double kBitmapGuideRadius = 12;
constexpr float kBitmapGuideEps = 0.12f;
constexpr double kRawGuideLongEdge = 512;
constexpr double kFineRadius = 3;
constexpr float kFineEps = 0.06f;
constexpr double kCoarseRadius = 12;
constexpr float kCoarseEps = 0.35f;

template <class Kernel, class... Inputs>
Image applyOver(const Rect& extent, Kernel kernel, const Inputs&... inputs)
{
    return applyColorKernel(std::move(kernel), extent, std::array<Image, sizeof...(Inputs)>{inputs...});
}


} // namespace

using detail::orElse;

Image boxBlur(const Image& image, double radius, const Rect& rect)
{
    // Clamping comes first so that windows reaching over the border average repeated edge pixels;
    // the crop then bounds the result again.
    return image.clampedToExtent().boxBlurred(radius).cropped(rect);
}

Image placeAnalysisMap(const Image& map, const Rect& rect)
{
    const Rect e = map.extent();
    if (map.isNull() || e.isEmpty())
        return {};
    // The map's corner goes to the origin first, so scaling cannot shift it. A 256 × 128 map
    // placed on a 4096 × 2048 rect is scaled by 16 on both axes.
    const auto transform = AffineTransform::translation(-e.x, -e.y)
                               .then(AffineTransform::scale(rect.width / e.width, rect.height / e.height))
                               .then(AffineTransform::translation(rect.x, rect.y));
    return map.clampedToExtent().transformed(transform).cropped(rect);
}

ScaledImage analysisDownscale(const Image& image)
{
    const Rect e = image.extent();
    const double scale = kAnalysisLongEdge / std::max(e.width, e.height);
    const Image scaled = image.lanczosScaled(scale, 1.0);
    return {scaled.cropped(scaled.extent()), scale};
}

Image bitmapGuide(const Image& image)
{
    const Rect e = image.extent();
    const Image y = orElse(applyOver(e, kernels::qvLogLuma{}, image), image);
    const Image m = boxBlur(y, kBitmapGuideRadius, e);
    const Image ab = orElse(applyOver(e, kernels::qvGuideAB(kBitmapGuideEps), m), m);
    return boxBlur(ab, kBitmapGuideRadius, e);
}

ToneMaps bitmapToneMaps(const Image& image)
{
    const ScaledImage small = analysisDownscale(image);
    const Image guide = bitmapGuide(small.image);
    // The guide's slope and offset are in stops, so scaling it up changes no value.
    const Image placed = guide.clampedToExtent()
                             .transformed(AffineTransform::scale(1 / small.scale, 1 / small.scale))
                             .cropped(image.extent());
    return ToneMaps{placed, {}, {1, 1, 1}, {}, std::nullopt};
}

Image downscaleToLongEdge(const Image& image, double longEdge)
{
    const Rect e = image.extent();
    if (image.isNull() || e.isEmpty())
        return {};
    // The cap at 1 keeps small images at their own size.
    const double s = std::min(longEdge / std::max(e.width, e.height), 1.0);
    const double width = std::max(std::round(e.width * s), 1.0);
    const double height = std::max(std::round(e.height * s), 1.0);
    // Rounding gives each axis its own scale: 6000 × 4000 at long edge 512 becomes 512 × 341, so
    // the vertical scale is 341 / 4000 and the aspect, about 1.001, corrects the horizontal one to
    // 512 / 6000.
    const double scaleY = height / e.height;
    const double aspect = (width / e.width) / scaleY;
    return image.translated(-e.x, -e.y).clampedToExtent().lanczosScaled(scaleY, aspect).cropped({0, 0, width, height});
}

Image computeRawGuide(const Image& image)
{
    const Image s = downscaleToLongEdge(image, kRawGuideLongEdge);
    const Rect e = s.extent();
    const Image y = applyOver(e, kernels::rawLogNorm{}, s);
    const Image ab1 = applyOver(e, kernels::rawGuide(kFineEps), boxBlur(y, kFineRadius, e));
    // The blurred coefficients are applied to the unblurred luminance, which is what lets a guided
    // filter keep edges.
    const Image fine = applyOver(e, kernels::rawApplyAB{}, y, boxBlur(ab1, kFineRadius, e));
    // The coarse pass starts from the fine result, not from the luminance, so texture already
    // smoothed away does not enter it again.
    const Image ab2 = applyOver(e, kernels::rawGuide(kCoarseEps), boxBlur(fine, kCoarseRadius, e));
    return applyOver(e, kernels::rawMidDetail{}, boxBlur(ab2, kCoarseRadius, e), fine);
}

} // namespace pipeline
