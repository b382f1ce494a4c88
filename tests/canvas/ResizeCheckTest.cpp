/*
 * Pins down the delayed check a canvas runs after its size or photo changes: 0.3 s after the last
 * change it stores its size in the settings and may ask for a larger session. The tests move a
 * virtual clock with runFor and look just before and just after the deadline, so timing is exact.
 * The CanvasSizeSetting tests follow the stored numbers the other way, into the size the canvas
 * reports and the scale the editor opens a session at.
 */
#include "CanvasHarness.h"
#include "EditorFakes.h"

#include "canvas/EditorRenderer.h"
#include "core/settings/CanvasSizeSetting.h"
#include "core/settings/SettingsStore.h"
#include "platform/MainQueue.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace {

/// Moves virtual time by exactly `seconds` and runs what came due.
void runFor(CanvasHarness& harness, double seconds)
{
    // The clock has to move first: settling before it would leave the work that falls due in this
    // span waiting.
    canvasClock().advance(seconds);
    harness.settle();
}

// The result stays optional, so comparing it with a plain number fails, rather than crashes, when
// nothing is stored.
std::optional<double> stored(const core::SettingsStore& settings, const char* key)
{
    return settings.number(key);
}

TEST(CanvasResizeCheck, WritesTheCanvasSizeOnce0_3SecondsAfterTheLastChange)
{
    CanvasHarness harness(400, 300);
    auto settings = core::SettingsStore::makeInMemory("canvas");
    harness.canvas->setSettings(settings);
    const core::Photo photo = photoAt(kPhoto);
    harness.canvas->showPhoto(photo, {}, openSession(photo, 1.0), std::nullopt);
    // Showing the photo schedules a check of its own. Letting it run puts 400 in the store, the
    // old value that the resizes below must leave alone until their time is up.
    runFor(harness, 0.35);
    EXPECT_EQ(stored(*settings, "canvasWidth"), 400);

    harness.canvas->setDrawableSize(500, 360, 2.0);
    runFor(harness, 0.1);
    harness.canvas->setDrawableSize(620, 410, 2.0);
    // By now 0.39 s have passed since the first resize but only 0.29 s since the second. A delay
    // that did not restart with each change would already have written.
    runFor(harness, 0.29);
    EXPECT_EQ(stored(*settings, "canvasWidth"), 400) << "not before 0.3 s after the last change";
    runFor(harness, 0.02);
    EXPECT_EQ(stored(*settings, "canvasWidth"), 620);
    EXPECT_EQ(stored(*settings, "canvasHeight"), 410);
}

TEST(CanvasResizeCheck, AnInactiveOrOnePixelCanvasWritesNothing)
{
    CanvasHarness harness(400, 300);
    auto settings = core::SettingsStore::makeInMemory("canvas");
    harness.canvas->setSettings(settings);
    harness.canvas->setDrawableSize(640, 480, 2.0); // no photo shown: inactive
    runFor(harness, 0.4);
    EXPECT_FALSE(settings->contains("canvasWidth"));

    const core::Photo photo = photoAt(kPhoto);
    harness.canvas->showPhoto(photo, {}, openSession(photo, 1.0), std::nullopt);
    // No time passes between showing the photo and this resize. Otherwise the check scheduled by
    // showPhoto would find a 640 × 480 canvas with a photo and store it.
    harness.canvas->setDrawableSize(1, 480, 2.0);
    runFor(harness, 0.4);
    EXPECT_FALSE(settings->contains("canvasWidth"));
}

TEST(CanvasResizeCheck, AsksForALargerSessionOnlyBelowTheFitScaleCappedAt1)
{
    testing_support::TempFolder folder;
    writeFlatJpeg(folder / "small.jpg", Qt::darkCyan, 320, 240); // fits 800 × 600 at above 1
    for (const std::filesystem::path& file : {std::filesystem::path(kPhoto), folder / "small.jpg"}) {
        SCOPED_TRACE(file.filename().string());
        CanvasHarness harness(800, 600);
        const core::Photo photo = photoAt(file);
        const auto session = openSession(photo, 0.25);
        harness.canvas->showPhoto(photo, {}, session, std::nullopt);
        // Lets the check that showPhoto scheduled pass while no callback is set, so it cannot add
        // to the counts below.
        runFor(harness, 0.35);
        const double fit = harness.canvas->layout().fitScale();
        EXPECT_EQ(fit > 1, file.filename() == "small.jpg");
        // For small.jpg the fit scale is above 1, so the cap decides and the bound is 0.999. The
        // factors below then give about 0.9989, which asks, and 0.9991, which does not. For the
        // other photo the bound is 0.999 of its fit scale.
        const double bound = std::min(fit, 1.0) * 0.999;
        for (const auto& [scale, asks] :
             {std::pair{bound * 0.5, true}, {bound * 0.9999, true}, {bound * 1.0001, false}}) {
            SCOPED_TRACE(scale);
            // The scale is changed on the open session itself, so one session serves all three
            // cases and the callback can compare pointers.
            session->displayScale = scale;
            int asked = 0;
            editor::CanvasRenderer::Callbacks callbacks;
            callbacks.onNeedsLargerSession = [&](std::shared_ptr<pipeline::PhotoSession> s) {
                EXPECT_EQ(s, session);
                ++asked;
            };
            harness.canvas->setCallbacks(std::move(callbacks));
            harness.canvas->scheduleResizeCheck();
            runFor(harness, 0.31);
            EXPECT_EQ(asked, asks ? 1 : 0);
        }
        // The last callback refers to an `asked` whose scope has ended. Clearing the callbacks
        // keeps a later check from writing to it.
        harness.canvas->setCallbacks({});
    }
}

// The sizes are JSON values rather than doubles so that a case can also store text.
struct StoredCase {
    const char* name;
    nlohmann::json width;
    nlohmann::json height;
    bool present;
};

TEST(CanvasSizeSetting, StoredSizesThatAreNotFiniteCountAsMissing)
{
    const double inf = std::numeric_limits<double>::infinity();
    // One bad side is enough to reject the pair, even when the other side is a usable number.
    const StoredCase cases[] = {
        {"a stored size", 1600.0, 1000.0, true},
        {"infinite width", inf, 1000.0, false},
        {"infinite height", 1600.0, -inf, false},
        {"not a number", std::nan(""), 1000.0, false},
        {"zero", 0.0, 1000.0, false},
        {"text", "1600", 1000.0, false},
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto settings = core::SettingsStore::makeInMemory("canvas");
        settings->setObject("canvasWidth", c.width);
        settings->setObject("canvasHeight", c.height);
        EXPECT_EQ(core::storedCanvasSize(*settings).has_value(), c.present);

        auto canvas = canvas::Canvas::make(60.0);
        canvas->setSettings(settings);
        EXPECT_EQ(canvas->savedCanvasSize().has_value(), c.present);

        // The editor opens sessions at the unknown scale of 0.5 rather than at an infinite canvas's.
        // Without a view the canvas knows no margins yet: the stored size counts whole.
        editor_testing::FakeSessions sessions;
        editor::EditorModel::Services services;
        // This is a plain pointer, so `sessions` is declared before the model and is destroyed
        // after it.
        services.sessions = &sessions;
        services.renderer = canvas::makeEditorRenderer(canvas);
        services.settings = settings;
        // With no estimate to fall back on, the scale can come only from the stored size or the
        // default of 0.5.
        services.estimatedCanvas = [] { return std::nullopt; };
        editor::EditorModel model(std::move(services));
        // For the valid case the candidates are 1600 / 4000 = 0.4 and 1000 / 3000 = 0.333, so the
        // height decides. The 1.0 keeps a small photo from being opened above its own size.
        const double expected = c.present ? std::min({1600.0 / 4000, 1000.0 / 3000, 1.0}) : 0.5;
        EXPECT_DOUBLE_EQ(model.sessionScale(editor::PixelDimensions{4000, 3000}), expected);
    }
}

TEST(CanvasSizeSetting, TheActiveCanvasSizeReplacesTheStoredOneInMemory)
{
    CanvasHarness harness(400, 300);
    auto settings = core::SettingsStore::makeInMemory("canvas");
    core::storeCanvasSize(*settings, 1600, 1000);
    harness.canvas->setSettings(settings);
    // Before a photo is shown the canvas reports the stored size, although it is itself 400 × 300.
    ASSERT_EQ(harness.canvas->savedCanvasSize(), (canvas::Size{1600, 1000}));
    const core::Photo photo = photoAt(kPhoto);
    harness.canvas->showPhoto(photo, {}, openSession(photo, 1.0), std::nullopt);
    harness.canvas->setDrawableSize(700, 500, 2.0);
    // No time has passed since the resize, so the delayed write has not happened: the new size
    // comes from the canvas, not from the store.
    EXPECT_EQ(harness.canvas->savedCanvasSize(), (canvas::Size{700, 500}));
    runFor(harness, 0.4);
}

} // namespace

namespace {

TEST(CanvasResizeCheck, ASlidingSidebarHoldsTheCheckUntilItEnds)
{
    CanvasHarness harness(400, 300);
    auto settings = core::SettingsStore::makeInMemory("canvas");
    harness.canvas->setSettings(settings);
    const core::Photo photo = photoAt(kPhoto);
    harness.canvas->showPhoto(photo, {}, openSession(photo, 1.0), std::nullopt);

    harness.canvas->setSidebarResizing(true); // cancels the check the switch scheduled
    harness.canvas->setDrawableSize(520, 300, 2.0);
    harness.canvas->setDrawableSize(560, 300, 2.0);
    // Longer than the 0.3 s delay, so a check started by either resize would have written by now.
    runFor(harness, 0.5);
    EXPECT_FALSE(settings->contains("canvasWidth")) << "no check while the sidebar slides";

    harness.canvas->scheduleResizeCheck(); // a check that runs anyway writes nothing
    runFor(harness, 0.35);
    EXPECT_FALSE(settings->contains("canvasWidth"));

    // Ending the slide starts the delay afresh without another resize: nothing is stored at 0.29
    // s, and at 0.31 s the last width, 560, is.
    harness.canvas->setSidebarResizing(false);
    runFor(harness, 0.29);
    EXPECT_FALSE(settings->contains("canvasWidth"));
    runFor(harness, 0.02);
    EXPECT_EQ(stored(*settings, "canvasWidth"), 560);
}

} // namespace
