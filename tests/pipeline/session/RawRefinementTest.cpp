/*
 * Covers the sharper RAW base made in the background once the controls rest. A refinement develops
 * on its own worker queue, keeps its renderer between matching requests and hands back a texture
 * with the parameters it used. The preview tests check how controls are warmed with slightly
 * changed recipes. The schedule test drives a manual clock and the main queue by hand, so that
 * rest periods, late results and cancelling run in a fixed order.
 */
#include "pipeline/session/RawRefinement.h"

#include "pipeline/engine/CommandQueue.h"
#include "pipeline/engine/Texture.h"
#include "pipeline/session/PhotoSession.h"
#include "pipeline/session/RawPreview.h"
#include "pipeline/session/RefinementSchedule.h"
#include "pipeline/session/SessionTestSupport.h"
#include "pipeline/source/ImageSource.h"
#include "platform/Clock.h"
#include "platform/SerialQueue.h"
#include "support/DngWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace pipeline;
using session_tests::pumpUntil;
using testing_support::TempFolder;

namespace {

core::Photo writeRawPhoto(const TempFolder& folder)
{
    const auto file = folder / "photo.dng";
    testing_support::DngSpec spec{.width = 640, .height = 480};
    spec.scene = [](int x, int y) { return testing_support::SceneColour{0.1 + x / 1280.0, 0.2, 0.1 + y / 960.0}; };
    EXPECT_TRUE(testing_support::writeBayerDng(file, spec));
    return core::Photo{.url = file, .name = "photo", .isRaw = true};
}

/// Runs one refinement on the worker and waits for it.
std::optional<RawRefinement::Result> refineNow(RawRefinement& refinement, const core::Photo& photo,
                                               const core::Adjustments& edit, double scale, const Rect& extent,
                                               const std::optional<RawLinearCache::ReducedSnapshot>& seed = {})
{
    std::optional<RawRefinement::Result> result;
    // The refinement has to run on its worker. The synchronous call returns after the job has
    // ended, so writing to the local result by reference is sound. The first callback answers
    // whether the result is still wanted, the opposite sense to the cancel callback of a session's
    // open.
    refinement.worker()->sync(
        [&] { result = refinement.refine([] { return true; }, photo, edit, seed, scale, extent); });
    return result;
}

int renderersMade(RawRefinement& refinement)
{
    int made = 0;
    // The counter is read on the worker too, which puts the read behind jobs already queued there
    // and avoids a race with them.
    refinement.worker()->sync([&] { made = refinement.renderersMade(); });
    return made;
}

} // namespace

TEST(RawRefinement, DevelopsAtTheFittedSizeAndKeepsItsRendererForTheSameRequest)
{
    TempFolder folder;
    const auto photo = writeRawPhoto(folder);
    RawRefinement refinement;
    core::Adjustments edit;
    edit.exposure = 0.5;
    edit.shadows = 20;
    // The 640 × 480 photo at 300 / 640 gives 300 × 225, so scale and extent describe the same fit.
    const Rect fitted{0, 0, 300, 225};

    const auto first = refineNow(refinement, photo, edit, 300.0 / 640, fitted);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->texture->width(), 300);
    EXPECT_EQ(first->texture->height(), 225);
    EXPECT_EQ(first->params, edit.rawParams());
    EXPECT_GT(first->texture->pixel(150, 112).a, 0.99f);
    ASSERT_TRUE(first->linear.has_value()) << "the reduced copy travels back";

    edit.exposure = 1;
    // Only exposure has changed and the linear copy from the first run is passed back in, so the
    // renderer made for this photo, scale and extent serves again.
    ASSERT_TRUE(refineNow(refinement, photo, edit, 300.0 / 640, fitted, first->linear).has_value());
    EXPECT_EQ(renderersMade(refinement), 1);
    ASSERT_TRUE(refineNow(refinement, photo, edit, 200.0 / 640, {0, 0, 200, 150}).has_value());
    EXPECT_EQ(renderersMade(refinement), 2) << "another extent needs another renderer";

    // The check that follows runs on the worker, so it sees the state after the reset has taken
    // effect there.
    refinement.reset();
    bool kept = true;
    refinement.worker()->sync([&] { kept = refinement.hasRenderer(); });
    EXPECT_FALSE(kept);

    const core::Photo bitmap{.url = "../shared/testdata/jpeg/pentax_ist_d.jpg"};
    // The photo is not marked as RAW, so there is nothing to refine and the result is empty.
    EXPECT_FALSE(refineNow(refinement, bitmap, edit, 0.25, {0, 0, 384, 256}).has_value());
}

TEST(RawRefinement, ASessionsBinnedLinearCopyNeverStandsInForTheFullDevelopment)
{
    TempFolder folder;
    const auto photo = writeRawPhoto(folder);
    const double scale = 0.4; // under half: the session's first base bins
    const auto opened = PhotoSession::open(photo, {}, false, [] { return false; }, scale);
    ASSERT_TRUE(opened.has_value() && *opened);
    const auto& session = **opened;
    ASSERT_NE(session.linearCache, nullptr);
    const auto seed = session.linearCache->reducedSnapshot();
    ASSERT_TRUE(seed.has_value());
    // The session's copy merges pixels two by two, which is enough for a 256 × 192 base but holds
    // less detail than a full development.
    EXPECT_EQ(seed->reduced.reduction, 2);
    const Rect extent = session.display->extent();

    RawRefinement seeded;
    RawRefinement unseeded;
    const auto fromSeed = refineNow(seeded, photo, {}, session.displayScale, extent, seed);
    const auto alone = refineNow(unseeded, photo, {}, session.displayScale, extent);
    ASSERT_TRUE(fromSeed.has_value() && alone.has_value());
    // The three points lie near two corners and at the centre of the 256 × 192 base. Exact
    // equality is required: if the binned seed were used, its pixels would differ from those
    // developed without one.
    for (const auto& [x, y] : {std::pair{10, 10}, std::pair{128, 96}, std::pair{250, 180}}) {
        const Rgba a = fromSeed->texture->pixel(x, y);
        const Rgba b = alone->texture->pixel(x, y);
        EXPECT_EQ(a.r, b.r) << x << ", " << y;
        EXPECT_EQ(a.g, b.g) << x << ", " << y;
        EXPECT_EQ(a.b, b.b) << x << ", " << y;
    }
}

TEST(RawPreview, WarmsTheRecipeAndThreeNudgedCopies)
{
    core::Adjustments untouched;
    // Neutral controls are moved by a tiny step, enough to make them active with hardly any change
    // to the picture; the last recipe is the edit itself.
    const auto recipes = RawPreview::warmRecipes(untouched);
    EXPECT_EQ(recipes[0].shadows, 0.01);
    EXPECT_EQ(recipes[0].highlights, -0.01);
    EXPECT_EQ(recipes[0].contrast, 0.01);
    EXPECT_EQ(recipes[0].white, 0.01);
    EXPECT_EQ(recipes[0].black, -0.01);
    EXPECT_EQ(recipes[1].temperature, 1);
    EXPECT_EQ(recipes[1].tint, 1);
    EXPECT_EQ(recipes[1].exposure, 0.01);
    EXPECT_EQ(recipes[2].dehaze, 0.01);
    EXPECT_EQ(recipes[3], untouched);

    core::Adjustments edge;
    edge.shadows = -40;
    edge.temperature = 150;
    edge.exposure = 4;
    // Shadows at -40 are set to 0.01 rather than moved by it, while temperature and exposure step
    // back from their high values, 150 to 149 and 4 to 3.99.
    const auto nudged = RawPreview::warmRecipes(edge);
    EXPECT_EQ(nudged[0].shadows, 0.01);
    EXPECT_EQ(nudged[1].temperature, 149);
    EXPECT_EQ(nudged[1].exposure, 3.99);

    TempFolder folder;
    const auto photo = writeRawPhoto(folder);
    const auto queue = CommandQueue::make("test.preview");
    // A scale of 0.8 would give a width of 512, but the preview is held to half of 640, which is
    // 320.
    const auto preview = RawPreview::make(photo, queue, 0.8, 640, 480);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->source()->extent().width, 320) << "at most half the photo";
    EXPECT_TRUE(preview->warmControls(untouched, *queue, [] { return true; }));

    int asked = 0;
    const auto before = preview->source()->rawDevelopmentCount();
    // The callback agrees three times and refuses the fourth, so warming stops early and reports
    // false, though it has developed something by then.
    EXPECT_FALSE(preview->warmControls(untouched, *queue, [&] { return ++asked <= 3; }));
    EXPECT_EQ(asked, 4) << "no third render starts";
    EXPECT_GT(preview->source()->rawDevelopmentCount(), before);
}

TEST(RefinementSchedule, RefinesOnceTheControlsRestAndReplacesTheQuickBase)
{
    platform::ManualClock clock;
    // Clock and override are declared before the schedule, so they are destroyed after it and the
    // schedule does not outlive the time source it uses.
    platform::ScopedClockOverride useClock(clock);
    TempFolder folder;
    const auto photo = writeRawPhoto(folder);
    auto refinement = std::make_shared<RawRefinement>();

    // The canvas stand-in shows the quick base until a refined one arrives.
    struct Canvas {
        std::string shown = "quick";
        std::optional<core::RawParams> refinedParams;
        int deliveries = 0;
    } canvas;
    RefinementSchedule schedule(refinement, [&](RawRefinement::Result result) {
        canvas.shown = "refined";
        canvas.refinedParams = result.params;
        ++canvas.deliveries;
    });
    const auto request = [&](double exposure) {
        core::Adjustments edit;
        edit.exposure = exposure;
        return RefinementSchedule::Request{photo, edit, std::nullopt, 0.5, {0, 0, 320, 240}};
    };

    schedule.controlsChanged(request(0.3));
    clock.advance(0.3);
    schedule.controlsChanged(request(0.6)); // restarts the rest period
    // Although 0.6 has passed in all, only 0.3 has gone by since the second change. The further
    // 0.2 below makes it 0.5, and only then does the refinement start, with the later exposure of
    // 0.6.
    clock.advance(0.3);
    platform::mainQueue().drain();
    EXPECT_EQ(renderersMade(*refinement), 0) << "the controls have not rested yet";
    EXPECT_EQ(canvas.shown, "quick");

    clock.advance(0.2);
    platform::mainQueue().drain();
    pumpUntil([&] { return canvas.deliveries == 1; });
    EXPECT_EQ(canvas.shown, "refined");
    EXPECT_EQ(canvas.refinedParams->exposure, 0.6);

    // A change after a refinement ended but before it was delivered makes it stale.
    schedule.controlsChanged(request(0.9));
    clock.advance(0.5);
    platform::mainQueue().drain();
    // The empty job returns once the worker has finished what was queued before it. The refinement
    // is then done but its result still waits for the main queue, which is the moment the next
    // change must make it stale.
    refinement->worker()->sync([] {});
    schedule.controlsChanged(request(1.2));
    platform::mainQueue().drain();
    EXPECT_EQ(canvas.deliveries, 1);
    // Cancels the request for 1.2 before its rest period ends; emptying both queues then leaves no
    // job that could still reach the local canvas.
    schedule.cancel();
    refinement->worker()->sync([] {});
    platform::mainQueue().drain();
}
