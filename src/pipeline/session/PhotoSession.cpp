#include "pipeline/session/PhotoSession.h"

#include "core/Perf.h"
#include "pipeline/analysis/PhotoAnalysis.h"
#include "pipeline/engine/CommandBuffer.h"
#include "pipeline/engine/CommandQueue.h"
#include "pipeline/engine/Event.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/engine/Texture.h"
#include "pipeline/graph/AnalysisMaps.h"
#include "pipeline/io/ImageProbe.h"
#include "pipeline/raw/RawLinearCache.h"
#include "pipeline/session/DisplayScale.h"
#include "pipeline/session/RawPreview.h"
#include "pipeline/source/ImageSource.h"
#include "platform/Clock.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace pipeline {
namespace {

using core::ExportError;

using platform::now;

bool hasRawToneControl(const core::RawParams& p)
{
    return p.contrast != 0 || p.white != 0 || p.black != 0 || p.dehaze != 0 || p.shadows != 0 || p.highlights != 0;
}

bool hasCompleted(const CommandBuffer& buffer)
{
    return buffer.status() == CommandBuffer::Status::completed && buffer.error().empty();
}

ImageSource::OpenOptions sourceOptions(const core::Photo& photo, double scale)
{
    ImageSource::OpenOptions options;
    options.isRaw = photo.isRaw;
    options.scale = scale;
    return options;
}

/// The display source's options: a RAW file develops at the largest reduction that still reaches
/// the display size, so that the first base costs a fraction of a full demosaic. Refinements,
/// full-resolution loads and exports develop at full size and never take a reduced linear copy.
ImageSource::OpenOptions displayOptions(const core::Photo& photo, double scale, const std::array<double, 2>& size)
{
    ImageSource::OpenOptions options = sourceOptions(photo, scale);
    if (photo.isRaw)
        options.targetLongEdge = scale * std::max(size[0], size[1]);
    return options;
}

/// The photo's oriented full size: probed from the header, or learnt by decoding it once.
std::optional<std::array<double, 2>> fullPixelSize(const core::Photo& photo)
{
    if (const auto probed = io::filePixelSize(photo.url))
        return std::array{probed->width, probed->height};
    const auto source = ImageSource::open(photo.url, sourceOptions(photo, 1));
    if (!source)
        return std::nullopt;
    return std::array{source->extent().width, source->extent().height};
}

/// The slot `stageRaw` writes into, with a texture of its own: never the one `nativeBase` keeps.
std::optional<PhotoSession::Slot> writableSlot(const PhotoSession& session, int index)
{
    const auto& slot = session.slots[static_cast<std::size_t>(index)];
    const bool holdsNative = slot && session.nativeBase && slot->baseTexture == session.nativeBase->slot.baseTexture;
    if (slot && !holdsNative)
        return slot;
    auto working = makeWorkingTexture(session.display->extent());
    if (!working)
        return std::nullopt;
    return PhotoSession::Slot{std::move(working->texture), std::move(working->image)};
}

/// Keeps only the reduced linear copy of the first development, so that a cached session stays
/// small; false when the open was cancelled meanwhile.
bool keepReducedLinearCopy(PhotoSession& session, const core::Adjustments& edit,
                           const PhotoSession::IsCancelled& isCancelled)
{
    bool reduced = false;
    if (session.linearCache && !isCancelled() && session.display->prepareReducedLinear(*session.linearCache, edit)) {
        // The reduced copy was rendered on the session queue: an empty buffer after it orders.
        if (const auto fence = session.queue->commandBuffer()) {
            fence->commit();
            fence->waitUntilCompleted();
            reduced = hasCompleted(*fence);
        }
        if (isCancelled())
            return false;
    }
    session.display->releaseReference();
    const auto snapshot = reduced ? session.linearCache->reducedSnapshot() : std::nullopt;
    session.linearCache.reset();
    if (snapshot) {
        session.linearCache = std::make_shared<RawLinearCache>(session.queue, false, true);
        session.linearCache->seed(*snapshot);
    }
    return true;
}

PhotoSession::OpenResult openSession(const core::Photo& photo, const core::Adjustments& edit, bool lowPriority,
                                     const PhotoSession::IsCancelled& isCancelled, double requestedScale)
{
    auto session = std::make_shared<PhotoSession>();
    const double t0 = now();
    if (isCancelled())
        return nullptr;
    const auto size = fullPixelSize(photo);
    if (!size || !((*size)[0] > 0) || !((*size)[1] > 0))
        return std::unexpected(ExportError::unreadable);
    if (isCancelled())
        return nullptr;
    const double scale = std::min(std::max(knownDisplayScale(requestedScale), 0.05), 1.0);
    std::shared_ptr<ImageSource> display = ImageSource::open(photo.url, displayOptions(photo, scale, *size));
    if (!display)
        return std::unexpected(ExportError::unreadable);
    session->queue = CommandQueue::make("vellomarine.session", platform::QualityOfService::userInitiated);
    session->event = Event::make();
    const double t1 = now();
    if (isCancelled())
        return nullptr;
    if (display->isRaw()) {
        auto working = makeWorkingTexture(display->extent());
        if (!working)
            return std::unexpected(ExportError::renderFailed);
        session->slots = {PhotoSession::Slot{std::move(working->texture), std::move(working->image)}, std::nullopt};
    } else {
        session->slots = {PhotoSession::Slot{}, std::nullopt}; // the first stage puts its base in
    }
    session->photo = photo;
    session->size = *size;
    session->display = display;
    session->context = makeSessionContext(session->queue, false, lowPriority);
    session->scratchContext = makeSessionContext(session->queue, false, false);
    session->displayScale = display->extent().width / (*size)[0];
    if (display->isRaw()) {
        session->asShotKelvin = display->asShotTemperature();
        session->linearCache = std::make_shared<RawLinearCache>(session->queue, lowPriority, false);
    }
    if (isCancelled())
        return nullptr;
    const auto staged = stageRaw(*session, edit, std::nullopt, false);
    if (!staged || !*staged)
        return std::unexpected(ExportError::renderFailed);
    const double t2 = now();
    (*staged)->waitUntilCompleted();
    if (!hasCompleted(**staged))
        return std::unexpected(ExportError::renderFailed);
    if (isCancelled())
        return nullptr;
    core::Perf& perf = core::Perf::shared();
    perf.note("session open", t1 - t0);
    perf.note("session encode", t2 - t1);
    perf.note("session GPU wait", now() - t2);
    if (!keepReducedLinearCopy(*session, edit, isCancelled))
        return nullptr;
    session->context = makeSessionContext(session->queue, true, false);
    session->draft.reset();
    if (isCancelled())
        return nullptr;
    return session;
}

} // namespace

PhotoSession::PhotoSession() = default;
PhotoSession::~PhotoSession() = default;

bool PhotoSession::isRaw() const
{
    return display && display->isRaw();
}

PhotoSession::OpenResult PhotoSession::open(const core::Photo& photo, const core::Adjustments& edit, bool lowPriority,
                                            const IsCancelled& isCancelled, double requestedScale)
{
    const IsCancelled probe = isCancelled ? isCancelled : [] { return false; };
    try {
        return openSession(photo, edit, lowPriority, probe, requestedScale);
    } catch (const std::exception&) {
        // Memory running out mid-development, or a failure a lower layer threw: no session.
        return std::unexpected(ExportError::renderFailed);
    }
}

std::expected<std::optional<ToneMaps>, ExportError> PhotoSession::toneMaps(const core::Adjustments& edit,
                                                                           const Rect& targetExtent)
{
    if (!edit.needsAnalysis(isRaw()))
        return std::nullopt;
    if (!isRaw()) {
        if (!analysis)
            analysis = std::make_shared<PhotoAnalysis>(photo.url, photo.isRaw);
        return analysis->canonicalAnalysis(edit, *context, targetExtent);
    }
    if (!baseGuide || baseGuide->revision != baseRevision) {
        const Image guide = bitmapGuide(analysisDownscale(currentSlot().base).image);
        const IntRect e = guide.extent().integral();
        if (e.x != 0 || e.y != 0)
            return std::unexpected(ExportError::renderFailed);
        // The engine keeps textures in its working half-float format; the guide's slopes and
        // offsets stay well inside its range.
        const auto texture = Texture::make(std::max(e.width, 1), std::max(e.height, 1));
        const auto buffer = queue->commandBuffer();
        if (!buffer)
            return std::unexpected(ExportError::renderFailed);
        try {
            context->startTaskToRender(guide, e, texture, 0, 0, *buffer);
        } catch (const RenderTaskError&) {
            return std::unexpected(ExportError::renderFailed);
        }
        ++eventValue;
        buffer->encodeSignal(event, eventValue);
        baseEventValue = eventValue;
        buffer->commit();
        baseGuide = Guide{baseRevision, Image::fromTexture(texture).cropped(Rect::of(e))};
    }
    ToneMaps maps;
    maps.guide = placeAnalysisMap(baseGuide->image, targetExtent);
    return maps;
}

std::optional<PhotoSession::Full> PhotoSession::loadFull(const core::Adjustments& edit,
                                                         const IsCancelled& isCancelled) const
{
    if (isCancelled())
        return std::nullopt;
    std::shared_ptr<ImageSource> source = ImageSource::open(photo.url, sourceOptions(photo, 1));
    if (!source || isCancelled())
        return std::nullopt;
    const auto buffer = queue->commandBuffer();
    if (!buffer)
        return std::nullopt;
    const core::Adjustments clean = edit.sanitized();
    std::unique_ptr<RawLinearCache> linear;
    if (source->isRaw() && hasRawToneControl(developedRawParams(clean, true, false)))
        linear = std::make_unique<RawLinearCache>(queue, false, false);
    auto stage = stageFullTexture(*source, edit, nullptr, *buffer, *context, linear.get());
    buffer->commit();
    buffer->waitUntilCompleted();
    if (isCancelled())
        return std::nullopt;
    if (!hasCompleted(*buffer))
        stage.reset();
    return Full{std::move(source), std::move(stage)};
}

namespace {

/// A development of the base: the image for the slot, the context that renders it, and whether
/// it is full quality.
struct BaseDevelopment {
    Image image;
    RenderContext* context = nullptr;
    bool exact = true;
};

/// `image` resampled onto `extent` (origin (0, 0)) with Lanczos, each side on its own.
Image resampledTo(const Image& image, const Rect& extent)
{
    const Rect e = image.extent();
    if (e.width == extent.width && e.height == extent.height)
        return image;
    const double scaleY = extent.height / e.height;
    return image.translated(-e.x, -e.y)
        .clampedToExtent()
        .lanczosScaled(scaleY, (extent.width / e.width) / scaleY)
        .cropped(extent);
}

/// Whether the development of a base comes from the quick RAW preview rather than the display
/// source.
bool developsFromPreview(const PhotoSession& session, const core::Adjustments& edit, bool draft)
{
    return draft && !(session.linearCache && session.display->linearCacheMatches(edit, *session.linearCache));
}

/// A draft while the user drags: the display source through its linear cache when the cache
/// serves this white balance, else the quick RAW preview at a reduced scale (made on first
/// use), else the display source in its fast mode. Exact otherwise. A development of the display
/// source goes straight into `target` when it can (see `ImageSource::setStageTarget`).
BaseDevelopment developBase(PhotoSession& session, const core::Adjustments& edit, bool draft,
                            std::shared_ptr<Texture> target)
{
    ImageSource& display = *session.display;
    const bool raw = session.isRaw();
    if (developsFromPreview(session, edit, draft)) {
        if (!session.draft)
            session.draft = RawPreview::make(session.photo, session.queue, session.displayScale, session.size[0],
                                              session.size[1]);
        if (session.draft) {
            const Image preview = session.draft->source()->stage(edit, true, nullptr, true, false);
            return {preview.isNull() ? Image{} : resampledTo(preview, display.extent()),
                    session.draft->context().get(), false};
        }
    }
    if (raw && !session.linearCache)
        session.linearCache = std::make_shared<RawLinearCache>(session.queue, false, false);
    display.setStageTarget(std::move(target));
    const Image image = display.stage(edit, true, session.linearCache.get(), draft, !draft && raw);
    return {image, session.context.get(), !draft || display.lastStageIsSettledFit()};
}

/// Waits until nothing can read slot `target`, which a development is about to write into from
/// this thread: the work queued on the session's queue that may read it and, when
/// `displayEventValue` is present and not 0, the frames up to the one before it. False when the
/// queue cannot order.
bool readyForDirectWrite(PhotoSession& session, std::optional<std::uint64_t> displayEventValue, int target)
{
    if (target != session.current && session.event) {
        // Jobs queued since the last stage read the slot it made current, never this one: only
        // those queued before it may still read this slot. Waiting for that stage alone keeps a
        // histogram or thumbnail render queued since from holding a drag's next base back.
        session.event->waitUntilSignaled(session.stagedEventValue);
        if (displayEventValue && *displayEventValue != 0)
            RenderEngine::shared().displayEvent()->waitUntilSignaled(*displayEventValue - 1);
        return true;
    }
    const auto fence = session.queue->commandBuffer();
    if (!fence)
        return false;
    if (displayEventValue && *displayEventValue != 0)
        fence->encodeWait(RenderEngine::shared().displayEvent(), *displayEventValue - 1);
    fence->commit();
    fence->waitUntilCompleted();
    return hasCompleted(*fence);
}

} // namespace

std::expected<std::shared_ptr<CommandBuffer>, ExportError>
stageRaw(PhotoSession& session, const core::Adjustments& edit, std::optional<std::uint64_t> displayEventValue,
         bool allowQuickPreview)
{
    const bool raw = session.isRaw();
    const core::RawParams params = developedRawParams(edit.sanitized(), raw, true);
    // The first base is always exact; a draft request with unchanged values keeps any base.
    bool draft = allowQuickPreview && raw && session.baseParams.has_value();
    if (session.baseParams == params) {
        if (draft || session.baseExact)
            return nullptr;
        draft = false;
    }
    const double t0 = now();
    session.rawParamsChangedAt = t0;
    const auto buffer = session.queue->commandBuffer();
    if (!buffer)
        return std::unexpected(ExportError::renderFailed);
    if (displayEventValue && *displayEventValue != 0)
        buffer->encodeWait(RenderEngine::shared().displayEvent(), *displayEventValue - 1);
    auto started = std::make_shared<double>(0);
    buffer->encode([started] { *started = now(); });
    const int target = session.baseShown ? 1 - session.current : session.current;
    double graphSeconds = 0;
    std::optional<PhotoSession::Slot> written;
    bool exact = true;
    bool rendersBase = false;
    if (session.nativeBase && session.nativeBase->params == params) {
        written = session.nativeBase->slot;
    } else {
        // A RAW base is developed straight into its slot where the development allows, once
        // nothing reads the slot any more; otherwise it is rendered into the slot on the queue.
        if (raw) {
            written = writableSlot(session, target);
            if (!written)
                return std::unexpected(ExportError::renderFailed);
        }
        const bool direct = raw && !developsFromPreview(session, edit, draft)
                            && readyForDirectWrite(session, displayEventValue, target);
        const BaseDevelopment developed = developBase(session, edit, draft, direct ? written->baseTexture : nullptr);
        exact = developed.exact;
        graphSeconds = now() - t0;
        if (developed.image.isNull())
            return std::unexpected(ExportError::renderFailed);
        if (!raw) {
            // A bitmap develops through a few colour kernels over its decoded pixels, which
            // never change: the base stays lazy and every frame computes it in its own fused
            // pass, instead of paying a pass of its own into a texture that the frame reads back.
            // Its extent is a slot texture's would be: whole pixels, the partial last ones off.
            const Rect e = session.display->extent();
            if (!std::isfinite(e.width) || !std::isfinite(e.height) || e.width > kMaxTextureSide
                || e.height > kMaxTextureSide)
                return std::unexpected(ExportError::renderFailed);
            const Rect whole{0, 0, std::max(1.0, std::floor(e.width)), std::max(1.0, std::floor(e.height))};
            written = PhotoSession::Slot{nullptr, developed.image.cropped(whole)};
        } else if (!(direct && session.display->lastStageFilledTarget())) {
            try {
                RenderEngine::encodeRender(developed.image, written->baseTexture, *buffer, developed.context);
            } catch (const RenderTaskError&) {
                return std::unexpected(ExportError::renderFailed);
            }
            rendersBase = true;
        }
    }
    session.slots[static_cast<std::size_t>(target)] = written;
    session.current = target;
    session.baseParams = params;
    session.baseExact = exact;
    if (exact && !hasRawToneControl(params))
        session.nativeBase = PhotoSession::NativeBase{*written, params};
    ++session.baseRevision;
    ++session.eventValue;
    buffer->encodeSignal(session.event, session.eventValue);
    session.stagedEventValue = session.eventValue;
    if (rendersBase)
        session.baseEventValue = session.eventValue;
    buffer->addCompletedHandler([started, t0](CommandBuffer&) {
        core::Perf::shared().recordRawStage(now() - *started, now() - t0);
    });
    buffer->commit();
    core::Perf::shared().note("RAW graph", graphSeconds);
    core::Perf::shared().note("RAW stage CPU", now() - t0);
    return buffer;
}

bool prepareExposureDrag(PhotoSession& session, const core::Adjustments& edit)
{
    if (!session.isRaw() || !session.linearCache
        || !session.display->prepareExposureChanges(edit, *session.linearCache))
        return false;
    auto& slot = session.slots[static_cast<std::size_t>(session.baseShown ? 1 - session.current : session.current)];
    if (slot)
        return true;
    auto working = makeWorkingTexture(session.display->extent());
    if (!working)
        return true; // the drag makes its slot itself
    Texture& texture = *working->texture;
    // Written now, so that the pages are there when the drag's first base is rendered into it.
    tbb::parallel_for(0, texture.height(), [&](int y) {
        std::fill_n(texture.row(y), static_cast<std::size_t>(texture.width()) * 4, Half(0));
    });
    slot = PhotoSession::Slot{std::move(working->texture), std::move(working->image)};
    return true;
}

} // namespace pipeline
