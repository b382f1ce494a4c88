/*
 * Drives the editor model through fakes and a clock the test moves by hand, to check when edits
 * are committed, when thumbnails and neighbouring photos are requested, and how the mask selection
 * follows an edit. The tests play the other side themselves: they call the completion of an urgent
 * request to deliver a session, then the canvas callback to report the first frame. Preloading
 * waits for that report, so the order matters. Edits go in through `adjust().setValue`, and their
 * effects are read from the lists the fakes keep.
 */
#include "EditorFakes.h"

#include <gtest/gtest.h>

using editor_testing::EditorHarness;
using editor_testing::fakeSession;

namespace {

/// Shows photo `index` with its session loaded and its first frame on screen.
void showLoaded(EditorHarness& h, int index)
{
    // Must come first: it adds the urgent request whose completion the next line takes from the
    // back of the list.
    h.model->showPhoto(h.at(index));
    h.sessions.urgentRequests().back().completion(fakeSession(h.at(index)));
    h.canvas->callbacks.onPhotoRendered(h.at(index).url);
}

} // namespace

TEST(Autosave, TenEditsATenthOfASecondApartSaveOnce)
{
    EditorHarness h;
    showLoaded(h, 0);
    double lastEdit = 0;
    // The edits fall at 0, 0.1 … 0.9 s. Each gap is far shorter than the 0.8 s wait, so every edit
    // but the last is overtaken by the next one before it is saved.
    for (int i = 1; i <= 10; ++i) {
        if (i > 1)
            h.tick(0.1);
        lastEdit = h.clock.now();
        h.model->adjust().setValue(EditorHarness::exposed(0.1 * i));
    }
    // 0.79 s after the last edit is just short of the wait; the longer tick below then passes it.
    h.tick(0.79);
    EXPECT_TRUE(h.library->commits.empty());
    h.tick(1.0);
    ASSERT_EQ(h.library->commits.size(), 1u);
    // Compares the time of the commit itself, because the clock already stands 1.79 s after the
    // last edit.
    EXPECT_NEAR(h.library->commits.front().at - lastEdit, 0.8, 0.006);
    EXPECT_EQ(h.library->commits.front().edit, EditorHarness::exposed(1.0));
    EXPECT_EQ(h.canvas->drawn.size(), 10u) << "one canvas update per change";
    EXPECT_EQ(h.canvas->thumbnailRequests.size(), 1u);
}

TEST(Autosave, SavingCommitsEveryTimeButAsksForAThumbnailOnlyForANewEdit)
{
    EditorHarness h;
    // Stored before the photo is shown, so the model starts with an edit equal to the library's.
    h.library->edits[h.at(0).url] = EditorHarness::exposed(0.5);
    showLoaded(h, 0);
    h.model->saveEdit();
    ASSERT_EQ(h.library->commits.size(), 1u);
    EXPECT_TRUE(h.canvas->thumbnailRequests.empty()) << "equal to the stored edit";

    h.model->adjust().setValue(EditorHarness::exposed(0.7));
    h.model->saveEdit();
    EXPECT_EQ(h.library->commits.size(), 2u);
    EXPECT_EQ(h.canvas->thumbnailRequests.size(), 1u);

    // The commit list goes away with the library, so from here only the thumbnail requests can be
    // checked: the new edit still asks for one.
    h.library.reset();
    h.model->adjust().setValue(EditorHarness::exposed(0.9));
    h.model->saveEdit(); // the library is gone: no commit, no crash
    EXPECT_EQ(h.canvas->thumbnailRequests.size(), 2u);
}

TEST(Autosave, ShowingAPhotoSetsItsEditSilentlyAndSavesTheOutgoingOne)
{
    EditorHarness h;
    h.library->edits[h.at(1).url] = EditorHarness::exposed(2);
    showLoaded(h, 0);
    h.model->adjust().setValue(EditorHarness::exposed(1));
    const std::size_t drawn = h.canvas->drawn.size();
    // Half a second is long enough for the preload, due after 0.3 s, but too short for the
    // autosave, due after 0.8 s. The commit checked below can therefore only come from the switch.
    h.advance(0.5);
    const std::size_t preloads = h.sessions.backgroundRequests().size();
    // The request for this photo is never completed, so it stays in the loading state for the rest
    // of the test.
    h.model->showPhoto(h.at(1));
    ASSERT_EQ(h.library->commits.size(), 1u) << "saved before switching";
    EXPECT_EQ(h.library->commits.back().photo, h.at(0).url);
    EXPECT_EQ(h.model->adjust().value(), EditorHarness::exposed(2));
    EXPECT_EQ(h.canvas->shown.back().edit, EditorHarness::exposed(2));
    EXPECT_EQ(h.canvas->drawn.size(), drawn) << "no change handler for a silent set";
    h.advance(5);
    EXPECT_EQ(h.library->commits.size(), 1u) << "no autosave for the shown edit";
    EXPECT_EQ(h.sessions.backgroundRequests().size(), preloads) << "no preload while loading";
}

TEST(Autosave, NeighboursArePreloadedOnceThePhotoIsOnScreen)
{
    EditorHarness h;
    h.library->edits[h.at(4).url] = EditorHarness::exposed(1);
    h.model->showPhoto(h.at(5));
    h.sessions.urgentRequests().back().completion(fakeSession(h.at(5)));
    h.advance(1);
    EXPECT_TRUE(h.sessions.backgroundRequests().empty()) << "not while the photo loads";
    h.canvas->callbacks.onPhotoRendered(h.at(5).url);
    // 0.29 s and then 0.02 s step across the 0.3 s delay, counted from the rendered report and not
    // from `showPhoto`.
    h.tick(0.29);
    EXPECT_TRUE(h.sessions.backgroundRequests().empty());
    h.tick(0.02);
    const auto preloads = h.sessions.backgroundRequests();
    ASSERT_EQ(preloads.size(), 2u);
    EXPECT_EQ(preloads[0].photo, h.at(6)) << "ahead first";
    EXPECT_EQ(preloads[1].photo, h.at(4));
    EXPECT_EQ(preloads[1].edit, EditorHarness::exposed(1));
    EXPECT_EQ(preloads[0].sizeHint, (editor::EditorSessions::Size{4000, 3000}));
    EXPECT_EQ(preloads[0].scale, 0.5) << "no canvas size yet";

    // A change cancels the background opens and preloads again 0.3 s after it.
    h.model->adjust().setValue(EditorHarness::exposed(0.3));
    EXPECT_EQ(h.sessions.backgroundCancels, 1);
    h.tick(0.31);
    // The fake's list keeps cancelled requests too: two from before the change and two from after
    // it.
    EXPECT_EQ(h.sessions.backgroundRequests().size(), 4u);
}

TEST(Autosave, ThePreloadStopsAtTheEndOfTheList)
{
    EditorHarness h;
    showLoaded(h, 1);
    // Lets the preloads for photo 1 go out first, so that `before` includes them and the later
    // difference belongs to photo 0 alone.
    h.advance(1);
    h.model->showPhoto(h.at(0)); // a step back: lastStep -1
    h.sessions.urgentRequests().back().completion(fakeSession(h.at(0)));
    h.canvas->callbacks.onPhotoRendered(h.at(0).url);
    const std::size_t before = h.sessions.backgroundRequests().size();
    h.advance(1);
    const auto preloads = h.sessions.backgroundRequests();
    // Going back from 1 to 0 makes index -1 the one ahead, which does not exist. Only the
    // neighbour behind, photo 1, is left to request.
    ASSERT_EQ(preloads.size(), before + 1);
    EXPECT_EQ(preloads.back().photo, h.at(1));
}

TEST(Autosave, AChangeInMaskModeRepairsTheMaskSelection)
{
    EditorHarness h;
    showLoaded(h, 0);
    core::LocalMask mask;
    // Two shapes are needed to tell the last from the first, and to have one remain when the
    // selected one is erased.
    mask.components.resize(2);
    core::Adjustments withMask;
    withMask.masks.push_back(mask);
    h.model->adjust().setValue(withMask);
    h.model->status().setMasking(true);
    int displayChanges = 0;
    h.model->setOnMaskDisplayChange([&] { ++displayChanges; });

    h.model->selectMask(mask.id, std::nullopt);
    EXPECT_EQ(h.model->masks().component(), mask.components.back().id) << "a mask alone selects its last shape";

    h.model->selectMask(mask.id, mask.components.front().id);
    // Works on a copy, so `mask` and `withMask` keep both ids for the comparisons that follow.
    core::Adjustments shapeGone = withMask;
    shapeGone.masks[0].components.erase(shapeGone.masks[0].components.begin());
    h.model->adjust().setValue(shapeGone);
    EXPECT_EQ(h.model->masks().component(), mask.components.back().id) << "the selected shape is gone";

    // A default edit holds no masks, so both the selected mask and its shape disappear in one
    // change.
    h.model->adjust().setValue(core::Adjustments{});
    EXPECT_FALSE(h.model->masks().selected()) << "the selected mask is gone";
    EXPECT_FALSE(h.model->masks().component());
    EXPECT_GE(displayChanges, 2);

    h.model->showPhoto(h.at(1));
    EXPECT_FALSE(h.model->status().masking()) << "showing another photo leaves mask mode";
}
