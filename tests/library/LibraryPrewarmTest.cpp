/*
 * Checks which selections in the library make the store open a photo ahead of use, and at what
 * scale. The fixture swaps the session store's open service for one that notes each request in a
 * shared log and then reports an error, so no session has to be built from pixels. Time comes from
 * a manual clock: a test selects, advances the clock, drains the main queue and then polls the
 * log, because the opens arrive from a background queue.
 */
#include "StoreHarness.h"

#include "library/LibraryStore.h"
#include "pipeline/admission/RenderWork.h"
#include "pipeline/session/SessionOperation.h"
#include "pipeline/session/SessionStore.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

namespace fs = std::filesystem;
using library_testing::drainUntil;
using library_testing::StoreHarness;

/// Opens asked of the session store, recorded from its background queue.
struct OpenLog {
    std::mutex mutex; // guards `photos` and `scales`
    std::vector<fs::path> photos;
    std::vector<double> scales;

    // Locks because a test polls this while the background queue may be appending.
    std::size_t count()
    {
        const std::lock_guard lock(mutex);
        return photos.size();
    }
};

class SelectionPrewarm : public ::testing::Test {
protected:
    platform::ManualClock m_clock;
    // Declared after the clock it refers to: members are destroyed in reverse order, so the
    // override ends while the clock still exists.
    platform::ScopedClockOverride m_override{m_clock};
    std::shared_ptr<OpenLog> m_opens = std::make_shared<OpenLog>();

    std::unique_ptr<library::LibraryStore> makeStore(const StoreHarness& harness,
                                                     std::optional<core::PixelSize> windowCanvas = std::nullopt)
    {
        auto setup = harness.setup();
        setup.estimatedCanvas = [windowCanvas] { return windowCanvas; };
        // Captures the shared pointer and not the fixture, so an open still running on the queue
        // keeps the log alive.
        setup.makeSessions = [opens = m_opens](std::int64_t budget) {
            pipeline::SessionStore::Services services = pipeline::SessionStore::defaultServices();
            services.open = [opens](const core::Photo& photo, const core::Adjustments&, bool,
                                    const pipeline::PhotoSession::IsCancelled&, double scale)
                -> pipeline::PhotoSession::OpenResult {
                const std::lock_guard lock(opens->mutex);
                opens->photos.push_back(photo.url);
                opens->scales.push_back(scale);
                // The request is logged first and fails afterwards; the tests look only at what
                // was asked for.
                return std::unexpected(core::ExportError::unreadable);
            };
            // One byte for each photo, so that the size of a photo plays no part in whether its
            // open is admitted.
            services.workBytes = [](const core::Photo&) { return std::int64_t{1}; };
            // A gate of its own: the machine's memory pressure would refuse background opens.
            services.gate = pipeline::RenderWork::make(std::uint64_t{16} << 30, nullptr, 0.0);
            return pipeline::SessionStore::make(
                std::make_shared<pipeline::OperationQueue>("urgent", platform::QualityOfService::userInteractive),
                std::make_shared<pipeline::OperationQueue>("background", platform::QualityOfService::utility), budget,
                services);
        };
        return std::make_unique<library::LibraryStore>(setup);
    }

    // Drains after moving the clock, so delayed work that has just come due runs before this
    // returns.
    void advance(double seconds)
    {
        m_clock.advance(seconds);
        platform::mainQueue().drain();
    }
};

TEST_F(SelectionPrewarm, OnlyASelectionThatRestsOpensItsPhotoInTheBackground)
{
    StoreHarness harness;
    const fs::path folder = harness.makePhotoFolder("Warm", 3);
    auto store = makeStore(harness);
    store->addFolder(folder);
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));
    const core::Photo first = store->visible()[0];
    const core::Photo second = store->visible()[1];

    store->select({first.url});
    advance(0.3);
    store->select({second.url}); // within 0.4 s: the first photo's warm-up never runs
    advance(0.3);
    // 0.6 s have passed in all, but the second selection has rested for only 0.3 s.
    EXPECT_EQ(m_opens->count(), 0u);
    // The second selection is now 0.5 s old, past the 0.4 s delay.
    advance(0.2);
    ASSERT_TRUE(drainUntil([&] { return m_opens->count() == 1; }));
    EXPECT_EQ(m_opens->photos[0], second.url);

    store->select({first.url, second.url});
    advance(1.0);
    store->openInEditor(first);
    advance(1.0);
    platform::mainQueue().drain();
    EXPECT_EQ(m_opens->count(), 1u) << "two selected, then editing: nothing more is warmed";
}

TEST_F(SelectionPrewarm, WithoutAStoredCanvasSizeTheWindowsEstimateSetsTheScale)
{
    // No canvas size was ever stored: the photos (32 × 24) fit a canvas of 8 × 12 pixels at a
    // quarter, not at the half used when nothing is known.
    StoreHarness harness;
    const fs::path folder = harness.makePhotoFolder("Estimate", 1);
    auto store = makeStore(harness, core::PixelSize{8, 12});
    store->addFolder(folder);
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));
    ASSERT_TRUE(store->meta().contains(store->visible()[0].url));

    store->select({store->visible()[0].url});
    advance(0.4);
    ASSERT_TRUE(drainUntil([&] { return m_opens->count() == 1; }));
    // The width decides: 8 / 32 = 0.25 is less than 12 / 24 = 0.5, and only the smaller ratio fits
    // both sides.
    EXPECT_DOUBLE_EQ(m_opens->scales[0], 0.25);
}

} // namespace
