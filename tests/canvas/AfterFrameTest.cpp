/*
 * Tests the work that follows a canvas frame, histogram requests and edited thumbnails, together
 * with the preparation of photos and the release of urgent units at the render gate. Some tests
 * run AfterFrame directly on a render queue of their own, others go through a whole canvas in
 * CanvasHarness. The tests move the clock themselves, so paces and delays can be checked closely,
 * while work on session and cache queues is awaited with holdsWithin.
 */
#include "CanvasHarness.h"
#include "canvas/AfterFrame.h"
#include "canvas/CanvasPreparation.h"
#include "canvas/HistogramWorker.h"
#include "canvas/UrgentUnit.h"
#include "pipeline/admission/RenderWork.h"
#include "pipeline/engine/CommandBuffer.h"
#include "pipeline/engine/CommandQueue.h"
#include "pipeline/thumbnails/ThumbnailLoader.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"
#include "support/DngWriter.h"
#include "support/HoldsWithin.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

/// The after-frame work on a render queue of its own, over inputs that show `session`.
struct AfterFrameBench {
    // Shared with the after-frame work, so the bench reads and changes it under its lock.
    std::shared_ptr<core::Locked<canvas::CanvasInputs>> inputs =
        std::make_shared<core::Locked<canvas::CanvasInputs>>(canvas::CanvasInputs{});
    std::shared_ptr<platform::SerialQueue> queue =
        platform::SerialQueue::make("vellomarine.render", platform::QualityOfService::userInteractive);
    std::shared_ptr<canvas::AfterFrame> after = canvas::AfterFrame::make(inputs, queue, [] {}, [] { return false; });
    std::shared_ptr<pipeline::PhotoSession> session;

    explicit AfterFrameBench(std::shared_ptr<pipeline::PhotoSession> shown)
        : session(std::move(shown))
    {
        inputs->withLock([&](canvas::CanvasInputs& state) {
            state.active = true;
            state.session = session;
            // Set to 2 so that a test can pass 1 for a frame of an earlier presentation.
            state.presentationGeneration = 2;
        });
    }
    // Marks the canvas inactive, then runs an empty job on the serial queue: once it returns, the
    // jobs queued before it are done and the members can go.
    ~AfterFrameBench()
    {
        inputs->withLock([](canvas::CanvasInputs& state) { state.active = false; });
        queue->sync([] {});
    }
    /// One frame of `edit` made for presentation `generation`.
    void frame(const core::Adjustments& edit, std::uint64_t generation = 2, bool interactive = false)
    {
        // Changes the inputs and copies them under one lock, so the frame works on a consistent
        // state. The session is written again because a test may have swapped it since the last
        // frame.
        const canvas::CanvasInputs state = inputs->withLock([&](canvas::CanvasInputs& current) {
            current.adjustments = edit;
            current.session = session;
            return current;
        });
        // An interactive frame reports a change 0.02 s ago, as during a drag; any other reports 10
        // s, an edit long at rest.
        const double sinceChange = interactive ? 0.02 : 10;
        // Runs synchronously, so the requests a frame makes can be counted as soon as this method
        // returns.
        queue->sync([&] {
            after->run(session, state, {canvasClock().now(), interactive, sinceChange, false, generation});
        });
    }
    /// Histogram requests drawn since the last call.
    std::uint64_t requestsSince(std::uint64_t& mark)
    {
        // Reading the counter draws a number itself, which the subtraction takes out again. With
        // the mark at 5, one request takes 6 and this call 7, so 7 - 5 - 1 = 1, and 7 becomes the
        // next mark.
        const std::uint64_t now = after->histogram()->nextRequest().sequence;
        const std::uint64_t made = now - mark - 1;
        mark = now;
        return made;
    }
};

// The session can be null when opening fails, so callers assert it before making a frame.
std::shared_ptr<pipeline::PhotoSession> flatSession(const testing_support::TempFolder& folder, const char* name,
                                                    QColor colour)
{
    const auto file = folder / name;
    writeFlatJpeg(file, colour);
    return openSession(photoAt(file), 1.0);
}

} // namespace

TEST(CanvasAfterFrame, TheHistogramKeyIsRecordedOnlyOnceTheRequestWentOut)
{
    testing_support::TempFolder folder;
    AfterFrameBench bench(flatSession(folder, "key.jpg", QColor(90, 120, 150)));
    ASSERT_TRUE(bench.session);
    // The first mark is drawn before any frame, so the later counts cover only what the frames
    // request.
    std::uint64_t mark = bench.after->histogram()->nextRequest().sequence;
    core::Adjustments edit;
    edit.exposure = 0.2;

    // If this frame recorded the key of its edit, the next one would take the histogram as already
    // requested and never ask.
    bench.frame(edit, 1);
    EXPECT_EQ(bench.requestsSince(mark), 0u) << "a frame of an earlier presentation asks for nothing";
    bench.frame(edit);
    EXPECT_EQ(bench.requestsSince(mark), 1u) << "the current frame of the same edit still asks";
    bench.frame(edit);
    EXPECT_EQ(bench.requestsSince(mark), 0u) << "one request per photo and edit";

    // A histogram that fails is not asked for again on every frame.
    bench.session->queue->shutDown();
    // A new exposure makes a new key. Both frames show it with the queue shut down, and the key
    // recorded for the first keeps the second from asking again.
    edit.exposure = 0.4;
    bench.frame(edit);
    bench.frame(edit);
    EXPECT_EQ(bench.requestsSince(mark), 1u);
}

TEST(CanvasAfterFrame, WhileTheEditMovesTheHistogramFollowsAtItsOwnPace)
{
    testing_support::TempFolder folder;
    const auto first = flatSession(folder, "moving.jpg", QColor(90, 120, 150));
    const auto second = flatSession(folder, "next.jpg", QColor(150, 120, 90));
    ASSERT_TRUE(first && second);
    AfterFrameBench bench(first);
    std::uint64_t mark = bench.after->histogram()->nextRequest().sequence;
    core::Adjustments edit;
    // One interactive frame for each exposure, a sixtieth of a second apart.
    const auto drag = [&](std::initializer_list<double> exposures) {
        for (double exposure : exposures) {
            canvasClock().advance(1.0 / 60.0);
            edit.exposure = exposure;
            bench.frame(edit, 2, true);
        }
    };
    // This frame at rest makes the first request. The drag frame after a second's pause makes the
    // other of the two counted below.
    bench.frame(edit);
    canvasClock().advance(1.0);
    drag({0.1});
    EXPECT_EQ(bench.requestsSince(mark), 2u) << "the first edit after a rest is shown at once";
    // Three frames take 0.05 s, too soon after the last request for another.
    drag({0.2, 0.3, 0.4});
    EXPECT_EQ(bench.requestsSince(mark), 0u) << "frames of a drag ask for nothing meanwhile";
    canvasClock().advance(canvas::AfterFrame::kHistogramPace);
    // The frame at 0.5 is past the pace and asks; the one at 0.6 follows a sixtieth of a second
    // later and does not.
    drag({0.5, 0.6});
    EXPECT_EQ(bench.requestsSince(mark), 1u) << "a long drag refreshes it at the pace";
    // The last request was for 0.5 while the drag ended at 0.6. Without this one the histogram
    // would stay behind the picture.
    bench.frame(edit);
    EXPECT_EQ(bench.requestsSince(mark), 1u) << "the frame at rest asks for the edit it shows";

    // Another photo gets its histogram at once, even while the edit still moves.
    bench.session = second;
    drag({0.7});
    EXPECT_EQ(bench.requestsSince(mark), 1u);
    // The histograms' sources finish before the sessions go.
    for (const auto& session : {first, second}) {
        // The buffer carries no work of its own: it is committed behind the histogram work on the
        // same queue, so waiting for it waits for that work too.
        if (const auto buffer = session->queue->commandBuffer()) {
            buffer->commit();
            buffer->waitUntilCompleted();
        }
    }
}

TEST(CanvasAfterFrame, TheEditorGetsHistogramsOfTheShownPhoto)
{
    testing_support::TempFolder folder;
    struct Case {
        const char* name;
        QColor colour;
        float clipped;
    };
    // A white photo has every pixel clipped in all three channels, a mid-grey one has none.
    for (const Case& c : {Case{"white.jpg", Qt::white, 1.0f}, Case{"grey.jpg", QColor(128, 128, 128), 0.0f}}) {
        SCOPED_TRACE(c.name);
        const auto file = folder / c.name;
        writeFlatJpeg(file, c.colour);
        const core::Photo photo = photoAt(file);
        const auto session = openSession(photo);
        ASSERT_TRUE(session);
        CanvasHarness harness;
        std::vector<std::pair<std::vector<float>, std::array<float, 3>>> received;
        editor::CanvasRenderer::Callbacks callbacks;
        callbacks.onHistogram = [&](std::vector<float> bins, std::array<float, 3> clipped) {
            received.emplace_back(std::move(bins), clipped);
        };
        harness.canvas->setCallbacks(std::move(callbacks));
        harness.canvas->showPhoto(photo, {}, session, std::nullopt);
        harness.advance(0.1);
        // The histogram's source completes on the session's own command queue.
        ASSERT_TRUE(testing_support::holdsWithin([&] {
            // Settling inside the condition lets a histogram that has just been finished reach the
            // callback on each try.
            harness.settle();
            return !received.empty();
        }));
        // Exactly one histogram is expected for one photo whose edit does not change.
        ASSERT_EQ(received.size(), 1u);
        const auto& [bins, clipped] = received.front();
        // 64 bins for each of four channels, interleaved: bin 10 of channel 2 is at 4 * 10 + 2 =
        // 42.
        ASSERT_EQ(bins.size(), 256u);
        for (int channel = 0; channel < 4; ++channel) {
            float sum = 0;
            for (int bin = 0; bin < 64; ++bin)
                sum += bins[static_cast<std::size_t>(4 * bin + channel)];
            // Each channel is normalised to shares of the photo, so its bins add up to 1 whatever
            // the size of the image.
            EXPECT_NEAR(sum, 1.0f, 1e-5) << "channel " << channel;
        }
        for (const float share : clipped)
            EXPECT_NEAR(share, c.clipped, 1e-6);
    }
}

TEST(CanvasAfterFrame, AnEditedThumbnailReachesTheCacheOrNothingDoes)
{
    testing_support::TempFolder folder;
    const auto file = folder / "thumb.jpg";
    writeFlatJpeg(file, QColor(200, 120, 60), 1200, 800);
    const core::Photo photo = photoAt(file);
    const auto session = openSession(photo);
    ASSERT_TRUE(session);
    CanvasHarness harness;
    harness.canvas->showPhoto(photo, {}, session, std::nullopt);
    core::Adjustments edit;
    edit.exposure = 0.5;
    // Cutting a tenth off the left of 1200 pixels leaves 1080 by 800. At a long edge of 640 that
    // is about 474 high, the ratio checked at the end.
    edit.cropLeft = 0.1;
    harness.canvas->setAdjustments(edit);
    harness.advance(0.6);
    harness.canvas->requestEditedThumbnail(photo, edit);
    harness.advance(4.05);

    // The path is looked up with the same edit, so a thumbnail stored for the unedited photo would
    // not satisfy the test.
    const auto written = pipeline::ThumbnailLoader::shared().diskFile(photo, edit);
    ASSERT_FALSE(written.empty());
    ASSERT_TRUE(written.string().find("Thumbnails") != std::string::npos) << written;
    // The cache writes on its own queue.
    ASSERT_TRUE(testing_support::holdsWithin([&] { return std::filesystem::exists(written); }));
    const QImage thumbnail(QString::fromStdString(written.string()));
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_EQ(std::max(thumbnail.width(), thumbnail.height()), 640);
    EXPECT_NEAR(double(thumbnail.width()) / thumbnail.height(), 1080.0 / 800.0, 0.01) << "cropped as edited";
}

TEST(CanvasAfterFrame, EditedThumbnailRequestsAreAnsweredWithinTheirPatience)
{
    testing_support::TempFolder folder;
    AfterFrameBench bench(flatSession(folder, "wait.jpg", QColor(40, 90, 160)));
    ASSERT_TRUE(bench.session);
    std::vector<std::string> answers;
    // Records each answer with the name of its request, so a wrong, missing or doubled answer
    // shows up in the comparison.
    const auto request = [&](const core::Adjustments& edit, const char* name) {
        bench.after->requestEditedThumbnail(bench.session, edit, [&answers, name](const pipeline::Image& image) {
            answers.push_back(std::string(name) + (image.isNull() ? ":nothing" : ":image"));
        });
        // Waits until the render queue has taken its first look at the request.
        bench.queue->sync([] {});
    };
    core::Adjustments shown;
    bench.frame(shown);
    request(shown, "exact base");
    ASSERT_TRUE(testing_support::holdsWithin([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, std::vector<std::string>{"exact base:image"}) << "served in the same turn";

    // A bitmap's base serves every edit of its exposure and white balance.
    answers.clear();
    core::Adjustments toned;
    // None of these three values is exposure or white balance, so the base made for the shown
    // frame still fits.
    toned.contrast = 30;
    toned.sharpness = 20;
    toned.dehaze = 10;
    request(toned, "bitmap tone");
    ASSERT_TRUE(testing_support::holdsWithin([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, std::vector<std::string>{"bitmap tone:image"});

    answers.clear();
    core::Adjustments other;
    // The base was made at exposure 0 and cannot serve exposure 1. The answer is checked without
    // moving the clock, so this request is turned down at once instead of waiting.
    other.exposure = 1;
    request(other, "other values");
    EXPECT_EQ(answers, std::vector<std::string>{"other values:nothing"});

    // A base that is not exact yet: the request waits, then gives up.
    answers.clear();
    // Changed on the render queue, where the after-frame work runs, so the two cannot overlap.
    bench.queue->sync([&] { bench.session->baseExact = false; });
    request(shown, "draft base");
    // Stops 0.01 s short of the limit, when the request must still be open. The 0.06 s added below
    // take it 0.05 s past.
    canvasClock().advance(canvas::AfterFrame::kThumbnailPatience - 0.01);
    bench.queue->sync([] {});
    EXPECT_TRUE(answers.empty());
    canvasClock().advance(0.06);
    bench.queue->sync([] {});
    EXPECT_EQ(answers, std::vector<std::string>{"draft base:nothing"});
}

TEST(CanvasPreparation, WaitsForThePhotoToSettle)
{
    struct Case {
        bool raw;
        bool hasDraft;
        double sinceSwitch;
        double delay;
    };
    // A raw photo without a draft starts after 0.05 s even right after the switch. A bitmap, or a
    // raw photo that has its draft, waits 0.5 s when the switch was 0.2 s ago; a second after the
    // switch the bitmap needs only 0.05 s.
    for (const Case& c : {Case{true, false, 0.3, 0.05}, Case{false, false, 0.2, 0.5}, Case{false, false, 1.0, 0.05},
                          Case{true, true, 0.2, 0.5}, Case{true, false, 0.0, 0.05}}) {
        EXPECT_DOUBLE_EQ(canvas::CanvasPreparation::firstDelay(c.raw, c.hasDraft, c.sinceSwitch), c.delay)
            << "raw " << c.raw << " draft " << c.hasDraft << " after " << c.sinceSwitch;
    }
}

TEST(CanvasPreparation, AnEditedRawPhotoGetsItsQuickPreviewAndTheGateIsReleased)
{
    testing_support::TempFolder folder;
    const auto file = folder / "prepare.dng";
    testing_support::DngSpec spec{.width = 600, .height = 400};
    ASSERT_TRUE(testing_support::writeBayerDng(file, spec));
    const core::Photo photo{.url = file, .name = "prepare", .isRaw = true};
    const auto session = openSession(photo, 0.5);
    ASSERT_TRUE(session);
    // The session must start without a draft, or the checks below could not tell that the
    // preparation made it.
    ASSERT_FALSE(session->draft);
    // The gate is shared by the process, so memory pressure reported earlier is lifted before the
    // preparation asks to start.
    pipeline::RenderWork::shared().pressureChanged(false);
    CanvasHarness harness(600, 400);
    harness.canvas->showPhoto(photo, {}, session, std::nullopt);
    harness.advance(0.3);
    EXPECT_FALSE(session->draft) << "an untouched photo waits for a sign of interest";
    core::Adjustments edit;
    edit.exposure = 0.3;
    harness.canvas->setAdjustments(edit);
    // Refused tries come back every 0.15 s; the edit is the sign of interest that lets one
    // start once it rests, so that a drag's frames have the machine to themselves.
    harness.advance(0.25);
    EXPECT_FALSE(session->draft) << "the edit still moves";
    // Together with the 0.25 s above, the edit has now rested for 0.75 s, enough for a try to be
    // let through.
    harness.advance(0.5);
    EXPECT_TRUE(session->draft);
    // The request flag must be cleared once the draft is there, and the gate must have no urgent
    // unit left open.
    EXPECT_FALSE(session->rawControlsPreparationRequested);
    EXPECT_EQ(pipeline::RenderWork::shared().counters().urgent, 0);
}

TEST(CanvasPreparation, ThePointerOnTheControlsPreparesAtOnce)
{
    testing_support::TempFolder folder;
    const auto file = folder / "intent.dng";
    ASSERT_TRUE(testing_support::writeBayerDng(file, testing_support::DngSpec{.width = 600, .height = 400}));
    const core::Photo photo{.url = file, .name = "intent", .isRaw = true};
    const auto session = openSession(photo, 0.5);
    ASSERT_TRUE(session);
    pipeline::RenderWork::shared().pressureChanged(false);
    CanvasHarness harness(600, 400);
    harness.canvas->showPhoto(photo, {}, session, std::nullopt);
    harness.advance(0.3);
    // No edit is made in this test: the pointer alone is the sign of interest, and 0.1 s is enough
    // where a resting edit takes longer.
    harness.canvas->setControlsIntent(true);
    harness.advance(0.1);
    EXPECT_TRUE(session->draft);
    EXPECT_EQ(pipeline::RenderWork::shared().counters().urgent, 0);
}

TEST(CanvasPreparation, ABitmapPhotoGetsItsToneAnalysisOnceSettled)
{
    testing_support::TempFolder folder;
    const auto file = folder / "analysis.jpg";
    // A bitmap has no mosaic to develop; what is prepared for it is the tone analysis.
    writeFlatJpeg(file, QColor(120, 100, 80));
    const core::Photo photo = photoAt(file);
    const auto session = openSession(photo);
    ASSERT_TRUE(session);
    ASSERT_FALSE(session->analysis);
    CanvasHarness harness;
    harness.canvas->showPhoto(photo, {}, session, std::nullopt);
    harness.advance(0.6);
    EXPECT_FALSE(session->analysis) << "the photo has not settled yet";
    // The analysis is missing at 0.6 s and there at 0.9 s, so it starts somewhere between the two.
    harness.advance(0.3);
    EXPECT_TRUE(session->analysis);
    EXPECT_FALSE(session->analysisWarmupRequested);
}

TEST(CanvasUrgentUnit, IsReleasedOnEveryPath)
{
    auto& gate = pipeline::RenderWork::shared();
    // Counts are compared with this value instead of 0, so the test does not depend on what the
    // shared gate held before.
    const auto before = gate.counters().urgent;
    {
        const auto unit = canvas::UrgentUnit::begin(gate, true);
        EXPECT_EQ(gate.counters().urgent, before + 1);
        unit->end();
        // A second end must not count down again, or it would release a unit that belongs to
        // someone else.
        unit->end();
        EXPECT_EQ(gate.counters().urgent, before) << "ended once";
    }
    // The unit has been destroyed by now, and after an explicit end its destructor must leave the
    // count alone.
    EXPECT_EQ(gate.counters().urgent, before);
    try {
        const auto unit = canvas::UrgentUnit::begin(gate, false);
        // Leaves the block without calling end, so only the unit's destructor, run while the stack
        // unwinds, can give the count back.
        throw std::runtime_error("develop failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(gate.counters().urgent, before) << "a thrown error ends the unit";
    EXPECT_EQ(gate.counters().urgent, before);
}
