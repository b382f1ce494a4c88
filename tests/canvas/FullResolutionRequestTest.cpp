#include "CanvasHarness.h"

#include "pipeline/session/Viewport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

/// A photo wider than any full-resolution stage can be is drawn live at every zoomed frame.
/// Neither the load nor the re-stage timer may come back for it again and again: each would
/// render 16 500 pixels of width live four times a second, for as long as the view is zoomed.
TEST(CanvasFullResolution, APhotoTooLargeForAStageIsNeitherReloadedNorRestagedOnATimer)
{
    testing_support::TempFolder folder;
    const auto file = folder / "panorama.jpg";
    writeFlatJpeg(file, QColor(90, 120, 150), 16500, 64);
    CanvasHarness harness(800, 600);
    const core::Photo photo = photoAt(file);
    const auto session = openSession(photo, 0.05);
    ASSERT_TRUE(session);
    const auto requests = loadFullResolutionOnRequest(harness);
    harness.canvas->showPhoto(photo, {}, session, std::nullopt);
    harness.advance(0.2);
    harness.canvas->setZoom(4.0, std::nullopt);
    harness.advance(0.5);
    ASSERT_EQ(*requests, 1);
    ASSERT_TRUE(session->full);
    EXPECT_FALSE(pipeline::fullStagePossible(*session));
    EXPECT_FALSE(session->fullStage);

    core::Adjustments brighter;
    brighter.exposure = 0.5;
    harness.canvas->setAdjustments(brighter);
    harness.advance(1.0);
    const auto passes = harness.canvas->frames().passCount();
    harness.advance(2.0);
    EXPECT_EQ(*requests, 1) << "a loaded source is never asked for again";
    EXPECT_EQ(harness.canvas->frames().passCount(), passes) << "nothing is re-rendered while the view rests";
}
