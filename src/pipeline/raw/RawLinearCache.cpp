/*
 * Serves a decoder's linear image from a store when the key still matches, and develops it anew
 * otherwise. A request for a reduced copy goes first to the stored copy, then to the full image,
 * which is captured if needed, fitted and rendered on the cache's own queue. One key and one
 * captured exposure describe both forms, so a new capture drops both, and each result carries the
 * gain from the captured exposure to the decoder's present one.
 */
#include "pipeline/raw/RawLinearCache.h"

#include "core/ExportError.h"
#include "pipeline/engine/CommandBuffer.h"
#include "pipeline/engine/CommandQueue.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/engine/Texture.h"
#include "pipeline/raw/RawDecoder.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace pipeline {

float linearExposureGain(float currentEv, float capturedEv)
{
    return rawExposureGain(currentEv) / rawExposureGain(capturedEv);
}

// The context is built from the member because `queue` has already been moved from; this relies on
// `m_queue` being declared before `m_context`.
RawLinearCache::RawLinearCache(std::shared_ptr<CommandQueue> queue, bool lowPriority, bool cacheIntermediates)
    : m_queue(std::move(queue))
    , m_context(makeSessionContext(m_queue, cacheIntermediates, lowPriority))
{
}

RawLinearCache::~RawLinearCache() = default;

std::optional<RawLinearCache::LinearImage> RawLinearCache::linearImage(RawDecoder& decoder, const RawKey& key,
                                                                       bool requireSameExposure)
{
    // The key alone is not enough: after `seed` or `dropFullImage` it can match while the full
    // image is gone, and then a capture is needed.
    if (m_key == key && !m_snapshot.isNull()
        && (!requireSameExposure || m_capturedExposure == decoder.exposure())) {
        return LinearImage{m_snapshot, linearExposureGain(decoder.exposure(), m_capturedExposure), m_texture};
    }
    // This also drops a reduced copy of the same key. The key is set again only after every check
    // below, so a failed capture leaves the cache without one and the next call tries again.
    clear();
    ++m_captures;
    // The decoder develops into its spare texture only when nobody else holds it: letting go of
    // ours first lets a capture of the same size land in the same memory instead of fresh pages.
    m_texture.reset();
    const auto linear = decoder.linearTexture();
    if (!linear)
        return std::nullopt;
    const Image captured = Image::fromTexture(*linear);
    const Rect extent = captured.extent();
    if (extent.isEmpty() || extent.isInfinite())
        return std::nullopt;
    const IntRect rect = extent.integral();
    if (rect.x != 0 || rect.y != 0 || rect.width > kMaxTextureSide || rect.height > kMaxTextureSide)
        return std::nullopt;
    // Kept as the decoder made it: a copy would cost a pass over the full image and as much
    // memory again. While held here the decoder develops into another texture.
    m_texture = *linear;
    m_snapshot = captured;
    m_key = key;
    m_capturedExposure = decoder.exposure();
    return LinearImage{m_snapshot, 1.0f, m_texture};
}

std::optional<RawLinearCache::LinearImage> RawLinearCache::reducedImage(RawDecoder& decoder, const RawKey& key,
                                                                        const Fit& fit, const Rect& extent)
{
    if (m_key == key && m_reduced && m_reduced->extent == extent && m_reduced->reduction == decoder.reduction())
        return LinearImage{m_reduced->image, linearExposureGain(decoder.exposure(), m_capturedExposure),
                           m_reduced->texture};
    // Any captured exposure will do, since the returned gain makes up the difference.
    const auto full = linearImage(decoder, key, false);
    if (!full)
        return std::nullopt;
    const Image fitted = fit(full->image);
    const Rect e = fitted.extent();
    if (fitted.isNull() || e.x != 0 || e.y != 0 || e.width < 1 || e.height < 1 || e.isInfinite())
        return std::nullopt;
    auto reduced = renderReduced(fitted);
    if (!reduced)
        return std::nullopt;
    // Stored under the requested extent, not the fitted one, because the lookup above compares
    // with the request; a fit that rounds its size would otherwise never be found again.
    reduced->extent = extent;
    reduced->reduction = decoder.reduction();
    m_reduced = std::move(reduced);
    return LinearImage{m_reduced->image, full->gain, m_reduced->texture};
}

std::optional<RawLinearCache::ReducedSnapshot> RawLinearCache::reducedSnapshot() const
{
    if (!m_key || !m_reduced)
        return std::nullopt;
    return ReducedSnapshot{*m_key, m_capturedExposure, *m_reduced};
}

void RawLinearCache::seed(const ReducedSnapshot& snapshot)
{
    // The exposure must come along with the key, as later gains are worked out from it. The full
    // image goes because it may belong to another key.
    m_key = snapshot.key;
    m_capturedExposure = snapshot.exposure;
    m_reduced = snapshot.reduced;
    m_snapshot = Image();
    m_texture.reset();
}

void RawLinearCache::dropFullImage()
{
    // Without a reduced copy the full image is all there is, so it stays.
    if (!m_reduced)
        return;
    m_snapshot = Image();
    m_texture.reset();
}

void RawLinearCache::clear()
{
    m_key.reset();
    m_snapshot = Image();
    m_reduced.reset();
}

std::optional<RawLinearCache::Reduced> RawLinearCache::renderReduced(const Image& fitted)
{
    const Rect e = fitted.extent();
    std::shared_ptr<Texture> texture;
    try {
        // Fractional sizes round up so that the last partial pixel has room: a width of 1000.4
        // gets 1001 pixels, and the image returned below is cropped back to 1000.4.
        texture = Texture::makeUninitialized(static_cast<int>(std::ceil(e.width)), static_cast<int>(std::ceil(e.height)));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    const auto buffer = m_queue->commandBuffer();
    if (!buffer)
        return std::nullopt;
    try {
        RenderEngine::encodeRender(fitted, texture, *buffer, m_context.get());
    } catch (const RenderTaskError&) {
        return std::nullopt;
    }
    buffer->commit();
    // Waited for, unlike on a GPU: the development that reads it runs on the caller's thread.
    buffer->waitUntilCompleted();
    if (!buffer->error().empty())
        return std::nullopt;
    return Reduced{e, texture, Image::fromTexture(texture).cropped(e)};
}

} // namespace pipeline
