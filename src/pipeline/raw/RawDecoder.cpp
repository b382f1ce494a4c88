/*
 * Develops a RAW mosaic into an upright output texture and caches it until a setting that affects
 * it changes. Setters drop the cached output through invalidate(), and the next outputTexture()
 * renders again. Its linear image comes from one of three places: a supplied texture, a filter
 * that makes its own image, or a development of the mosaic that may pass through the filter. The
 * base rendering then applies sharpness, baseline gain and orientation. Textures no longer needed
 * are kept as spares and overwritten only when nobody else holds them.
 */
#include "pipeline/raw/RawDecoder.h"

#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/Texture.h"
#include "pipeline/raw/BaseRendering.h"
#include "pipeline/raw/HighlightReconstruction.h"
#include "pipeline/raw/LinearDevelopment.h"
#include "pipeline/raw/RawControls.h"
#include "pipeline/raw/SharedMosaics.h"
#include "pipeline/io/Orientation.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pipeline {

namespace {

// The largest reduction a scale factor can ask for; beyond it the image is a few pixels anyway.
constexpr int kMaxReduction = 4096;
// Half the side of the square measured by a neutral pick, in output pixels.
constexpr int kNeutralPickRadius = 4;
// Normalised levels outside which a pick cannot measure a colour.
constexpr double kPickFloor = 1e-4;
constexpr double kPickCeiling = 0.98;
// The largest supplied texture whose cleaned planes are kept: a display-sized draft (a 4K
// screen's worth, 133 MB of planes), not a full-size development.
constexpr std::size_t kMaxCleanedPixels = 3840 * 2160;

// Floors a neutral component before it is divided by, so a zero or negative one gives a multiplier
// of at most 10 000 rather than an infinite or negative one.
double positive(double value)
{
    return std::max(value, 1e-4);
}

/// `spare` when nobody else holds it and it has the size; otherwise a new texture.
std::shared_ptr<Texture> reusedOrNew(std::shared_ptr<Texture>& spare, PixelSize size)
{
    // Moving empties the spare slot, so a use count of 1 means this local handle is the sole
    // owner. With another holder, the development would overwrite pixels that holder still reads.
    std::shared_ptr<Texture> texture = std::move(spare);
    if (texture && texture.use_count() == 1 && texture->width() == size.width && texture->height() == size.height)
        return texture;
    return Texture::makeUninitialized(size.width, size.height); // developments write every pixel
}

RawError developmentError(const std::string& what)
{
    return RawError{RawError::Kind::corrupt, "RAW development failed: " + what};
}

} // namespace

std::expected<std::unique_ptr<RawDecoder>, RawError> RawDecoder::open(const std::filesystem::path& file)
{
    auto mosaic = openSharedMosaic(file);
    if (!mosaic)
        return std::unexpected(mosaic.error());
    return std::make_unique<RawDecoder>(std::move(*mosaic));
}

// Starts at the light that the mosaic's as-shot neutral corresponds to. Until a setter replaces
// them, the neutral temperature and tint are therefore the as-shot values.
RawDecoder::RawDecoder(std::shared_ptr<const RawMosaic> mosaic)
    : m_mosaic(std::move(mosaic))
{
    const TemperatureTint asShot = m_mosaic->colour().lightOfNeutral(m_mosaic->asShotNeutral());
    m_neutralTemperature = static_cast<float>(asShot.kelvin);
    m_neutralTint = static_cast<float>(asShot.tint);
}

RawDecoder::~RawDecoder() = default;

void RawDecoder::setScaleFactor(float factor)
{
    // NaN would pass through the clamp below, so it is refused here and the previous factor stays.
    if (!std::isfinite(factor))
        return;
    factor = std::clamp(factor, 1.0f / kMaxReduction, 1.0f);
    if (factor == m_scaleFactor)
        return;
    // Only the power-of-two reduction matters to the rendering. Going from 0.9 to 0.6 leaves it at
    // 1, so the cached output survives; going on to 0.5 makes it 2 and drops the output.
    const int before = reduction();
    m_scaleFactor = factor;
    if (reduction() != before)
        invalidate();
}

int RawDecoder::reduction() const
{
    int k = 1;
    while (k < kMaxReduction && m_scaleFactor * static_cast<float>(2 * k) <= 1.0f)
        k *= 2;
    return k;
}

void RawDecoder::setDraftMode(bool draft)
{
    if (draft == m_draftMode)
        return;
    m_draftMode = draft;
    invalidate();
}

void RawDecoder::setExposure(float ev)
{
    // A value that is not finite keeps the previous exposure, and an equal one keeps the cached
    // output. The other setters follow the same pattern.
    if (!std::isfinite(ev) || ev == m_exposure)
        return;
    m_exposure = ev;
    invalidate();
}

void RawDecoder::setNeutralTemperature(float kelvin)
{
    if (!std::isfinite(kelvin) || kelvin <= 0 || kelvin == m_neutralTemperature)
        return;
    m_neutralTemperature = kelvin;
    invalidate();
}

void RawDecoder::setNeutralTint(float tint)
{
    if (!std::isfinite(tint) || tint == m_neutralTint)
        return;
    m_neutralTint = tint;
    invalidate();
}

void RawDecoder::setSharpnessAmount(float amount)
{
    if (!std::isfinite(amount) || amount == m_sharpnessAmount)
        return;
    m_sharpnessAmount = std::max(amount, 0.0f);
    invalidate();
}

// Sets the neutral temperature and tint so that the area around an output point becomes neutral.
// It measures the mosaic itself, so the current white balance, exposure and filter have no
// influence. Returns false and changes nothing when the point lies outside the output or a channel
// is too dark, too bright or absent.
bool RawDecoder::setNeutralLocation(Vec2 point)
{
    const PixelSize size = outputSize();
    // Written as a negated conjunction so that NaN coordinates fail as well.
    if (!(point.x >= 0 && point.y >= 0 && point.x < size.width && point.y < size.height))
        return false;
    // Output point → upright pixel counted from the top → stored pixel → photosites.
    const int k = reduction();
    const RawMosaic& mosaic = *m_mosaic;
    const io::UprightMapping placement{io::sanitizedOrientation(orientation()), reducedSide(mosaic.width(), k), reducedSide(mosaic.height(), k)};
    int sx = 0;
    int sy = 0;
    // The output point counts y from the bottom, hence the flip: in an image 100 high, y = 0
    // becomes row 99.
    placement.storedPosition(static_cast<int>(point.x), size.height - 1 - static_cast<int>(point.y), sx, sy);
    // The radius grows with the reduction so that the square covers the same output area. At k = 2
    // it is 8 photosites, and the half-open loops visit 16 × 16 of them, fewer at the mosaic's
    // edges.
    const int radius = kNeutralPickRadius * k;
    const int cx = sx * k + k / 2;
    const int cy = sy * k + k / 2;
    double sum[3] = {};
    int count[3] = {};
    const double range = mosaic.whiteLevel();
    for (int y = std::max(cy - radius, 0); y < std::min(cy + radius, mosaic.height()); ++y) {
        for (int x = std::max(cx - radius, 0); x < std::min(cx + radius, mosaic.width()); ++x) {
            const int colour = mosaic.colourAt(x, y);
            // Each photosite is normalised with its own black level: black becomes 0 and the white
            // level 1.
            sum[colour] += (mosaic.row(y)[x] - mosaic.blackAt(x, y)) / (range - mosaic.blackAt(x, y));
            ++count[colour];
        }
    }
    double mean[3];
    for (int c = 0; c < 3; ++c) {
        // A colour without photosites gets 0, which the floor below rejects. That also keeps the
        // division by the green mean away from zero.
        mean[c] = count[c] ? sum[c] / count[c] : 0.0;
        if (mean[c] < kPickFloor || mean[c] > kPickCeiling)
            return false;
    }
    const TemperatureTint light = mosaic.colour().lightOfNeutral({mean[0] / mean[1], 1.0, mean[2] / mean[1]});
    setNeutralTemperature(static_cast<float>(light.kelvin));
    setNeutralTint(static_cast<float>(light.tint));
    return true;
}

PixelSize RawDecoder::nativeSize() const
{
    const int w = m_mosaic->width();
    const int h = m_mosaic->height();
    return io::orientationSwapsAxes(io::sanitizedOrientation(orientation())) ? PixelSize{h, w} : PixelSize{w, h};
}

// The sides are reduced in stored order and swapped afterwards, the same order setNeutralLocation
// uses for its mapping.
PixelSize RawDecoder::outputSize() const
{
    const int w = reducedSide(m_mosaic->width(), reduction());
    const int h = reducedSide(m_mosaic->height(), reduction());
    return io::orientationSwapsAxes(io::sanitizedOrientation(orientation())) ? PixelSize{h, w} : PixelSize{w, h};
}

void RawDecoder::setLinearSpaceFilter(LinearSpaceFilter filter, LinearSource source)
{
    m_linearSpaceFilter = std::move(filter);
    // Without a filter the source falls back to the decoder, so LinearSource::filter implies that
    // a filter is set. renderSuppliedLinear relies on this and calls it untested.
    m_linearSource = m_linearSpaceFilter ? source : LinearSource::decoder;
    m_suppliedLinear.reset();
    forgetCleaned();
    m_cleaned.clear();
    invalidate();
}

// Renders from the given texture instead of the mosaic and replaces any linear-space filter. A
// null or empty texture, or a gain that is not finite and positive, ends the supply and returns to
// developing the mosaic.
void RawDecoder::setSuppliedLinear(std::shared_ptr<const Texture> linear, float gain)
{
    m_linearSpaceFilter = {};
    m_linearSource = LinearSource::decoder;
    const bool usable = linear && linear->width() > 0 && linear->height() > 0 && std::isfinite(gain) && gain > 0;
    // Cleaned planes do not depend on the gain, so a new gain on the same texture keeps them. The
    // texture is recognised by its pointer alone, so its pixels must not change while it is
    // supplied.
    if (!usable || linear != m_suppliedLinear)
        forgetCleaned();
    m_suppliedLinear = usable ? std::move(linear) : nullptr;
    m_suppliedGain = usable ? gain : 1.0f;
    invalidate();
}

// The target serves the next outputTexture() call only. It is used if its size matches the output
// exactly and released otherwise.
void RawDecoder::setOutputTarget(std::shared_ptr<Texture> target)
{
    m_outputTarget = std::move(target);
}

// Drops the cached output. A texture of the decoder's own becomes the spare for the next render,
// where reusedOrNew still checks that no caller holds it.
void RawDecoder::invalidate()
{
    // A caller's target goes back to the caller: its next content is no longer the decoder's.
    if (m_output && !m_outputIsTarget)
        m_spareOutput = std::move(m_output);
    m_output.reset();
    m_outputIsTarget = false;
}

// Develops the mosaic with the current settings. The multipliers come first, because highlight
// reconstruction depends on them and the development reads the reconstructed mosaic.
std::shared_ptr<Texture> RawDecoder::developLinearImage()
{
    const CameraRgb neutral = m_mosaic->colour().neutralOfLight({m_neutralTemperature, m_neutralTint});
    // The multipliers bring the chosen neutral to equal channels with green fixed at 1: a neutral
    // of (0.5, 1, 0.8) gives (2, 1, 1.25).
    const CameraRgb multipliers{1.0 / positive(neutral.r), 1.0, 1.0 / positive(neutral.b)};
    const RawMosaic& mosaic = reconstructedMosaic(multipliers);
    auto settings = LinearDevelopSettings::make(mosaic, reduction(), m_draftMode, multipliers,
                                                rawExposureGain(m_exposure));
    // Capture sharpening fades out below the default sharpness, so that the least sharpness
    // is none at all; above it the base rendering's sharpening adds the rest.
    settings.captureShare = std::clamp(renderedSharpness() / kDefaultSharpnessAmount, 0.0f, 1.0f);
    auto linear = reusedOrNew(m_spareLinear, linearSizeOf(mosaic, settings));
    developLinear(mosaic, settings, *linear);
    ++m_mosaicDevelopments;
    return linear;
}

// Caches the reconstruction for one set of multipliers, compared exactly. Changes of exposure,
// sharpness, scale or draft mode reuse it; a new temperature or tint usually rebuilds it. The
// returned reference lasts until the next rebuild.
const RawMosaic& RawDecoder::reconstructedMosaic(CameraRgb multipliers)
{
    const bool same = m_reconstructed && m_reconstructedFor.r == multipliers.r && m_reconstructedFor.g == multipliers.g
                      && m_reconstructedFor.b == multipliers.b;
    if (!same) {
        // The map depends on the mosaic alone and is made once. It needs its own flag because an
        // empty result is valid and means there is nothing to reconstruct.
        if (!m_highlightsMapped) {
            m_highlights = mapHighlights(*m_mosaic);
            m_highlightsMapped = true;
        }
        m_reconstructed.reset(); // its rows are freed before new ones are made
        // Without highlights the original mosaic is shared, not copied. If the reconstruction
        // throws, m_reconstructed stays null and the next call tries again.
        m_reconstructed = m_highlights ? reconstructHighlights(m_mosaic, *m_highlights, multipliers) : m_mosaic;
        m_reconstructedFor = multipliers;
    }
    return *m_reconstructed;
}

// Develops the mosaic afresh on each call, without the filter or the base rendering. The result
// also stays here as the spare, so the caller must hold on to it to keep its pixels from being
// overwritten by a later development.
std::expected<std::shared_ptr<const Texture>, RawError> RawDecoder::linearTexture()
{
    // A new capture lands in the texture an earlier one left here when nobody else holds it,
    // this decoder's own supply included.
    if (m_suppliedLinear && m_suppliedLinear == m_spareLinear) {
        // Cleaned planes are matched by texture address, and the new development may land at this
        // same address with other pixels. They have to be forgotten along with the supply.
        m_suppliedLinear.reset();
        forgetCleaned();
        invalidate();
    }
    try {
        m_spareLinear = developLinearImage();
        return m_spareLinear;
    } catch (const std::bad_alloc&) {
        return std::unexpected(RawError{RawError::Kind::tooLarge, "RAW development ran out of memory"});
    }
}

// Returns the cached output or renders a new one. Failures come back as errors, including
// exceptions thrown by the filter, and leave nothing cached, so the next call renders again.
std::expected<std::shared_ptr<const Texture>, RawError> RawDecoder::outputTexture()
{
    if (m_output) {
        m_outputTarget.reset(); // the output is rendered already, elsewhere
        return m_output;
    }
    try {
        // Both supplied cases skip the mosaic development, the expensive step. A supplied texture
        // takes precedence over the filter.
        const bool supplied = m_suppliedLinear || m_linearSource == LinearSource::filter;
        std::shared_ptr<Texture> linear = supplied ? nullptr : developLinearImage();
        const std::shared_ptr<const Texture> filtered = m_suppliedLinear ? m_suppliedLinear
                                                        : supplied       ? renderSuppliedLinear()
                                                                         : applyLinearSpaceFilter(linear);
        // A baseline exposure of 1 EV doubles the gain; a missing one counts as 0 EV and leaves it
        // at 1.
        BaseRenderSettings settings;
        settings.sharpnessAmount = renderedSharpness();
        // Sharpening scales with its input (the high-pass is linear and the clamp at zero keeps
        // its form under a positive factor), so a supplied image's gain can come last.
        settings.baselineGain = static_cast<float>(std::exp2(m_mosaic->baselineExposure().value_or(0.0)))
                                * (m_suppliedLinear ? m_suppliedGain : 1.0f);
        settings.orientation = orientation();
        const PixelSize size = uprightSizeOf(*filtered, settings.orientation);
        // Taken out of the member before rendering, so a target is used up even if the render
        // fails or its size does not fit.
        std::shared_ptr<Texture> target = std::exchange(m_outputTarget, nullptr);
        const bool intoTarget = target && target->width() == size.width && target->height() == size.height;
        auto output = intoTarget ? std::move(target) : reusedOrNew(m_spareOutput, size);
        if (m_suppliedLinear)
            renderSuppliedBase(settings, *output);
        else
            renderBase(*filtered, settings, *output);
        if (linear)
            m_spareLinear = std::move(linear);
        m_output = std::move(output);
        m_outputIsTarget = intoTarget;
        return m_output;
    } catch (const std::bad_alloc&) {
        // This handler must precede the one for std::exception, the base class of std::bad_alloc,
        // or running out of memory would be reported as a corrupt file.
        return std::unexpected(RawError{RawError::Kind::tooLarge, "RAW development ran out of memory"});
    } catch (const std::exception& e) {
        return std::unexpected(developmentError(e.what()));
    } catch (...) {
        return std::unexpected(developmentError("unknown failure in the linear-space filter"));
    }
}

// Renders the supplied texture and keeps its cleaned planes once they prove useful. With an
// unchanged texture and sharpness, the first render is plain, the second also fills the planes and
// the third starts from them. A texture shown once thus costs no plane memory.
void RawDecoder::renderSuppliedBase(const BaseRenderSettings& settings, Texture& output)
{
    const Texture& linear = *m_suppliedLinear;
    if (m_cleanedFrom == &linear && m_cleanedSharpness == settings.sharpnessAmount) {
        renderBaseFromCleaned(m_cleaned, settings, output);
        ++m_cleanedRenders;
        return;
    }
    const bool again = m_lastSupplied == &linear && m_lastSuppliedSharpness == settings.sharpnessAmount;
    // Cleared before the planes are touched, so a failure further down cannot leave half-written
    // planes that look valid.
    m_cleanedFrom = nullptr;
    m_lastSupplied = &linear;
    m_lastSuppliedSharpness = settings.sharpnessAmount;
    // Widened before multiplying, so large dimensions do not overflow int.
    const std::size_t pixels = static_cast<std::size_t>(linear.width()) * static_cast<std::size_t>(linear.height());
    if (pixels > kMaxCleanedPixels)
        m_cleaned.clear();
    if (!again || pixels > kMaxCleanedPixels) {
        renderBase(linear, settings, output);
        return;
    }
    try {
        m_cleaned.resize(linear.width(), linear.height());
    } catch (const std::bad_alloc&) {
        // The planes only save time: without memory for them the output renders as ever.
        m_cleaned.clear();
        renderBase(linear, settings, output);
        return;
    }
    renderBase(linear, settings, output, &m_cleaned);
    // Set only after the render has filled the planes, which makes them available to the next
    // call.
    m_cleanedFrom = &linear;
    m_cleanedSharpness = settings.sharpnessAmount;
}

// Prepares the cleaned planes ahead of time, so that the next render of the supplied texture can
// start from them without the two passes renderSuppliedBase would need. Returns whether matching
// planes are held; false means rendering still works, only without them.
bool RawDecoder::keepCleanedPlanes()
{
    if (!m_suppliedLinear)
        return false;
    const Texture& linear = *m_suppliedLinear;
    // Must be the same value outputTexture passes on as the sharpness, or renderSuppliedBase would
    // not recognise the planes.
    const float sharpness = renderedSharpness();
    if (m_cleanedFrom == &linear && m_cleanedSharpness == sharpness)
        return true;
    forgetCleaned();
    if (static_cast<std::size_t>(linear.width()) * static_cast<std::size_t>(linear.height()) > kMaxCleanedPixels) {
        m_cleaned.clear();
        return false;
    }
    try {
        cleanBase(linear, sharpness, m_cleaned);
    } catch (const std::bad_alloc&) {
        m_cleaned.clear();
        return false;
    }
    m_cleanedFrom = &linear;
    m_cleanedSharpness = sharpness;
    return true;
}

std::expected<Image, RawError> RawDecoder::outputImage()
{
    auto texture = outputTexture();
    if (!texture)
        return std::unexpected(texture.error());
    return Image::fromTexture(*texture);
}

std::shared_ptr<const Texture> RawDecoder::applyLinearSpaceFilter(std::shared_ptr<const Texture> linear)
{
    if (!m_linearSpaceFilter)
        return linear;
    const Image input = Image::fromTexture(linear);
    const Image result = m_linearSpaceFilter(input);
    // A filter that gives nothing, or hands its input back, costs no render.
    if (result.isNull() || result.node() == input.node())
        return linear;
    // Rendered at the size of the linear image, whatever extent the filter's result has.
    return renderFiltered(result, linear->width(), linear->height());
}

// Calls the filter with a null image, so that it supplies the linear image itself. With no input
// to take a size from, the result's own extent decides it: it must be finite, start at (0, 0) and
// cover at least one pixel. The exception thrown otherwise becomes an error in outputTexture.
std::shared_ptr<const Texture> RawDecoder::renderSuppliedLinear()
{
    const Image supplied = m_linearSpaceFilter(Image{});
    const Rect extent = supplied.extent();
    const IntRect pixels = extent.integral();
    if (supplied.isNull() || extent.isInfinite() || pixels.x != 0 || pixels.y != 0 || pixels.width < 1
        || pixels.height < 1) {
        throw std::runtime_error("the linear-space filter supplied no usable linear image");
    }
    return renderFiltered(supplied, pixels.width, pixels.height);
}

std::shared_ptr<const Texture> RawDecoder::renderFiltered(const Image& filtered, int width, int height)
{
    // Created at the first filtered render and then kept, so decoders without a filter never make
    // a context.
    if (!m_filterContext)
        m_filterContext = RenderContext::make({.name = "RAW linear space"});
    auto texture = reusedOrNew(m_spareFiltered, {width, height});
    m_filterContext->render(filtered, IntRect{0, 0, width, height}, *texture, 0, 0);
    // Kept as the spare too; the next render can reuse it once the returned handle is gone.
    m_spareFiltered = texture;
    return texture;
}

} // namespace pipeline
