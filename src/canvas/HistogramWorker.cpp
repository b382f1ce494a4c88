/*
 * Turns submitted images into histograms on a serial queue and passes the results to the main
 * queue. A caller takes a request first and then submits an image with it. One slot holds the
 * waiting image, so a newer image replaces one not yet started, and a drain is posted only when
 * none is running. The generation is compared on submission and again on delivery, so a result
 * that has gone stale in between is dropped.
 */
#include "canvas/HistogramWorker.h"

#include "canvas/ReleaseOffQueue.h"
#include "pipeline/engine/AreaReductions.h"
#include "pipeline/engine/ColorFilters.h"
#include "pipeline/engine/ColorKernel.h"
#include "pipeline/engine/CommandQueue.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"

#include <cmath>
#include <exception>
#include <utility>

namespace canvas {

namespace {

/// `qvClipMask`: 1 per channel where the linear screen value reaches the clip threshold, else 0;
/// alpha 1. Our canvas presents sRGB, the working space itself, so no primaries change on the
/// way to the screen.
struct qvClipMask {
    pipeline::Rgba operator()(const pipeline::Rgba& s) const
    {
        // NaN fails the comparison and so counts as not clipped.
        const auto step = [](float v) { return v >= HistogramWorker::kClipThreshold ? 1.0f : 0.0f; };
        return {step(s.r), step(s.g), step(s.b), 1.0f};
    }
};

} // namespace

std::shared_ptr<HistogramWorker> HistogramWorker::make(Compute compute)
{
    return std::shared_ptr<HistogramWorker>(new HistogramWorker(std::move(compute)));
}

HistogramWorker::HistogramWorker(Compute compute)
    : m_compute(compute ? std::move(compute) : Compute(&HistogramWorker::computeHistogram))
    , m_queue(platform::SerialQueue::make("vellomarine.histogram", platform::QualityOfService::userInitiated))
{
}

HistogramWorker::~HistogramWorker() = default;

void HistogramWorker::setOnResult(OnResult onResult) { m_onResult = std::move(onResult); }

HistogramWorker::Request HistogramWorker::nextRequest()
{
    std::lock_guard lock(m_lock);
    // Incrementing first makes the first sequence 1, which submit accepts because m_received
    // starts at 0.
    return {m_generation, ++m_requested};
}

void HistogramWorker::advanceGeneration()
{
    std::lock_guard lock(m_lock);
    ++m_generation;
    // The waiting image belongs to the generation just ended. The sequence counters run on, so
    // numbers drawn later are still higher than any accepted before.
    m_pending.reset();
}

void HistogramWorker::submit(const pipeline::Image& image, Request request)
{
    {
        std::lock_guard lock(m_lock);
        // With sequence 5 accepted, a 4 arriving late is dropped, while a 6 replaces whatever is
        // still waiting.
        if (request.generation != m_generation || request.sequence <= m_received)
            return;
        m_received = request.sequence;
        m_pending = image;
        // The running drain checks m_pending under this same lock before it clears m_busy, so it
        // picks this image up without a second post.
        if (m_busy)
            return;
        m_busy = true;
    }
    std::weak_ptr<HistogramWorker> weak = weak_from_this();
    m_queue->async([weak] {
        if (auto self = weak.lock()) {
            self->drain();
            // The worker must not end on its own queue, which cannot join itself.
            releaseOffQueue(std::move(self));
        }
    });
}

void HistogramWorker::drain()
{
    std::unique_lock lock(m_lock);
    while (m_pending) {
        // Read under the same lock as the image: advanceGeneration empties the slot, so a waiting
        // image is of the current generation.
        const int generation = m_generation;
        const pipeline::Image image = std::move(*m_pending);
        m_pending.reset();
        // Computing without the lock lets submit replace the waiting image meanwhile; the loop
        // then goes on with the newest.
        lock.unlock();
        std::optional<Histogram> result;
        try {
            result = m_compute(image, context());
        } catch (const std::exception&) {
            // A failed computation keeps the previous histogram on screen.
        }
        std::weak_ptr<HistogramWorker> weak = weak_from_this();
        platform::mainQueue().async([weak, result = std::move(result), generation]() mutable {
            if (const auto self = weak.lock())
                self->deliver(std::move(result), generation);
        });
        lock.lock();
    }
    m_busy = false;
}

void HistogramWorker::deliver(std::optional<Histogram> result, int generation)
{
    if (!result)
        return;
    {
        // The lock ends before the callback runs, so the callback may itself request or submit
        // without deadlocking on this mutex.
        std::lock_guard lock(m_lock);
        if (generation != m_generation)
            return;
    }
    if (m_onResult)
        m_onResult(std::move(*result));
}

const pipeline::RenderContext& HistogramWorker::context()
{
    // Built on first use. No lock is needed because only drain calls this, on the worker's serial
    // queue.
    if (!m_context)
        m_context = pipeline::makeSessionContext(pipeline::CommandQueue::make("vellomarine.histogram"), false, true);
    return *m_context;
}

std::optional<Histogram> HistogramWorker::computeHistogram(const pipeline::Image& image,
                                                           const pipeline::RenderContext& context)
{
    const pipeline::Rect extent = image.extent();
    // The negated comparisons also turn away a NaN size.
    if (image.isNull() || !(extent.width > 0) || !(extent.height > 0))
        return std::nullopt;
    const pipeline::Image screen = pipeline::colorClamped(pipeline::linearToSRGB(image));
    const pipeline::Image histogram = pipeline::areaHistogram(screen, extent, kBinCount, 1.0f);
    // The mask reads the linear image, not the encoded one, because the threshold is a linear
    // value. Averaging its zeros and ones gives the share: 25 clipped pixels of 100 give 0.25.
    const pipeline::Image mask = pipeline::applyColorKernel(qvClipMask{}, extent, std::array{image});
    const pipeline::Image average = mask.isNull() ? pipeline::Image() : pipeline::areaAverage(mask, extent);
    if (histogram.isNull() || average.isNull())
        return std::nullopt;
    Histogram result;
    result.bins.resize(4 * kBinCount);
    std::array<float, 4> clipped{};
    try {
        context.render(histogram, {0, 0, kBinCount, 1}, result.bins.data(), result.bins.size());
        context.render(average, {0, 0, 1, 1}, clipped.data(), clipped.size());
    } catch (const pipeline::RenderTaskError&) {
        return std::nullopt;
    }
    result.clipped = {clipped[0], clipped[1], clipped[2]};
    return result;
}

} // namespace canvas
