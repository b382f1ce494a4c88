// What a session keeps once the canvas stops drawing it: a photo left after zooming in holds only
// its base, the canvas keeps no session alive after it closes, and the render gate hears every
// kind of canvas input.
#include "CanvasHarness.h"
#include "canvas/AfterFrame.h"
#include "pipeline/admission/RenderWork.h"
#include "pipeline/engine/Texture.h"
#include "platform/SerialQueue.h"
#include "support/DrainUntil.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

/// A canvas zoomed into a flat JPEG whose session was opened far below full size, its full
/// resolution loaded and drawn, and its base staged twice (so both slots hold a texture).
struct ZoomedCanvas {
    ZoomedCanvas() : harness(400, 300)
    {
        writeFlatJpeg(folder / "zoomed.jpg", QColor(120, 140, 90), 2400, 1600);
        writeFlatJpeg(folder / "other.jpg", QColor(60, 80, 140), 600, 400);
        photo = photoAt(folder / "zoomed.jpg");
        session = openSession(photo, 0.25);
        requests = loadFullResolutionOnRequest(harness);
        harness.canvas->showPhoto(photo, {}, session, std::nullopt);
        harness.advance(0.2);
        core::Adjustments brighter;
        brighter.exposure = 0.3;
        harness.canvas->setAdjustments(brighter);
        harness.advance(0.6);
        harness.canvas->setZoom(2.0, std::nullopt);
        harness.advance(1.0);
    }

    /// Everything the zoomed view built is in place; the tests below start from here.
    void expectHeld() const
    {
        ASSERT_EQ(*requests, 1);
        ASSERT_TRUE(session->full);
        ASSERT_TRUE(session->fullStage);
        ASSERT_TRUE(session->slots[0] && session->slots[1]);
    }

    void expectOnlyTheBase() const
    {
        EXPECT_FALSE(session->full);
        EXPECT_FALSE(session->fullStage);
        EXPECT_FALSE(session->zoomTexture);
        EXPECT_FALSE(session->slots[std::size_t(1 - session->current)]) << "the slot that is not current";
        EXPECT_TRUE(session->slots[std::size_t(session->current)]) << "the base stays, to be shown again at once";
        EXPECT_TRUE(session->baseParams);
    }

    testing_support::TempFolder folder;
    CanvasHarness harness;
    core::Photo photo;
    std::shared_ptr<pipeline::PhotoSession> session;
    std::shared_ptr<int> requests;
};

bool quiet() { return pipeline::RenderWork::shared().isQuiet(); }

} // namespace

TEST(CanvasDisplayState, APhotoLeftAfterZoomingHoldsOnlyItsBase)
{
    ZoomedCanvas z;
    z.expectHeld();
    const core::Photo other = photoAt(z.folder / "other.jpg");
    z.harness.canvas->showPhoto(other, {}, openSession(other, 1.0), 1.0);
    z.harness.advance(12.0);
    z.expectOnlyTheBase();

    // Shown again, it draws from its base at once and zooms in as before.
    const auto drawn = z.harness.presentedSerial();
    z.harness.canvas->showPhoto(z.photo, {}, z.session, -1.0);
    z.harness.advance(0.6);
    EXPECT_GT(z.harness.presentedSerial(), drawn);
    z.harness.canvas->setZoom(2.0, std::nullopt);
    z.harness.advance(1.0);
    EXPECT_EQ(*z.requests, 2) << "the full resolution is asked for again";
    EXPECT_TRUE(z.session->full);
}

TEST(CanvasDisplayState, AClosedCanvasReleasesAndKeepsNoSessionAlive)
{
    ZoomedCanvas z;
    z.expectHeld();
    z.harness.canvas->deactivate();
    z.harness.advance(0.5);
    z.expectOnlyTheBase();

    const std::weak_ptr<pipeline::PhotoSession> watched = z.session;
    z.session.reset();
    z.harness.advance(12.0);
    // The last references go on a releasing thread of their own, which a loaded machine may run
    // late: wait for it, without moving the clock, rather than read the moment after.
    EXPECT_TRUE(testing_support::drainUntil([&] { return watched.expired(); }))
        << "nothing of the closed canvas holds the last zoomed session";
}

TEST(CanvasDisplayState, EveryKindOfCanvasInputHoldsBackgroundRenders)
{
    testing_support::TempFolder folder;
    writeFlatJpeg(folder / "a.jpg", QColor(200, 120, 60), 1200, 800);
    writeFlatJpeg(folder / "b.jpg", QColor(60, 120, 200), 1200, 800);
    const core::Photo a = photoAt(folder / "a.jpg");
    const core::Photo b = photoAt(folder / "b.jpg");
    CanvasHarness harness(800, 600);
    harness.canvas->showPhoto(a, {}, openSession(a, 1.0), std::nullopt);
    harness.canvas->setZoom(2.0, std::nullopt);
    harness.advance(1.5);

    struct Input {
        const char* name;
        std::function<void()> act;
    };
    core::Adjustments edit;
    const Input inputs[] = {
        {"an edit", [&] {
             edit.exposure += 0.1;
             harness.canvas->setAdjustments(edit);
         }},
        {"a pan", [&] { harness.canvas->pan(12, -8); }},
        {"a photo switch", [&] { harness.canvas->showPhoto(b, {}, openSession(b, 1.0), 1.0); }},
    };
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        ASSERT_TRUE(quiet());
        input.act();
        EXPECT_FALSE(quiet()) << "right after the input";
        harness.advance(1.2);
        EXPECT_TRUE(quiet()) << "1.2 s later";
    }
}

TEST(CanvasDisplayState, WhiteBalanceAndSharpnessChangesDropTheRefinementRenderer)
{
    testing_support::TempFolder folder;
    const core::Photo photo = gradientDng(folder.path(), "renderer.dng");
    const auto session = openSession(photo, 0.5);
    ASSERT_TRUE(session);
    CanvasHarness harness(600, 400);
    const auto refinement = harness.canvas->frames().afterFrame().refinement();
    const auto hasRenderer = [&] {
        bool kept = false;
        refinement->worker()->sync([&] { kept = refinement->hasRenderer(); });
        return kept;
    };
    // The refinement runs on its own worker, which a busy machine may start late: the clock
    // moves on until it has run (bounded by the drain's real-time limit).
    const auto refinedAtLast = [&] {
        return testing_support::drainUntil([&] {
            if (hasRenderer())
                return true;
            harness.advance(0.1);
            return false;
        });
    };
    harness.canvas->showPhoto(photo, {}, session, std::nullopt);
    harness.advance(0.2);

    struct Change {
        const char* name;
        std::function<void(core::Adjustments&)> apply;
        bool drops;
    };
    const Change changes[] = {
        {"temperature", [](core::Adjustments& e) { e.temperature += 10; }, true},
        {"tint", [](core::Adjustments& e) { e.tint += 5; }, true},
        {"sharpness", [](core::Adjustments& e) { e.sharpness += 10; }, true},
        {"exposure", [](core::Adjustments& e) { e.exposure += 0.2; }, false},
        {"contrast", [](core::Adjustments& e) { e.contrast += 10; }, false},
    };
    core::Adjustments edit;
    edit.exposure = 0.1;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        harness.canvas->setAdjustments(edit);
        harness.advance(2.0); // the edit rests and is refined, after any back-off
        ASSERT_TRUE(refinedAtLast()) << "a refinement keeps its renderer for the next one";
        change.apply(edit);
        harness.canvas->setAdjustments(edit);
        EXPECT_EQ(hasRenderer(), !change.drops);
    }

    harness.advance(2.0);
    ASSERT_TRUE(refinedAtLast());
    harness.canvas->deactivate();
    harness.settle();
    EXPECT_FALSE(hasRenderer()) << "a closed canvas keeps no renderer";
}
