/*
 * Sends the model late, foreign and failed answers through the canvas callbacks and session
 * completions, and checks that only those for the open photo have an effect. Results show in the
 * status, in the library's error message and in the fakes' lists.
 */
#include "EditorFakes.h"

#include <gtest/gtest.h>

using editor_testing::EditorHarness;
using editor_testing::fakeSession;

TEST(CanvasAnswers, FailuresOfOtherPhotosAreIgnored)
{
    EditorHarness h;
    // No photo is open yet, so even the photo shown next does not match.
    h.canvas->callbacks.onFailure(h.at(0).url, "GPU rendering failed.");
    h.model->showPhoto(h.at(0));
    h.canvas->callbacks.onFailure(std::nullopt, "GPU rendering failed.");
    h.canvas->callbacks.onFailure(h.at(1).url, "GPU rendering failed.");
    EXPECT_FALSE(h.model->status().failed());
    EXPECT_FALSE(h.library->errorMessage);

    h.canvas->callbacks.onFailure(h.at(0).url, "GPU rendering failed.");
    EXPECT_TRUE(h.model->status().failed());
    EXPECT_FALSE(h.model->status().isLoading());
    EXPECT_EQ(h.canvas->forgotten.back(), h.at(0).url);
    EXPECT_EQ(h.library->errorMessage, "GPU rendering failed.");
}

TEST(CanvasAnswers, FullResolutionLoadsOnlyForTheOpenPhoto)
{
    EditorHarness h;
    h.model->showPhoto(h.at(0));
    h.model->adjust().setValue(EditorHarness::exposed(1));
    const auto stale = fakeSession(h.at(5));
    // The canvas still gets an answer, an install without data, so its request does not stay
    // pending.
    h.canvas->callbacks.onNeedsFullResolution(stale);
    EXPECT_TRUE(h.sessions.fullLoads.empty());
    ASSERT_EQ(h.canvas->fullInstalls.size(), 1u);
    EXPECT_FALSE(h.canvas->fullInstalls[0].first) << "only ends the pending request";

    const auto shown = fakeSession(h.at(0));
    h.canvas->callbacks.onNeedsFullResolution(shown);
    ASSERT_EQ(h.sessions.fullLoads.size(), 1u);
    h.sessions.fullLoads[0].second(pipeline::PhotoSession::Full{});
    ASSERT_EQ(h.canvas->fullInstalls.size(), 2u);
    EXPECT_TRUE(h.canvas->fullInstalls[1].first);
    EXPECT_EQ(h.canvas->fullInstalls[1].second, shown);
}

TEST(CanvasAnswers, AnswersAfterTheModelIsGoneDoNothing)
{
    EditorHarness h;
    h.model->showPhoto(h.at(0));
    h.canvas->callbacks.onNeedsFullResolution(fakeSession(h.at(0)));
    // Both completions are copied out while the model exists, to be called after it is destroyed.
    auto completion = h.sessions.fullLoads.at(0).second;
    auto load = h.sessions.urgentRequests().back().completion;
    // Leaves an autosave waiting, so that a timer is due when the clock advances without a model.
    h.model->adjust().setValue(EditorHarness::exposed(1));
    h.model.reset();
    completion(std::nullopt);
    load(fakeSession(h.at(0)));
    h.advance(5); // the pending autosave and preload hold the model weakly
    SUCCEED();
}
