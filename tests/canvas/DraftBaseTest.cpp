#include "CanvasHarness.h"
#include "support/DngWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

/// While a RAW white balance is dragged the canvas draws draft bases; once the edits rest a
/// frame of its own, with no further input, replaces the draft by an exact base.
TEST(CanvasDraftBase, AnExactBaseFollowsOnceTheDragRests)
{
    testing_support::TempFolder folder;
    const auto file = folder / "drag.dng";
    testing_support::DngSpec spec{.width = 600, .height = 400};
    spec.scene = [](int x, int y) { return testing_support::SceneColour{0.1 + x / 1200.0, 0.2, 0.1 + y / 800.0}; };
    ASSERT_TRUE(testing_support::writeBayerDng(file, spec));
    const core::Photo photo{.url = file, .name = "drag", .isRaw = true};
    const auto session = openSession(photo, 0.5);
    ASSERT_TRUE(session);

    CanvasHarness harness(600, 400);
    harness.canvas->showPhoto(photo, {}, session, std::nullopt);
    harness.advance(0.2);
    core::Adjustments edit;
    for (int step = 1; step <= 6; ++step) {
        edit.temperature = step * 8.0;
        harness.canvas->setAdjustments(edit);
        harness.advance(CanvasHarness::kRefresh);
    }
    EXPECT_FALSE(session->baseExact) << "a draft stands while the user drags";
    harness.advance(0.6);
    EXPECT_TRUE(session->baseExact);
    EXPECT_EQ(session->baseParams->temperature, edit.temperature);
}
