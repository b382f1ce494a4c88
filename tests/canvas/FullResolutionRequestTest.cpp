#include "CanvasHarness.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const char* const kPhoto = "../shared/testdata/jpeg/google_pixel_gps.jpg";

} // namespace

/// A photo too large for a full-resolution stage loads a source without one. Once its earlier
/// stage went stale, that load must not set off another request, and another, frame after frame.
TEST(CanvasFullResolution, ALoadWithoutAStageIsNotRequestedAgainAndAgain)
{
    CanvasHarness harness(800, 600);
    const core::Photo photo = photoAt(kPhoto);
    const auto session = openSession(photo, 0.25);
    ASSERT_TRUE(session);
    auto requests = std::make_shared<int>(0);
    std::weak_ptr<canvas::Canvas> weak = harness.canvas;
    canvas::Canvas::Callbacks callbacks;
    callbacks.onNeedsFullResolution = [weak, requests](std::shared_ptr<pipeline::PhotoSession> asked) {
        ++*requests;
        const auto canvas = weak.lock();
        if (!canvas)
            return;
        auto full = asked->loadFull(core::Adjustments{}, [] { return false; });
        // The first load stages; later ones stand for a photo past the stage size limit.
        if (full && *requests > 1)
            full->stage.reset();
        canvas->installFullResolution(std::move(full), asked);
    };
    harness.canvas->setCallbacks(callbacks);
    harness.canvas->showPhoto(photo, {}, session, std::nullopt);
    harness.advance(0.2);
    harness.canvas->setZoom(4.0, std::nullopt);
    harness.advance(0.5);
    ASSERT_EQ(*requests, 1);
    ASSERT_TRUE(session->fullStage);

    // A new exposure leaves the stage stale; once the edit rests a fresh load is asked for once.
    core::Adjustments brighter;
    brighter.exposure = 0.5;
    harness.canvas->setAdjustments(brighter);
    harness.advance(1.0);
    EXPECT_EQ(*requests, 2);
    EXPECT_FALSE(session->fullStage);
    harness.advance(1.0);
    EXPECT_EQ(*requests, 2) << "no request loop for a photo without a possible stage";
}
