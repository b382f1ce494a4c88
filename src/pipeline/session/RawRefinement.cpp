/*
 * Develops a RAW photo at a requested size on a serial worker queue and hands back a texture with
 * the parameters it was made from. refine reuses or rebuilds the one kept renderer, whose develop
 * stages the image, resamples it if its size is off, renders it and then brings the reduced linear
 * copy up to date. Drops of the renderer are queued on the same worker, so they wait for a running
 * development. stillWanted is asked again between the steps, so an outdated request ends early.
 */
#include "pipeline/session/RawRefinement.h"

#include "pipeline/admission/RenderWork.h"
#include "pipeline/engine/CommandBuffer.h"
#include "pipeline/engine/CommandQueue.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/engine/Texture.h"
#include "pipeline/source/FullStage.h"
#include "pipeline/source/ImageSource.h"
#include "platform/SerialQueue.h"

#include <new>

namespace pipeline {
namespace {

// Commits first, then blocks until the buffer is done. A completed status with an error text still
// counts as a failure.
bool completes(CommandBuffer& buffer)
{
    buffer.commit();
    buffer.waitUntilCompleted();
    return buffer.status() == CommandBuffer::Status::completed && buffer.error().empty();
}

// The contents start undefined, so the caller has to render over the whole texture. Sides below 1
// are raised to 1, and running out of memory comes back as null instead of an exception.
std::shared_ptr<Texture> textureOfSize(int width, int height)
{
    try {
        return Texture::makeUninitialized(std::max(width, 1), std::max(height, 1));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

struct RawRefinement::WorkerState {
    std::unique_ptr<Renderer> renderer;
    int renderersMade = 0;
};

RawRefinement::RawRefinement()
    : m_worker(platform::SerialQueue::make("vellomarine.raw-refinement", platform::QualityOfService::userInitiated)),
      m_state(std::make_shared<WorkerState>())
{
    // Weak references keep the observer from holding the renderer's memory or the worker alive.
    // The strong one taken below lasts until the queued job has run.
    std::weak_ptr<WorkerState> state = m_state;
    std::weak_ptr<platform::SerialQueue> worker = m_worker;
    m_pressureObserver = platform::NotificationCenter::defaultCenter().addObserver(
        kRenderMemoryPressureNotification, [state, worker] {
            const auto queue = worker.lock();
            if (!queue || !RenderWork::shared().isUnderPressure())
                return;
            if (auto held = state.lock())
                queue->async([held] { held->renderer.reset(); });
        });
}

RawRefinement::~RawRefinement() = default;

void RawRefinement::reset()
{
    m_worker->async([state = m_state] { state->renderer.reset(); });
}

bool RawRefinement::hasRenderer() const
{
    return m_state->renderer != nullptr;
}

int RawRefinement::renderersMade() const
{
    return m_state->renderersMade;
}

std::optional<RawRefinement::Result> RawRefinement::refine(const StillWanted& stillWanted, const core::Photo& photo,
                                                           const core::Adjustments& adjustments,
                                                           const std::optional<RawLinearCache::ReducedSnapshot>& seed,
                                                           double scale, const Rect& extent)
{
    m_worker->assertOnQueue();
    if (!stillWanted())
        return std::nullopt;
    auto& renderer = m_state->renderer;
    // Scale and extent are compared exactly, so the slightest change in either rebuilds the
    // renderer.
    const bool keep = renderer && renderer->photo() == photo && renderer->scale() == scale
        && renderer->extent() == extent;
    if (!keep) {
        renderer.reset(); // the old renderer's memory goes before the new one is made
        renderer = Renderer::make(photo, scale, extent);
        if (renderer)
            ++m_state->renderersMade;
    }
    // A renderer made for a request that has meanwhile become unwanted stays in the state, ready
    // for the next matching request.
    if (!stillWanted() || !renderer)
        return std::nullopt;
    return renderer->develop(adjustments, seed, stillWanted);
}

std::unique_ptr<RawRefinement::Renderer> RawRefinement::Renderer::make(const core::Photo& photo, double scale,
                                                                       const Rect& extent)
{
    if (!photo.isRaw)
        return nullptr;
    std::unique_ptr<Renderer> renderer(new Renderer);
    renderer->m_queue = CommandQueue::make("vellomarine.refinement", platform::QualityOfService::userInitiated);
    ImageSource::OpenOptions options;
    options.isRaw = true;
    options.outputSize = std::array{extent.width, extent.height};
    options.scale = scale;
    renderer->m_source = ImageSource::open(photo.url, options);
    if (!renderer->m_source)
        return nullptr;
    renderer->m_photo = photo;
    renderer->m_scale = scale;
    renderer->m_extent = extent;
    renderer->m_context = makeSessionContext(renderer->m_queue, false, true);
    renderer->m_linear = std::make_unique<RawLinearCache>(renderer->m_queue, true, false);
    return renderer;
}

RawRefinement::Renderer::~Renderer() = default;

// Renders the development into a texture that later calls reuse while the size stays the same, so
// its pixels last until the next development. Without memory for it the image is returned as it
// came, and the caller scales that directly.
Image RawRefinement::Renderer::intermediate(const Image& image, bool banded)
{
    const IntRect r = image.extent().integral();
    if (!m_developed || m_developed->width() != r.width || m_developed->height() != r.height)
        m_developed = textureOfSize(r.width, r.height);
    if (!m_developed)
        return image;
    renderIntoTexture(image, m_developed, *m_queue, *m_context, banded);
    return Image::fromTexture(m_developed);
}

std::optional<RawRefinement::Result> RawRefinement::Renderer::develop(
    const core::Adjustments& adjustments, const std::optional<RawLinearCache::ReducedSnapshot>& seed,
    const StillWanted& stillWanted)
{
    if (!stillWanted())
        return std::nullopt;
    // The seed is a fallback: a linear cache that already matches the adjustments is kept, and one
    // that does not is replaced whole before seeding.
    if (seed && !m_source->linearCacheMatches(adjustments, *m_linear)) {
        m_linear = std::make_unique<RawLinearCache>(m_queue, true, false);
        m_linear->seed(*seed);
    }
    const core::Adjustments clean = adjustments.sanitized();
    m_source->prepareExactToneAnalysis(clean);
    if (!stillWanted())
        return std::nullopt;
    Image image = m_source->stage(adjustments, true, m_linear.get(), false, true);
    if (image.isNull())
        return std::nullopt;
    const auto buffer = m_queue->commandBuffer();
    if (!buffer || !stillWanted())
        return std::nullopt;
    const IntRect r = image.extent().integral();
    const Rect e = m_source->extent();
    // The target size is the extent cut to whole pixels, so 1200.7 counts as 1200. An image
    // already of that size skips the resampling.
    if (r.width != static_cast<int>(e.width) || r.height != static_cast<int>(e.height)) {
        if (r.x == 0 && r.y == 0 && r.width <= kMaxTextureSide && r.height <= kMaxTextureSide) {
            const bool banded = clean.sharpness == 0 && clean.shadows == 0 && clean.highlights == 0 && clean.dehaze == 0;
            try {
                image = intermediate(image, banded);
            } catch (const std::exception&) {
                // Nothing encoded on the buffer may be left uncommitted.
                completes(*buffer);
                return std::nullopt;
            }
        }
        const Rect d = image.extent();
        // A 3000 × 2000 development for a 1200 × 800 extent gives scaleY 0.4 and a horizontal
        // correction of 0.4 / 0.4 = 1. Clamping extends the edge pixels so the filter has
        // something to read past the border, and the crop cuts the result back to the extent.
        const double scaleY = e.height / d.height;
        image = image.clampedToExtent().lanczosScaled(scaleY, (e.width / d.width) / scaleY).cropped(e);
    }
    if (!stillWanted())
        return std::nullopt;
    const auto texture = textureOfSize(static_cast<int>(e.width), static_cast<int>(e.height));
    if (!texture)
        return std::nullopt;
    bool encoded = true;
    try {
        RenderEngine::encodeRender(image, texture, *buffer, m_context.get());
    } catch (const RenderTaskError&) {
        encoded = false;
    }
    // completes stands first so that the buffer is committed and waited for even when encoding
    // failed.
    if (!completes(*buffer) || !encoded || !stillWanted())
        return std::nullopt;
    m_source->prepareReducedLinear(*m_linear, adjustments);
    // Nothing is encoded here; waiting for this later buffer on the same queue holds the snapshot
    // back until it has completed. A failure discards the finished texture too.
    const auto fence = m_queue->commandBuffer();
    if (!fence || !completes(*fence) || !stillWanted())
        return std::nullopt;
    auto snapshot = m_linear->reducedSnapshot();
    m_source->releaseReference();
    // The full image is given up only when a reduced one exists, and after the snapshot is taken.
    if (m_linear->reduced()) {
        m_linear->dropFullImage();
        m_linear->context()->clearCaches();
    }
    return Result{developedRawParams(adjustments.sanitized(), true, true), texture,
                  Image::fromTexture(texture).cropped(e), std::move(snapshot)};
}

} // namespace pipeline
