/*
 * Drives the editor model through fakes and a hand-moved clock to pin down what happens when the
 * shown photo changes. A show reaches the canvas at once, while the session load behind it is
 * either requested immediately or put off when shows follow each other quickly. The tests then
 * answer a recorded request by calling its completion themselves, so they choose whether a result
 * arrives in time, late or as a failure. The fake session store also records which photos are
 * wanted, which one is protected and when sessions are released.
 */
#include "EditorFakes.h"

#include <gtest/gtest.h>

using editor_testing::EditorHarness;
using editor_testing::fakeSession;

namespace {

struct BurstCase {
    const char* name;
    // Seconds between the first and the second show. The limit is exclusive: 0.34 defers and 0.35
    // does not.
    double gap;
    bool deferred;
};

} // namespace

TEST(PhotoSwitching, ShowsCloserThanTheBurstIntervalDeferTheOpen)
{
    const BurstCase cases[] = {
        {"0.34 s apart: a burst", 0.34, true},
        {"0.35 s apart: no burst", 0.35, false},
    };
    for (const BurstCase& c : cases) {
        SCOPED_TRACE(c.name);
        EditorHarness h;
        h.model->showPhoto(h.at(0));
        ASSERT_EQ(h.sessions.urgentRequests().size(), 1u) << "the first show is never a burst";
        h.advance(c.gap);
        h.model->showPhoto(h.at(1));
        EXPECT_EQ(h.canvas->shown.size(), 2u) << "the canvas switches at once either way";
        EXPECT_EQ(h.sessions.urgentRequests().size(), c.deferred ? 1u : 2u);
        // 0.149 s and then 0.151 s after the second show bracket the 0.15 s delay. In the case
        // without a burst the count is already 2 and must stay there, so the open is not repeated.
        h.advance(0.149);
        EXPECT_EQ(h.sessions.urgentRequests().size(), c.deferred ? 1u : 2u);
        h.advance(0.002);
        ASSERT_EQ(h.sessions.urgentRequests().size(), 2u);
        EXPECT_EQ(h.sessions.urgentRequests().back().photo, h.at(1));
    }
}

TEST(PhotoSwitching, TenQuickStepsOpenOnlyThePhotoWhereTheUserStops)
{
    EditorHarness h;
    h.model->showPhoto(h.at(0));
    const std::size_t before = h.sessions.urgentRequests().size();
    double lastShow = 0;
    for (int i = 1; i <= 10; ++i) {
        // Steps of 0.1 s are shorter than both the 0.35 s burst interval and the 0.15 s delay, so
        // each show replaces the waiting open before it can run.
        h.tick(0.1);
        lastShow = h.clock.now();
        h.model->showPhoto(h.at(i));
    }
    h.tick(1.0);
    const auto opens = h.sessions.urgentRequests();
    ASSERT_EQ(opens.size(), before + 1);
    EXPECT_EQ(opens.back().photo, h.at(10));
    EXPECT_NEAR(opens.back().at - lastShow, 0.15, 0.006) << "0.15 s after the last show";
}

TEST(PhotoSwitching, AStaleSessionResultChangesNothing)
{
    EditorHarness h;
    h.model->showPhoto(h.at(0));
    // Copied now because the next show adds a request of its own, after which back() is no longer
    // this one.
    const auto firstLoad = h.sessions.urgentRequests().back().completion;
    // Past the burst interval, so the second photo's load is requested at once.
    h.advance(1.0);
    h.model->showPhoto(h.at(1));
    ASSERT_TRUE(h.model->status().isLoading());
    firstLoad(fakeSession(h.at(0)));
    // A null session means the load failed. Coming from the earlier photo, it must not mark the
    // current one as failed or make the canvas forget it.
    firstLoad(nullptr);
    EXPECT_TRUE(h.canvas->installed.empty());
    EXPECT_TRUE(h.canvas->forgotten.empty());
    EXPECT_FALSE(h.model->status().failed());
    EXPECT_EQ(h.model->status().imageSize(), (editor::EditorStatus::Size{0, 0}));

    // A larger-session request makes the show's own load stale too; so does leaving.
    const auto showLoad = h.sessions.urgentRequests().back().completion;
    h.canvas->callbacks.onNeedsLargerSession(fakeSession(h.at(1)));
    showLoad(fakeSession(h.at(1)));
    EXPECT_TRUE(h.canvas->installed.empty());
    const auto largerLoad = h.sessions.urgentRequests().back().completion;
    h.model->leaveEditor();
    largerLoad(fakeSession(h.at(1)));
    EXPECT_TRUE(h.canvas->installed.empty());
}

TEST(PhotoSwitching, ACurrentSessionResultIsInstalledAndLoadingWaitsForTheFirstFrame)
{
    EditorHarness h;
    h.model->showPhoto(h.at(0));
    h.sessions.urgentRequests().back().completion(fakeSession(h.at(0), 6000, 4000));
    ASSERT_EQ(h.canvas->installed.size(), 1u);
    EXPECT_EQ(h.model->status().imageSize(), (editor::EditorStatus::Size{6000, 4000}));
    EXPECT_EQ(h.model->status().asShotKelvin(), 5200);
    EXPECT_TRUE(h.model->status().isLoading());
    // Installing the session sets the size and white balance, but only the canvas reporting a
    // rendered frame for this photo ends the loading state.
    h.canvas->callbacks.onPhotoRendered(h.at(0).url);
    EXPECT_FALSE(h.model->status().isLoading());

    h.advance(1);
    h.model->showPhoto(h.at(1));
    // A failure of the current load ends loading without waiting for a frame, as none will come.
    h.sessions.urgentRequests().back().completion(nullptr);
    EXPECT_TRUE(h.model->status().failed());
    EXPECT_FALSE(h.model->status().isLoading());
    EXPECT_EQ(h.canvas->forgotten, std::vector<std::filesystem::path>{h.at(1).url});
}

TEST(PhotoSwitching, TheWantedSetIsThePhotoAndItsTwoNeighbours)
{
    EditorHarness h;
    h.model->showPhoto(h.at(7));
    ASSERT_FALSE(h.sessions.wanted.empty());
    EXPECT_EQ(h.sessions.wanted.back().first, (std::set<std::filesystem::path>{h.at(6).url, h.at(7).url, h.at(8).url}));
    EXPECT_FALSE(h.sessions.wanted.back().second);
    EXPECT_EQ(h.sessions.protectedURL, h.at(7).url);

    h.advance(1);
    h.model->showPhoto(h.at(0));
    EXPECT_EQ(h.sessions.wanted.back().first, (std::set<std::filesystem::path>{h.at(0).url, h.at(1).url}))
        << "the first photo has one neighbour";

    h.advance(1);
    // This photo is not in the visible list, so it has no position and no neighbours to keep.
    const core::Photo outside = editor_testing::photo("elsewhere");
    h.model->showPhoto(outside);
    EXPECT_EQ(h.sessions.wanted.back().first, std::set<std::filesystem::path>{outside.url});
}

TEST(PhotoSwitching, StepsSlideInTheirDirectionAndSetTheStep)
{
    EditorHarness h;
    h.model->showPhoto(h.at(7));
    EXPECT_FALSE(h.canvas->shown.back().slide) << "the first show never slides";
    h.advance(1);
    h.model->showPhoto(h.at(8));
    EXPECT_EQ(h.canvas->shown.back().slide, 1.0);
    EXPECT_EQ(h.model->lastStep(), 1);
    h.advance(1);
    h.model->showPhoto(h.at(7));
    EXPECT_EQ(h.canvas->shown.back().slide, -1.0);
    EXPECT_EQ(h.model->lastStep(), -1);
    // Going back gives the same three photos as the first show: the set follows the position and
    // not the direction.
    EXPECT_EQ(h.sessions.wanted.back().first, (std::set<std::filesystem::path>{h.at(6).url, h.at(7).url, h.at(8).url}));
    h.advance(1);
    h.model->showPhoto(h.at(7));
    EXPECT_FALSE(h.canvas->shown.back().slide) << "the same photo again";
    h.advance(1);
    h.model->showPhoto(editor_testing::photo("elsewhere"));
    EXPECT_FALSE(h.canvas->shown.back().slide);
    EXPECT_EQ(h.model->lastStep(), -1) << "kept when a position is unknown";
}

TEST(PhotoSwitching, ACachedSessionIsUsedWithoutALoad)
{
    EditorHarness h;
    auto session = fakeSession(h.at(3), 5000, 3000);
    session->displayScale = 1;
    h.sessions.cached[h.at(3).url] = session;
    h.model->showPhoto(h.at(3));
    EXPECT_TRUE(h.sessions.requests.empty());
    EXPECT_TRUE(h.canvas->shown.back().hadSession);
    EXPECT_EQ(h.model->status().imageSize(), (editor::EditorStatus::Size{5000, 3000}));
    EXPECT_TRUE(h.model->status().isLoading()) << "until the first frame";
}

TEST(PhotoSwitching, LeavingTheEditorSavesAndLetsTheSessionsGo)
{
    EditorHarness h;
    h.model->showPhoto(h.at(2));
    h.model->adjust().setValue(EditorHarness::exposed(1));
    h.model->leaveEditor();
    // The clock has not moved since the edit, so this commit comes from leaving and not from the
    // autosave.
    ASSERT_EQ(h.library->commits.size(), 1u);
    EXPECT_EQ(h.library->commits.back().edit, EditorHarness::exposed(1));
    // Leaving keeps the photo just left in the wanted set and passes true with it, where a show
    // passes false.
    EXPECT_EQ(h.sessions.wanted.back(), (std::pair{std::set<std::filesystem::path>{h.at(2).url}, true}));
    EXPECT_FALSE(h.sessions.protectedURL);
    EXPECT_FALSE(h.model->photo());
    EXPECT_EQ(h.canvas->deactivations, 1);
    EXPECT_EQ(h.sessions.releases, 1);

    h.model->showPhoto(h.at(3));
    EXPECT_EQ(h.sessions.urgentRequests().back().photo, h.at(3)) << "the first show after leaving is no burst";
    // Long past the 0.8 s autosave delay, so a timer left running would have added a second commit
    // by now.
    h.advance(5);
    EXPECT_EQ(h.library->commits.size(), 1u) << "the cancelled autosave never runs";
}
