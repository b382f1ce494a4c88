/*
 * Checks the histogram calculation on small images with known colours, then the worker that
 * decides which requests are computed and which results are delivered. For the worker, the
 * calculation is replaced by a recorder that reports image widths, so a width identifies its
 * request. Computation runs on the worker's serial queue and results arrive through the main
 * queue, so a test has to wait for the first and then drain the second before it looks at
 * deliveries.
 */
#include "canvas/HistogramWorker.h"
#include "pipeline/engine/RenderEngine.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <numeric>

using canvas::Histogram;
using canvas::HistogramWorker;

namespace {

pipeline::Image flatImage(pipeline::Rgba colour, double width = 40, double height = 30)
{
    return pipeline::Image::constant(colour).cropped({0, 0, width, height});
}

std::optional<Histogram> compute(const pipeline::Image& image)
{
    return HistogramWorker::computeHistogram(image, *pipeline::RenderEngine::shared().context());
}

float channelSum(const Histogram& histogram, int channel)
{
    // Channels are interleaved, four floats to a bin: channel 2 of bin 63 is at 4 × 63 + 2 = 254.
    float sum = 0;
    for (int bin = 0; bin < HistogramWorker::kBinCount; ++bin)
        sum += histogram.bins[static_cast<std::size_t>(4 * bin + channel)];
    return sum;
}

} // namespace

TEST(HistogramWorker, ClippedSharesAndBinsOfFlatImages)
{
    struct Case {
        const char* name;
        pipeline::Rgba colour;
        std::array<float, 3> clipped;
        int redBin; ///< where all of red falls
    };
    // Colours are linear: 0.2140 is about 0.5 on the sRGB curve, hence bin 31 and not 0.214 × 64 ≈
    // 13. The clipping limit is inclusive at 0.998. Values outside 0 to 1 land in the end bins,
    // and those below black do not count as clipped.
    const Case cases[] = {
        {"all white", {1, 1, 1, 1}, {1, 1, 1}, 63},
        {"mid grey", {0.2140f, 0.2140f, 0.2140f, 1}, {0, 0, 0}, 31},
        {"exactly at the threshold", {0.998f, 0.5f, 0.0f, 1}, {1, 0, 0}, 63},
        {"brighter than white", {4.0f, 0.2f, 0.2f, 1}, {1, 0, 0}, 63},
        {"below black", {-0.5f, 0.2f, 0.2f, 1}, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = compute(flatImage(c.colour));
        ASSERT_TRUE(result);
        ASSERT_EQ(result->bins.size(), 256u);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(result->clipped[static_cast<std::size_t>(channel)],
                        c.clipped[static_cast<std::size_t>(channel)], 1e-6);
        EXPECT_NEAR(result->bins[static_cast<std::size_t>(4 * c.redBin)], 1.0f, 1e-5);
    }
}

TEST(HistogramWorker, EachChannelsBinsSumToOne)
{
    // A ramp spreads the values over many bins.
    std::vector<pipeline::Rgba> pixels;
    // Dividing by 96 and 49 makes the first two channels reach exactly 1. The third peaks at 96 ×
    // 49 / 4656 ≈ 1.01, so one pixel past white must still be counted for its sum to hold.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 97; ++x)
            pixels.push_back({x / 96.0f, y / 49.0f, (x * y) / 4656.0f, 1});
    const auto image =
        pipeline::Image::fromPixels(std::make_shared<const std::vector<pipeline::Rgba>>(std::move(pixels)), 97, 50);
    const auto result = compute(image);
    ASSERT_TRUE(result);
    // The fourth channel is included, so what it stores has to sum to one as well.
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_NEAR(channelSum(*result, channel), 1.0f, 1e-5) << "channel " << channel;
}

TEST(HistogramWorker, AnImageWithoutAreaGivesNoHistogram)
{
    EXPECT_FALSE(compute(flatImage({1, 1, 1, 1}, 0, 30)));
    EXPECT_FALSE(compute(pipeline::Image()));
}

namespace {

/// A worker whose computation reports the width of each image it gets and can be held while it
/// runs.
struct RecordingWorker {
    // Guards the two flags and the computed list, which the worker's thread writes. Tests read the
    // list only after syncing the queue; the delivered list is filled while the main queue is
    // drained.
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool running = false;
    std::vector<int> computed;
    std::vector<int> delivered;
    std::shared_ptr<HistogramWorker> worker;

    RecordingWorker()
    {
        worker = HistogramWorker::make([this](const pipeline::Image& image, const pipeline::RenderContext&) {
            std::unique_lock lock(mutex);
            running = true;
            changed.notify_all();
            // Waiting gives up the mutex, so release() can take it and clear the flag. When
            // nothing is held, the computation passes straight through.
            changed.wait(lock, [this] { return !held; });
            running = false;
            const int width = static_cast<int>(image.extent().width);
            computed.push_back(width);
            Histogram result;
            result.bins.assign(256, 0);
            result.clipped = {static_cast<float>(width), 0, 0};
            return std::optional<Histogram>(result);
        });
        worker->setOnResult([this](Histogram result) { delivered.push_back(static_cast<int>(result.clipped[0])); });
    }
    void hold()
    {
        std::lock_guard lock(mutex);
        held = true;
    }
    // Call hold() first. Otherwise the computation may start and finish before the flag is looked
    // at, and the wait would not end.
    void waitUntilRunning()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return running; });
    }
    void release()
    {
        {
            std::lock_guard lock(mutex);
            held = false;
        }
        changed.notify_all();
    }
    void finish()
    {
        // The empty job returns after the jobs queued before it, so their results are already
        // posted when the main queue is drained.
        worker->queue()->sync([] {});
        platform::mainQueue().drain();
    }
};

} // namespace

TEST(HistogramWorker, OnlyTheNewestImageOfTheCurrentPhotoIsComputed)
{
    RecordingWorker r;
    const auto first = r.worker->nextRequest();
    r.worker->advanceGeneration();
    r.worker->submit(flatImage({1, 1, 1, 1}, 1), first);
    r.finish();
    EXPECT_TRUE(r.computed.empty()) << "an image of the previous photo is ignored";

    // Submitted in the reverse of the order they were requested in: age is decided by the request,
    // not by the time of submission.
    HistogramWorker::Request four = r.worker->nextRequest();
    HistogramWorker::Request five = r.worker->nextRequest();
    r.worker->submit(flatImage({1, 1, 1, 1}, 5), five);
    r.worker->submit(flatImage({1, 1, 1, 1}, 4), four);
    r.finish();
    EXPECT_EQ(r.computed, std::vector<int>{5}) << "4 after 5 is not newer";

    // While 6 is computed, 7 waits and 8 replaces it.
    const auto six = r.worker->nextRequest();
    const auto seven = r.worker->nextRequest();
    const auto eight = r.worker->nextRequest();
    r.hold();
    r.worker->submit(flatImage({1, 1, 1, 1}, 6), six);
    // Image 6 must have left the waiting slot before 7 is submitted, or 7 would replace 6 instead
    // of waiting behind it.
    r.waitUntilRunning();
    r.worker->submit(flatImage({1, 1, 1, 1}, 7), seven);
    r.worker->submit(flatImage({1, 1, 1, 1}, 8), eight);
    r.release();
    r.finish();
    EXPECT_EQ(r.computed, (std::vector<int>{5, 6, 8}));
    EXPECT_EQ(r.delivered, (std::vector<int>{5, 6, 8}));
}

TEST(HistogramWorker, AResultComputedBeforeAPhotoSwitchIsDropped)
{
    RecordingWorker r;
    r.worker->submit(flatImage({1, 1, 1, 1}, 3), r.worker->nextRequest());
    // Only the worker's queue is waited for. The result for 3 exists but is not yet delivered when
    // the generation advances, so the drop has to happen at delivery.
    r.worker->queue()->sync([] {});
    r.worker->advanceGeneration();
    platform::mainQueue().drain();
    EXPECT_EQ(r.computed, std::vector<int>{3});
    EXPECT_TRUE(r.delivered.empty());
}
