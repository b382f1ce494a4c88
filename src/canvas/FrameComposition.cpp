#include "canvas/FrameComposition.h"

#include "canvas/MaskTint.h"
#include "core/ExportError.h"
#include "pipeline/engine/ColorFilters.h"
#include "pipeline/engine/ColorKernel.h"
#include "pipeline/engine/CommandBuffer.h"
#include "pipeline/engine/Compositing.h"
#include "pipeline/engine/Event.h"
#include "pipeline/engine/FlatEdges.h"
#include "pipeline/engine/detail/SpanVariants.h"
#include "pipeline/graph/Pipeline.h"
#include "pipeline/kernels/Marks.h"
#include "pipeline/session/PhotoSession.h"
#include "pipeline/session/Viewport.h"
#include "pipeline/source/WhiteBalanceFilter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace canvas {

namespace {

/// The light the quick preview takes as its as-shot white.
constexpr double kPreviewAsShotKelvin = 5000;

/// The neutral of the quick preview for a temperature edit (a mired shift): the shift from
/// 5000 K (200 mired), kept at or below 50 000 K (20 mired).
double previewNeutralKelvin(double temperature)
{
    return 1'000'000 / std::max(1'000'000 / kPreviewAsShotKelvin - temperature, 20.0);
}

/// The span form of `OverColour`, channel by channel (a whole-pixel expression is one aggregate
/// the vectoriser skips), built without fused multiply-adds so that it rounds as the pixel form.
void overColourBody(pipeline::Rgba back, const pipeline::Rgba* front, int count, pipeline::Rgba* out)
{
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float behind = 1.0f - front[i].a;
        out[i].r = front[i].r + back.r * behind;
        out[i].g = front[i].g + back.g * behind;
        out[i].b = front[i].b + back.b * behind;
        out[i].a = front[i].a + back.a * behind;
    }
}

/// `sourceOver` onto a plain colour: the colour is a parameter rather than a second input, so
/// a frame reads and fills no background span beneath its photo. The same arithmetic, so the
/// same pixels.
struct OverColour {
    pipeline::Rgba back;
    pipeline::Rgba operator()(const pipeline::Rgba& front) const { return front + back * (1.0f - front.a); }
    void applySpan(const pipeline::Rgba* const* inputs, pipeline::Vec2, int count, pipeline::Rgba* out) const
    {
        pipeline::detail::runExactSpanVariant<overColourBody>(back, inputs[0], count, out);
    }
};

[[noreturn]] void fail(core::ExportError error) { throw std::runtime_error(std::string(core::userText(error))); }

/// What a stage changes of the session's bases, to put back when it fails.
struct BaseState {
    std::array<std::optional<pipeline::PhotoSession::Slot>, 2> slots;
    int current = 0;
    std::optional<core::RawParams> baseParams;
    bool baseExact = true;
    std::optional<pipeline::PhotoSession::NativeBase> nativeBase;
    std::int64_t baseRevision = 0;

    static BaseState of(const pipeline::PhotoSession& session)
    {
        return {session.slots, session.current, session.baseParams, session.baseExact, session.nativeBase,
                session.baseRevision};
    }
    void restore(pipeline::PhotoSession& session) const
    {
        session.slots = slots;
        session.current = current;
        session.baseParams = baseParams;
        session.baseExact = baseExact;
        session.nativeBase = nativeBase;
        session.baseRevision = baseRevision;
    }
};

} // namespace

FrameComposition::FrameComposition(const CanvasInputs& state, int width, int height)
    : m_state(state)
    , m_width(width)
    , m_height(height)
    , m_adjustments(state.showOriginal ? core::Adjustments{} : state.adjustments)
{
    const CanvasLayout& layout = state.layout;
    m_scale = layout.effectiveZoom();
    const Point c = layout.effectiveCenter();
    const double midX = layout.freeWidth() * 0.5 * width / std::max(layout.drawable.width, 1.0);
    const double midY = (layout.bottomInset + layout.freeHeight() * 0.5) * height / std::max(layout.drawable.height, 1.0);
    m_placement = pipeline::AffineTransform::translation(midX - c.x * m_scale, midY - c.y * m_scale);
}

FramePlacement FrameComposition::framePlacement() const
{
    const CanvasLayout& layout = m_state.layout;
    return {m_scale, layout.effectiveCenter(), layout.viewportCenter(), layout.cropRect(), layout.angle()};
}

pipeline::CropGeometry FrameComposition::cropGeometry() const
{
    const CanvasLayout& layout = m_state.layout;
    return {layout.imageSize.width, layout.imageSize.height, layout.angle(), layout.cropRect(), layout.cropEditing};
}

pipeline::Image FrameComposition::placed(const pipeline::Image& image, double sourceScale,
                                         pipeline::LanczosLobes lobes) const
{
    const double ratio = m_scale / sourceScale;
    const double across = std::max(image.extent().width, image.extent().height);
    // A base staged at the frame's own scale is drawn pixel for pixel: a ratio within half a
    // pixel of 1 across the image counts as 1 and the placement keeps to whole pixels (the photo
    // moves by half a pixel at most), so the frame resamples nothing.
    if (std::isfinite(across) && std::abs(ratio - 1) * across < 0.5)
        return image.transformed(
            pipeline::AffineTransform::translation(std::round(m_placement.tx), std::round(m_placement.ty)));
    // Plain resampling is sharp enough close to 1:1; below it Lanczos keeps edges from aliasing.
    // Either keeps the photo flat up to its edges, as an export draws it, however far it is
    // enlarged.
    if (ratio >= 0.98)
        return pipeline::transformedFlat(image, pipeline::AffineTransform::scale(ratio, ratio).then(m_placement));
    return pipeline::lanczosScaledFlat(image, ratio, 1.0, lobes, m_placement);
}

pipeline::Image FrameComposition::previewImage(const ScaledImage& preview) const
{
    // The preview is an unedited bitmap: the development's exposure and white balance come
    // first, the white balance from a stand-in as-shot light, as the preview knows no own one.
    pipeline::Image developed = preview.image;
    if (m_adjustments.exposure != 0)
        developed = pipeline::exposureAdjusted(developed, static_cast<float>(m_adjustments.exposure));
    if (m_adjustments.temperature != 0 || m_adjustments.tint != 0)
        developed = pipeline::whiteBalanced(developed, previewNeutralKelvin(m_adjustments.temperature),
                                            m_adjustments.tint, kPreviewAsShotKelvin, 0);
    const pipeline::Image edited = pipeline::Pipeline::apply(developed, m_adjustments, std::nullopt, false,
                                                             preview.scale);
    return placed(pipeline::applyCropGeometry(edited, cropGeometry()), preview.scale);
}

bool FrameComposition::wantsDetail(const pipeline::PhotoSession& session) const
{
    const auto& zoom = m_state.layout.zoom;
    return zoom && session.displayScale * 1.001 < *zoom;
}

pipeline::AffineTransform FrameComposition::fullGeometry() const
{
    const CanvasLayout& layout = m_state.layout;
    const double iw = layout.imageSize.width;
    const double ih = layout.imageSize.height;
    const core::Rect crop = layout.cropRect();
    return pipeline::AffineTransform::translation(-iw / 2, -ih / 2)
        .then(pipeline::AffineTransform::rotation(layout.angle()))
        .then(pipeline::AffineTransform::translation(iw / 2 - crop.x, ih / 2 - crop.y))
        .then(pipeline::AffineTransform::scale(m_scale, m_scale))
        .then(m_placement);
}

pipeline::Image FrameComposition::maskTinted(const pipeline::Image& image,
                                             const std::vector<core::LocalMask>& masks) const
{
    const pipeline::Image coverage = placedMaskCoverage(masks, m_state.layout.imageSize, fullGeometry(), m_scale);
    return tintMaskCoverage(image, coverage);
}

pipeline::Image FrameComposition::viewportImage(pipeline::PhotoSession& session, std::uint64_t displayValue,
                                                bool interactive) const
{
    const auto viewport = pipeline::renderViewport(session, m_adjustments, fullGeometry(), displayValue, interactive,
                                                   m_width, m_height);
    if (!viewport)
        fail(viewport.error());
    if (viewport->isNull())
        return {};
    if (session.event)
        session.event->waitUntilSignaled(session.eventValue);
    const CanvasLayout& layout = m_state.layout;
    const core::Rect crop = layout.cropRect();
    const bool whole = layout.angle() == 0 && crop.x == 0 && crop.y == 0 && crop.width == layout.imageSize.width
                       && crop.height == layout.imageSize.height;
    if (whole)
        return *viewport;
    const pipeline::Rect shown = pipeline::AffineTransform::scale(m_scale, m_scale)
                                     .then(m_placement)
                                     .mapBounds({0, 0, crop.width, crop.height});
    return viewport->cropped(shown);
}

void FrameComposition::stageBase(pipeline::PhotoSession& session, std::uint64_t displayValue, bool draft) const
{
    // A stage that fails while it runs must not leave the new parameters claiming a base it
    // never wrote: the previous base comes back and the frame reports the failure.
    const BaseState before = BaseState::of(session);
    const auto staged = pipeline::stageRaw(session, m_adjustments, displayValue, draft);
    if (!staged)
        fail(staged.error());
    // Only the jobs that wrote the base: a base developed straight into its slot is there
    // already, and a histogram queued before its stage must not hold the frame back. A stage
    // that renders the base has run, its error known, once the event reaches its value.
    if (session.event)
        session.event->waitUntilSignaled(session.baseEventValue);
    if (*staged && !(*staged)->error().empty()) {
        before.restore(session);
        throw std::runtime_error(kRenderFailed);
    }
}

pipeline::Image FrameComposition::sessionImage(pipeline::PhotoSession& session, std::uint64_t displayValue,
                                               bool draft, bool moving) const
{
    stageBase(session, displayValue, draft);
    session.baseShown = true;
    // The reduction to the canvas is the largest single cost of a frame while a control moves;
    // two lobes take about a third fewer taps, and the frame at rest, which follows, has three.
    const auto lobes = moving ? pipeline::LanczosLobes::two : pipeline::LanczosLobes::three;
    return developed(session, session.currentSlot().base, session.displayScale, lobes);
}

pipeline::Image FrameComposition::developed(pipeline::PhotoSession& session, const pipeline::Image& base,
                                            double baseScale, pipeline::LanczosLobes lobes) const
{
    const auto toneMaps = session.toneMaps(m_adjustments, base.extent());
    if (!toneMaps)
        fail(toneMaps.error());
    const pipeline::Image edited = pipeline::Pipeline::apply(base, m_adjustments, *toneMaps, session.isRaw(), baseScale);
    if (edited.isNull())
        fail(core::ExportError::renderFailed);
    return placed(pipeline::applyCropGeometry(edited, cropGeometry()), baseScale, lobes);
}

pipeline::Image FrameComposition::finished(const pipeline::Image& shown, bool mat, bool clipping,
                                           pipeline::OutputPrecision precision) const
{
    const pipeline::Rect frame{0, 0, static_cast<double>(m_width), static_cast<double>(m_height)};
    pipeline::Image background = pipeline::Image::constant(m_state.background).cropped(frame);
    bool plainBackground = true;
    const CanvasLayout& layout = m_state.layout;
    if (mat && layout.assess && !layout.zoom && !layout.cropEditing) {
        plainBackground = false;
        const double border = std::max(std::min(layout.freeWidth(), layout.freeHeight()) * 0.012, layout.pointScale * 3.0);
        const Size shownSize = layout.displayedSize();
        const pipeline::Rect photo = pipeline::AffineTransform::scale(layout.fitScale(), layout.fitScale())
                                         .then(m_placement)
                                         .mapBounds({0, 0, shownSize.width, shownSize.height});
        const pipeline::Image white = pipeline::Image::constant({1, 1, 1, 1}).cropped(photo.insetBy(-border, -border));
        background = pipeline::sourceOver(white, background);
    }
    if (shown.isNull())
        return background;
    pipeline::Image output = pipeline::Pipeline::convertOutput(shown, pipeline::OutputSpace::sRGB, precision).cropped(frame);
    if (clipping) {
        const pipeline::Image marked = pipeline::applyColorKernel(pipeline::kernels::qvClipping::forSrgb(),
                                                                  output.extent(), std::array{output});
        if (!marked.isNull())
            output = marked;
    }
    if (plainBackground && !output.isNull())
        return pipeline::applyColorKernel(OverColour{m_state.background}, frame, std::array{output});
    return pipeline::sourceOver(output, background);
}

} // namespace canvas
