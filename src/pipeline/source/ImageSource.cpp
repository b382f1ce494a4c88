#include "pipeline/source/ImageSource.h"

#include "core/CropGeometry.h"
#include "pipeline/engine/ColorFilters.h"
#include "pipeline/analysis/PhotoAnalysis.h"
#include "pipeline/engine/ColorKernel.h"
#include "pipeline/engine/CommandBuffer.h"
#include "pipeline/engine/CommandQueue.h"
#include "pipeline/engine/CropGeometry.h"
#include "pipeline/engine/FlatEdges.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/engine/Texture.h"
#include "pipeline/graph/Pipeline.h"
#include "pipeline/graph/SceneToneStages.h"
#include "pipeline/io/ImageDecoder.h"
#include "pipeline/io/ImageProbe.h"
#include "pipeline/kernels/RawColour.h"
#include "pipeline/raw/RawScale.h"
#include "pipeline/source/RawToneFilter.h"
#include "pipeline/source/WhiteBalanceFilter.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace pipeline {
namespace {

using core::Adjustments;

bool hasToneControl(const Adjustments& e)
{
    return e.shadows != 0 || e.highlights != 0 || e.dehaze != 0 || e.white != 0 || e.black != 0;
}

bool hasAnyToneControl(const Adjustments& e)
{
    return hasToneControl(e) || e.contrast != 0;
}

/// The RAW tone filter for a development, or none when it would change nothing.
std::optional<RawToneFilter> makeRawToneFilter(const Adjustments& edit, const Image& linear,
                                               const std::optional<RawToneAnalysis::Maps>& maps, float gain)
{
    if (!hasAnyToneControl(edit) && linear.isNull())
        return std::nullopt;
    const Image guide = maps ? maps->guide : Image{};
    const float guideShift = maps ? maps->guideShift : 0.0f;
    const Image haze = maps ? maps->haze : Image{};
    const auto airlight = maps ? maps->airlight : std::array<float, 3>{1, 1, 1};
    const auto endpoints = sceneEndpoints(maps ? maps->endpoints : std::nullopt, static_cast<float>(edit.exposure),
                                          edit.shadows, edit.highlights);
    return RawToneFilter(edit, guide, guideShift, haze, airlight, linear, linear.isNull() ? 1.0f : gain, endpoints);
}

/// Whether a development of `edit` from the cached linear image `linear` (over `texture`) at
/// `gain` reads the texture as it is, the gain folded into the base rendering: nothing but the
/// exposure gain lies between that image and the base.
bool readsLinearAsItIs(const Adjustments& edit, const Image& linear, const Texture* texture, float gain)
{
    const IntRect e = linear.isNull() ? IntRect{} : linear.extent().integral();
    return texture && !hasAnyToneControl(edit) && e.x == 0 && e.y == 0 && e.width == texture->width()
           && e.height == texture->height() && std::isfinite(gain) && gain > 0;
}

RawDecoder::LinearSpaceFilter asLinearSpaceFilter(std::optional<RawToneFilter> filter)
{
    if (!filter)
        return {};
    return [filter = std::move(*filter)](const Image& linear) { return filter.apply(linear); };
}

/// `image` (origin (0, 0)) rendered into a texture of its own; the lazy image itself when
/// the render is refused or memory runs out, so that a large bitmap still opens.
Image renderedOnce(const Image& image)
{
    static const auto context = RenderContext::make({.name = "bitmap scale"});
    const IntRect r = image.extent().integral();
    if (r.isEmpty() || r.x != 0 || r.y != 0 || r.width > kMaxTextureSide || r.height > kMaxTextureSide)
        return image;
    try {
        auto texture = Texture::makeUninitialized(r.width, r.height);
        context->render(image, r, *texture, 0, 0);
        return Image::fromTexture(std::move(texture)).cropped(image.extent());
    } catch (const std::bad_alloc&) {
        return image;
    } catch (const RenderTaskError&) {
        return image;
    }
}

/// A bitmap decoded upright and scaled to `scale` of its full size, origin (0, 0); `scale` is
/// then the scale used (it comes from `scaleForSize` when that is set and the size is known).
std::expected<Image, io::ImageFileError> decodeScaledBitmap(const std::filesystem::path& url, double& scale,
                         const std::function<double(double, double, NativeReductions)>& scaleForSize,
                         double& fullWidth,
                         double& fullHeight)
{
    io::DecodeOptions options;
    if (scale < 1 || scaleForSize) {
        const auto header = io::probeImageFile(url);
        const auto probe = header ? std::optional(io::sourcePixelSize(*header)) : std::nullopt;
        const auto steps = header && header->format == io::ImageFormat::Jpeg ? NativeReductions::eighths
                                                                               : NativeReductions::halvings;
        if (probe && scaleForSize)
            scale = std::min(scaleForSize(probe->width, probe->height, steps), 1.0);
        else if (scaleForSize)
            scale = 1; // unknown size: full resolution is always enough
        if (probe && scale < 1)
            options.minimumLongEdge = static_cast<int>(std::ceil(std::max(probe->width, probe->height) * scale));
    }
    const auto decoded = io::decodeImageFile(url, options);
    if (!decoded)
        return std::unexpected(decoded.error());
    fullWidth = decoded->fullWidth;
    fullHeight = decoded->fullHeight;
    Image image = Image::fromTexture(decoded->texture);
    const Rect e = image.extent();
    const double targetWidth = fullWidth * scale;
    const double targetHeight = fullHeight * scale;
    if (scale != 1 && (targetWidth != e.width || targetHeight != e.height)) {
        // One Lanczos pass from whatever the decoder's reduction gave to the exact size, done
        // here once: every development reads the bitmap, and an editor's drag develops it at
        // each step.
        const double scaleY = targetHeight / e.height;
        image = lanczosScaledFlat(image, scaleY, (targetWidth / e.width) / scaleY);
        const Rect scaled = image.extent();
        image = renderedOnce(image.translated(-scaled.x, -scaled.y));
    }
    const Rect scaled = image.extent();
    return image.translated(-scaled.x, -scaled.y);
}

} // namespace

Image applyRawColour(const Image& image, const Image& reference)
{
    return applyColorKernel(kernels::rawColour{}, image.extent(), std::array{image, reference});
}

ImageSource::~ImageSource() = default;

std::unique_ptr<ImageSource> ImageSource::open(const std::filesystem::path& url, const OpenOptions& options)
{
    auto source = openExplained(url, options);
    return source ? std::move(*source) : nullptr;
}

std::expected<std::unique_ptr<ImageSource>, std::string> ImageSource::openExplained(const std::filesystem::path& url,
                                                                                    const OpenOptions& options)
{
    std::unique_ptr<ImageSource> source(new ImageSource);
    source->m_url = url;
    const auto opened = options.isRaw ? source->openRaw(options) : source->openBitmap(options);
    if (!opened) {
        std::error_code error;
        const auto status = std::filesystem::status(url, error);
        // A folder that may not be entered hides whether the file is there: say so, not "no such file".
        if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory)
            return std::unexpected(error.message());
        if (!std::filesystem::exists(status))
            return std::unexpected("no such file");
        if (std::filesystem::is_directory(status))
            return std::unexpected("a folder, not a file");
        return std::unexpected(opened.error());
    }
    return source;
}

std::expected<void, std::string> ImageSource::openRaw(const OpenOptions& options)
{
    auto decoder = RawDecoder::open(m_url);
    if (!decoder)
        return std::unexpected(decoder.error().cause());
    m_raw = std::move(*decoder);
    // The decoder knows the upright size from the file itself; no second parse is needed.
    const PixelSize fileSize = m_raw->nativeSize();
    const double s = clampedRawScale(options.scaleForSize ? options.scaleForSize(fileSize.width, fileSize.height,
                                                                                NativeReductions::halvings)
                                                          : options.scale);
    // A chosen scale is also the target, so that the decoder reduces natively as far as it allows.
    const double targetLongEdge = options.scaleForSize ? s * std::max(fileSize.width, fileSize.height)
                                                       : options.targetLongEdge;
    m_raw->setScaleFactor(rawScaleFactorFor(s, targetLongEdge, fileSize));
    m_raw->setDraftMode(options.draftMode);
    // The decoder's output size follows from the mosaic and the reduction alone: developing here
    // just to measure it would cost a whole development that the first stage redoes anyway.
    const PixelSize outputSize = m_raw->outputSize();
    const Rect outputExtent{0, 0, static_cast<double>(outputSize.width), static_cast<double>(outputSize.height)};
    if (s == 1) {
        m_extent = outputExtent;
    } else {
        const PixelSize size = rawExtentSizeFor(s, fileSize);
        const double width = options.outputSize ? (*options.outputSize)[0] : size.width;
        const double height = options.outputSize ? (*options.outputSize)[1] : size.height;
        m_rawOutputScale = {width / outputExtent.width, height / outputExtent.height};
        m_extent = Rect{0, 0, width, height};
    }
    m_pixelScale = s;
    m_asShot = readAsShot(*m_raw);
    return {};
}

std::expected<void, std::string> ImageSource::openBitmap(const OpenOptions& options)
{
    double fullWidth = 0;
    double fullHeight = 0;
    double scale = std::min(options.scale, 1.0);
    auto bitmap = decodeScaledBitmap(m_url, scale, options.scaleForSize, fullWidth, fullHeight);
    if (!bitmap)
        return std::unexpected(bitmap.error().cause());
    if (bitmap->isNull())
        return std::unexpected("no pixels decoded");
    m_bitmap = std::move(*bitmap);
    m_extent = m_bitmap.extent();
    m_pixelScale = scale;
    return {};
}

Image ImageSource::stage(const Adjustments& edit, bool scaleToOutput, bool preview, bool captureLinear)
{
    return stage(edit, scaleToOutput, nullptr, preview, captureLinear);
}

Image ImageSource::stage(const Adjustments& edit, bool scaleToOutput, RawLinearCache* linearCache, bool preview,
                         bool captureLinear)
{
    m_lastStageIsSettledFit = false;
    m_lastStageFilledTarget = false;
    const Adjustments clean = edit.sanitized();
    Image image = isRaw() ? stageRaw(clean, scaleToOutput, linearCache, preview, captureLinear) : stageBitmap(clean);
    m_stageTarget.reset();
    return image;
}

Image ImageSource::stageBitmap(const Adjustments& edit) const
{
    Image image = m_bitmap;
    if (image.isNull())
        return {};
    if (edit.exposure != 0)
        image = exposureAdjusted(image, static_cast<float>(edit.exposure));
    if (edit.temperature != 0 || edit.tint != 0) {
        const float neutral = neutralTemperatureFor(m_asShot.temperature, edit.temperature);
        image = whiteBalanced(image, neutral, edit.tint);
    }
    return image;
}

std::optional<RawToneAnalysis::Maps> ImageSource::rawToneMaps(const Adjustments& edit, bool preview)
{
    if (!isRaw() || !hasToneControl(edit))
        return std::nullopt;
    if (!m_rawToneAnalysis)
        m_rawToneAnalysis = RawToneAnalysis::shared(m_url);
    RawToneAnalysis::Request request;
    request.needHaze = edit.dehaze != 0;
    request.needEndpoints = edit.white != 0 || edit.black != 0;
    request.acceptOtherWhiteBalance = preview;
    request.exposure = m_raw->exposure();
    request.temperature = m_raw->neutralTemperature();
    request.tint = m_raw->neutralTint();
    return m_rawToneAnalysis->produce(request);
}

Image ImageSource::developRaw(const Adjustments& edit, const Image& linear,
                              const std::shared_ptr<const Texture>& linearTexture,
                              const std::optional<RawToneAnalysis::Maps>& maps, float gain,
                              std::shared_ptr<Texture> target)
{
    // With a cached linear image the decoder skips its own linear development; in a drag of
    // exposure or of another post-RAW value it reads the image's texture as it is.
    if (readsLinearAsItIs(edit, linear, linearTexture.get(), gain)) {
        m_raw->setSuppliedLinear(linearTexture, gain);
    } else {
        const auto source = linear.isNull() ? RawDecoder::LinearSource::decoder : RawDecoder::LinearSource::filter;
        m_raw->setLinearSpaceFilter(asLinearSpaceFilter(makeRawToneFilter(edit, linear, maps, gain)), source);
    }
    ++m_rawDevelopments;
    const bool hasTarget = target != nullptr;
    const Texture* const wanted = target.get();
    if (hasTarget)
        m_raw->setOutputTarget(std::move(target));
    const auto output = m_raw->outputTexture();
    if (!output)
        return {};
    m_lastStageFilledTarget = hasTarget && output->get() == wanted;
    return Image::fromTexture(*output);
}

std::optional<RawLinearCache::LinearImage> ImageSource::cachedLinear(const Adjustments& edit, const RawKey& key,
                                                                     RawLinearCache* linearCache, bool reduced,
                                                                     bool preview, bool captureLinear)
{
    if (linearCache == nullptr || !(hasAnyToneControl(edit) || preview || captureLinear))
        return std::nullopt;
    if (reduced)
        return linearCache->reducedImage(*m_raw, key, [this](const Image& full) { return fitLinearImage(full); },
                                         m_extent);
    return linearCache->linearImage(*m_raw, key, !preview);
}

Image ImageSource::stageRaw(const Adjustments& edit, bool scaleToOutput, RawLinearCache* linearCache, bool preview,
                            bool captureLinear)
{
    const RawKey key = applyRawControls(*m_raw, m_asShot, edit);
    const bool scaled = m_rawOutputScale != std::array<double, 2>{1, 1};
    const bool reduced = (preview || captureLinear) && scaled;
    const auto linear = cachedLinear(edit, key, linearCache, reduced, preview, captureLinear);
    const Image linearImage = linear ? linear->image : Image{};
    const std::shared_ptr<const Texture> linearTexture = linear ? linear->texture : nullptr;
    const float gain = linear ? linear->gain : 1.0f;
    const bool hasLinear = linear.has_value();
    const auto maps = rawToneMaps(edit, preview);
    if (hasToneControl(edit) && !maps)
        return {};
    const bool mapsMatch = !hasToneControl(edit) || maps->matchesWhiteBalance;
    const std::array<float, 10> stageKey{m_raw->exposure(), key[0], key[1], key[2],
                                         static_cast<float>(edit.contrast), static_cast<float>(edit.white),
                                         static_cast<float>(edit.black), static_cast<float>(edit.dehaze),
                                         reduced ? 1.0f : 0.0f, mapsMatch ? 1.0f : 0.0f};

    // Lifted shadows keep the colour of a development without them; it is made once per key.
    if (edit.shadows > 0 && !(m_referenceKey == stageKey && m_referenceUsesLinearCache == hasLinear)) {
        Adjustments reference = edit;
        reference.highlights = 0;
        reference.shadows = 0;
        const Image referenceImage = developRaw(reference, linearImage, linearTexture, maps, gain);
        if (referenceImage.isNull())
            return {};
        m_referenceImage = referenceImage;
        m_referenceKey = stageKey;
        m_referenceUsesLinearCache = hasLinear;
    }
    if (edit.shadows == 0 && edit.highlights == 0) {
        // This development becomes the reference: letting the old one go first frees its
        // texture for the decoder to write into, instead of faulting in a fresh one per stage.
        m_referenceImage = Image{};
        m_referenceKey.reset();
    }
    // The decoder's output is the result as it stands unless lifted shadows take their colour
    // from the reference or the output is resampled to the extent below.
    const bool resampled = scaleToOutput && scaled && !(reduced && hasLinear);
    std::shared_ptr<Texture> target = edit.shadows == 0 && !resampled ? std::move(m_stageTarget) : nullptr;
    Image image = developRaw(edit, linearImage, linearTexture, maps, gain, std::move(target));
    if (image.isNull())
        return {};
    // A development in the caller's texture is no reference: the caller writes its next base
    // there, under a later development that would read it.
    if (edit.shadows == 0 && edit.highlights == 0 && !m_lastStageFilledTarget) {
        m_referenceImage = image;
        m_referenceKey = stageKey;
        m_referenceUsesLinearCache = hasLinear;
    }
    if (edit.shadows > 0) {
        if (m_referenceImage.isNull())
            return {};
        image = applyRawColour(image, m_referenceImage);
    }
    m_lastStageIsSettledFit = reduced && hasLinear && mapsMatch;
    if (resampled) {
        const double scaleY = m_rawOutputScale[1];
        image = image.clampedToExtent().lanczosScaled(scaleY, m_rawOutputScale[0] / scaleY).cropped(m_extent);
    }
    return image;
}

Image ImageSource::fitLinearImage(const Image& image) const
{
    double width = m_extent.width;
    double height = m_extent.height;
    // The linear image is in the decoder's stored frame; turned orientations swap its sides.
    if (isRaw() && m_raw->orientation() >= 5)
        std::swap(width, height);
    const Rect e = image.extent();
    const double scaleY = height / e.height;
    return image.translated(-e.x, -e.y)
        .clampedToExtent()
        .lanczosScaled(scaleY, (width / e.width) / scaleY)
        .cropped(Rect{0, 0, width, height});
}

bool ImageSource::linearCacheMatches(const Adjustments& edit, const RawLinearCache& cache) const
{
    if (!isRaw())
        return false;
    const RawKey predicted = predictRawKey(m_asShot, edit.sanitized());
    const bool reducedServes = cache.reduced() && cache.reduced()->reduction == m_raw->reduction();
    return cache.key() == predicted && (!cache.snapshot().isNull() || reducedServes);
}

bool ImageSource::prepareExposureChanges(const Adjustments& edit, RawLinearCache& linearCache)
{
    const Adjustments clean = edit.sanitized();
    if (!isRaw() || hasAnyToneControl(clean) || !linearCacheMatches(clean, linearCache))
        return false;
    // The linear image a preview stage of the edit takes, as `stageRaw` finds it.
    const RawKey key = applyRawControls(*m_raw, m_asShot, clean);
    const bool reduced = m_rawOutputScale != std::array<double, 2>{1, 1};
    const auto linear = cachedLinear(clean, key, &linearCache, reduced, true, false);
    if (!linear || !readsLinearAsItIs(clean, linear->image, linear->texture.get(), linear->gain))
        return false;
    m_raw->setSuppliedLinear(linear->texture, linear->gain);
    return m_raw->keepCleanedPlanes();
}

bool ImageSource::prepareReducedLinear(RawLinearCache& cache, const Adjustments& edit)
{
    if (!isRaw() || cache.snapshot().isNull())
        return false;
    const Adjustments clean = edit.sanitized();
    const RawKey key = applyRawControls(*m_raw, m_asShot, clean);
    if (cache.key() != key)
        return false;
    const auto reduced = cache.reducedImage(*m_raw, key, [this](const Image& full) { return fitLinearImage(full); },
                                            m_extent);
    return reduced.has_value();
}

Image ImageSource::stageCaptured(const Adjustments& edit)
{
    if (!isRaw())
        return stage(edit);
    const auto queue = CommandQueue::make("vellomarine.capture");
    // Lets the tone analysis make its maps for the edit's own white balance first.
    prepareExactToneAnalysis(edit);
    Image image;
    {
        RawLinearCache cache(queue, false, false);
        image = stage(edit, true, &cache, false, true);
    }
    // Every render the capture put on the queue has run once this empty buffer has.
    if (const auto fence = queue->commandBuffer()) {
        fence->commit();
        fence->waitUntilCompleted();
    }
    return image;
}

void ImageSource::prepareExactToneAnalysis(const Adjustments& edit)
{
    if (!isRaw())
        return;
    const Adjustments clean = edit.sanitized();
    applyRawControls(*m_raw, m_asShot, clean);
    rawToneMaps(clean, false);
}

void ImageSource::releaseReference()
{
    if (m_raw)
        m_raw->setLinearSpaceFilter({});
    m_referenceImage = Image{};
    m_referenceKey.reset();
    m_referenceUsesLinearCache = false;
}

Image ImageSource::finishEdit(const Image& developed, const Adjustments& edit)
{
    if (developed.isNull())
        return {};
    const Adjustments clean = edit.sanitized();
    std::optional<ToneMaps> maps;
    if (clean.needsAnalysis(isRaw())) {
        auto analysed = analysis().canonicalAnalysis(edit, *RenderEngine::shared().exportContext(), developed.extent());
        if (!analysed || !*analysed)
            return {}; // an edit that needs maps is never rendered without them
        maps = std::move(**analysed);
    }
    const Image filtered = Pipeline::apply(developed, clean, maps, isRaw(), m_pixelScale);
    const Rect e = filtered.extent();
    const double angle = -clean.straighten * std::numbers::pi / 180;
    core::Rect rect = core::cropRect(clean, e.width, e.height);
    if (!core::cropRectFits(rect, e.width, e.height, angle))
        rect = core::fitCropRect(rect, e.width, e.height, angle);
    return applyCropGeometry(filtered, CropGeometry{e.width, e.height, angle, rect, false});
}

Image ImageSource::renderEdited(const Adjustments& edit)
{
    return finishEdit(stageCaptured(edit), edit);
}

Image ImageSource::renderForExport(const Adjustments& edit)
{
    return finishEdit(stage(edit), edit);
}

PhotoAnalysis& ImageSource::analysis()
{
    if (!m_analysis)
        m_analysis = std::make_unique<PhotoAnalysis>(m_url, isRaw());
    return *m_analysis;
}

std::optional<std::array<double, 2>> ImageSource::pickWhiteBalance(Vec2 point)
{
    if (!isRaw())
        return std::nullopt;
    if (!m_raw->setNeutralLocation(Vec2{static_cast<float>(point.x / m_rawOutputScale[0]),
                                        static_cast<float>(point.y / m_rawOutputScale[1])}))
        return std::nullopt;
    const double temperatureShift = 1'000'000.0 / m_asShot.temperature - 1'000'000.0 / m_raw->neutralTemperature();
    const double tintOffset = m_raw->neutralTint() - m_asShot.tint;
    return std::array{temperatureShift, tintOffset};
}

} // namespace pipeline
