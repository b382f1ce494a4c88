/*
 * Follows a white point pick from the click to the edit. The model asks the canvas for a
 * measurement, and the fake keeps the answer pending so that the test can deliver it in time, too
 * late or as a failure. A good answer sets temperature and tint in one undo step and ends the
 * eyedropper. An answer for a photo no longer shown has no effect.
 */
#include "EditorFakes.h"

#include "support/DngWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using editor_testing::EditorHarness;

namespace {

// Adds a RAW photo backed by a real DNG file, shown with the eyedropper on. The folder is a
// member, so the file exists as long as the harness does.
struct RawHarness : EditorHarness {
    RawHarness()
    {
        const auto file = folder.path() / "pick.dng";
        EXPECT_TRUE(testing_support::writeBayerDng(file, {}));
        raw = core::Photo{.url = file, .name = "pick", .isRaw = true};
        library->visible.push_back(raw);
        model->showPhoto(raw);
        model->status().setEyedropper(true);
    }
    testing_support::TempFolder folder;
    core::Photo raw;
};

} // namespace

TEST(WhitePoint, APickReplacesTemperatureAndTintClampedAsOneStep)
{
    RawHarness h;
    core::Adjustments warm;
    warm.temperature = 20;
    warm.exposure = 0.5;
    h.model->adjust().setValue(warm);
    h.model->pickWhitePoint(32, 24);
    ASSERT_EQ(h.canvas->picks.size(), 1u);
    // Both values are out of range: 400 is cut to 150 and -130 to -100.
    h.canvas->pendingPick(400, -130, false);
    EXPECT_EQ(h.model->adjust().value().temperature, 150);
    EXPECT_EQ(h.model->adjust().value().tint, -100);
    EXPECT_EQ(h.model->adjust().value().exposure, 0.5);
    EXPECT_FALSE(h.model->status().eyedropper());
    ASSERT_EQ(h.model->undoStack(h.raw.url).size(), 1u);
    // The step holds the edit as it was before the pick, so one undo brings back temperature 20.
    EXPECT_EQ(h.model->undoStack(h.raw.url).back(), warm);
}

TEST(WhitePoint, FailedAndStalePicksChangeNothing)
{
    RawHarness h;
    h.model->pickWhitePoint(1, 1);
    h.canvas->pendingPick(10, 10, true);
    EXPECT_EQ(h.model->adjust().value(), core::Adjustments{});
    EXPECT_TRUE(h.model->status().eyedropper()) << "a failed pick keeps the eyedropper";
    EXPECT_EQ(h.library->warnings.size(), 1u) << "on a RAW photo the patch could not be measured: the user is told";

    h.model->pickWhitePoint(1, 1);
    // Copied because a later pick puts its own answer in this place.
    auto late = h.canvas->pendingPick;
    h.model->showPhoto(h.at(0));
    late(10, 10, true);
    late(10, 10, false);
    EXPECT_EQ(h.model->adjust().value(), core::Adjustments{});
    EXPECT_TRUE(h.model->undoStack(h.at(0).url).empty());
    EXPECT_EQ(h.library->warnings.size(), 1u) << "a stale pick is dropped silently";

    h.model->status().setEyedropper(true);
    h.model->pickWhitePoint(1, 1);
    h.canvas->pendingPick(0, 0, true);
    EXPECT_EQ(h.library->warnings.size(), 1u) << "a photo that is not RAW has nothing to measure; no notice";
}
