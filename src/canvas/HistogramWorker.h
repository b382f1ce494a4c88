#pragma once

#include "pipeline/engine/Image.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {
class SerialQueue;
}

namespace pipeline {
class RenderContext;
}

namespace canvas {

/// The histogram the editor shows beside the photo: 64 bins of red, green, blue and alpha,
/// interleaved (bin i at 4i … 4i + 3; each channel's bins add up to 1), and the share of pixels
/// whose red, green and blue reach the clip threshold on the screen.
struct Histogram {
    std::vector<float> bins;
    std::array<float, 3> clipped{0, 0, 0};
};

/// Computes histograms of the edited photo off the main thread and off the render queue, one at
/// a time on its own serial queue "vellomarine.histogram", keeping only the newest image asked
/// for; results reach `onResult` on the main queue while the photo they were made for is still
/// shown.
///
/// Requests carry the photo generation and a sequence number drawn under `lock()` (the canvas
/// holds its inputs lock meanwhile: inputs first, worker second, never the reverse). An image of
/// another generation, or not newer than one already accepted, is dropped.
///
/// Thread contract: `submit`, `nextRequest` and `advanceGeneration` from any thread; the
/// computation and the context on the worker's queue only; `onResult` on the main queue. Owned
/// by `shared_ptr`; posted work holds it weakly.
class HistogramWorker : public std::enable_shared_from_this<HistogramWorker> {
public:
    using Compute = std::function<std::optional<Histogram>(const pipeline::Image&, const pipeline::RenderContext&)>;
    using OnResult = std::function<void(Histogram)>;

    static constexpr int kBinCount = 64;
    /// Linear screen value from which a channel counts as clipped.
    static constexpr float kClipThreshold = 0.998f;

    /// `compute` replaces the histogram computation (tests); empty is `computeHistogram`.
    static std::shared_ptr<HistogramWorker> make(Compute compute = {});
    ~HistogramWorker();

    /// Main thread.
    void setOnResult(OnResult onResult);

    struct Request {
        int generation = 0;
        std::uint64_t sequence = 0;
    };
    /// The current generation and a new sequence number for a request about to be made.
    Request nextRequest();
    /// A photo switch or stop: later results of the previous photo are dropped.
    void advanceGeneration();
    /// Offers `image` for `request`; computed unless stale or overtaken.
    void submit(const pipeline::Image& image, Request request);

    /// The default computation: 64 bins of the screen values (sRGB transfer curve, clamped to
    /// 0 … 1) and the clipped shares of the linear values. Nothing for an empty image or a
    /// render that fails.
    static std::optional<Histogram> computeHistogram(const pipeline::Image& image,
                                                     const pipeline::RenderContext& context);

    /// The worker's queue (tests wait on it).
    const std::shared_ptr<platform::SerialQueue>& queue() const { return m_queue; }

private:
    explicit HistogramWorker(Compute compute);
    void drain();
    void deliver(std::optional<Histogram> result, int generation);
    const pipeline::RenderContext& context();

    const Compute m_compute;
    std::shared_ptr<platform::SerialQueue> m_queue;
    std::shared_ptr<pipeline::RenderContext> m_context; // worker queue only
    OnResult m_onResult;                                 // main thread only

    std::mutex m_lock; // guards the fields below; never held while computing or calling out
    std::optional<pipeline::Image> m_pending;
    bool m_busy = false;
    int m_generation = 0;
    std::uint64_t m_requested = 0;
    std::uint64_t m_received = 0;
};

} // namespace canvas
