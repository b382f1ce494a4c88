/*
 * Opens photo sessions on a generated 600 × 400 DNG and a JPEG from the shared test data, then
 * checks the state the open leaves and how later stages change it. A session keeps two base slots,
 * the index of the current one, a base revision and an event value that grows as stages and guides
 * are queued; the tests read these and the development counters to tell which work really ran.
 * Staging a base gives a command buffer, or null when the current base already serves, so tests
 * wait for that buffer before they read the pixels it makes.
 */
#include "pipeline/session/PhotoSession.h"

#include "pipeline/engine/CommandBuffer.h"
#include "pipeline/engine/CommandQueue.h"
#include "pipeline/engine/Event.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/engine/Texture.h"
#include "pipeline/raw/RawLinearCache.h"
#include "pipeline/source/ImageSource.h"
#include "support/DngWriter.h"
#include "support/HangLimit.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <future>
#include <thread>

using namespace pipeline;
using testing_support::TempFolder;

namespace {

const std::filesystem::path kJpeg = "../shared/testdata/jpeg/pentax_ist_d.jpg"; // 1536 × 1024

core::Photo rawPhoto(const TempFolder& folder)
{
    const auto file = folder / "photo.dng";
    testing_support::DngSpec spec{.width = 600, .height = 400};
    // The first component rises with x and the third with y, both staying below 0.6 (0.1 + 599 /
    // 1200 ≈ 0.599), so the picture varies in both directions without reaching 1.
    spec.scene = [](int x, int y) { return testing_support::SceneColour{0.1 + x / 1200.0, 0.2, 0.1 + y / 800.0}; };
    EXPECT_TRUE(testing_support::writeBayerDng(file, spec));
    return core::Photo{.url = file, .name = "photo", .isRaw = true};
}

core::Photo jpegPhoto()
{
    return core::Photo{.url = kJpeg, .name = "pentax_ist_d"};
}

std::shared_ptr<PhotoSession> openSession(const core::Photo& photo, double scale, const core::Adjustments& edit = {})
{
    // The open has three outcomes: an error, a null session after a cancel, or a session. The
    // callback here never asks for a cancel, and an error is recorded as a test failure and handed
    // back as null.
    auto opened = PhotoSession::open(photo, edit, false, [] { return false; }, scale);
    EXPECT_TRUE(opened.has_value());
    return opened ? *opened : nullptr;
}

/// The mean alpha-weighted brightness of the base, from the row through its middle.
float baseBrightness(const PhotoSession& session)
{
    const IntRect e = session.currentSlot().base.extent().integral();
    // Reads a strip one pixel high at half the base's height, which covers the full width without
    // reading back the whole image. Dividing by three times the width averages over the colour
    // components as well as the pixels.
    const auto row = RenderEngine::shared().context()->renderPixels(session.currentSlot().base,
                                                                    {e.x, e.y + e.height / 2, e.width, 1});
    float sum = 0;
    for (const Rgba& p : row)
        sum += p.r + p.g + p.b;
    return sum / static_cast<float>(3 * e.width);
}

} // namespace

TEST(PhotoSession, OpensAtTheDisplayScaleWithItsFirstBaseDeveloped)
{
    TempFolder folder;
    struct Case {
        const char* name;
        core::Photo photo;
        double width, height;
    };
    const Case photos[] = {{"DNG", rawPhoto(folder), 600, 400}, {"JPEG", jpegPhoto(), 1536, 1024}};
    for (const Case& c : photos) {
        // The three scales are the lower limit, a typical reduction and full size. For the JPEG at
        // 0.05 the width is 1536 × 0.05 = 76.8, so a side need not come out whole.
        for (const double scale : {0.05, 0.25, 1.0}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(scale));
            const auto session = openSession(c.photo, scale);
            ASSERT_NE(session, nullptr);
            EXPECT_EQ(session->size, (std::array{c.width, c.height}));
            // The scale may be off by two pixels' worth of width, because the sides are fitted to
            // pixels: for the DNG that is 2 / 600 ≈ 0.0033.
            EXPECT_NEAR(session->displayScale, scale, 1.0 / c.width * 2);
            const Rect display = session->display->extent();
            EXPECT_NEAR(display.width, std::round(c.width * scale), 1);
            // The base covers whole pixels only, so a fractional display side is rounded down and
            // the base does not reach past the source's last full pixel.
            EXPECT_EQ(session->currentSlot().base.extent(), (Rect{0, 0, std::floor(display.width), std::floor(display.height)}));
            // A RAW base is rendered into a texture; a bitmap's stays its lazy development.
            if (c.photo.isRaw)
                EXPECT_EQ(session->currentSlot().baseTexture->width(), static_cast<int>(display.width));
            else
                EXPECT_EQ(session->currentSlot().baseTexture, nullptr);
            // The second slot stays empty after the open; it is filled when a later stage may not
            // write into the first.
            EXPECT_FALSE(session->slots[1].has_value());
            EXPECT_EQ(session->baseRevision, 1);
            EXPECT_EQ(session->eventValue, 1u);
            // The value handed out and the value reached are both 1, so the work for the first
            // base has finished by the time the open returns.
            EXPECT_EQ(session->event->signaledValue(), 1u);
            EXPECT_EQ(session->baseParams, core::RawParams{});
            EXPECT_GT(baseBrightness(*session), 0.01f);
            EXPECT_EQ(session->asShotKelvin.has_value(), c.photo.isRaw);
            if (!c.photo.isRaw) {
                // A bitmap has no linear copy, so the checks on the cache below apply to the DNG
                // alone.
                EXPECT_EQ(session->linearCache, nullptr);
                continue;
            }
            // Only the reduced linear copy stays, at the display size.
            ASSERT_NE(session->linearCache, nullptr);
            ASSERT_TRUE(session->linearCache->reduced().has_value());
            EXPECT_EQ(session->linearCache->reduced()->extent, display);
            EXPECT_EQ(session->linearCache->texture(), nullptr);
            EXPECT_TRUE(session->linearCache->snapshot().isNull());
            // Measuring the source and developing the first base share one development.
            EXPECT_EQ(session->display->mosaicDevelopmentCount(), 1u);
        }
    }
}

TEST(PhotoSession, HoldsTheRequestedScaleToItsLimits)
{
    // Requests outside the range are held to it: 0.01 is raised to 0.05 and 2 is lowered to 1.
    // Zero is not treated as a very small scale, which would give 0.05, but falls back to 0.5.
    EXPECT_NEAR(openSession(jpegPhoto(), 0.01)->displayScale, 0.05, 0.001);
    EXPECT_NEAR(openSession(jpegPhoto(), 2)->displayScale, 1, 0.001);
    EXPECT_NEAR(openSession(jpegPhoto(), 0)->displayScale, 0.5, 0.001) << "a zero scale is unknown";
}

TEST(PhotoSession, AnUnreadableFileEndsTheOpenWithItsError)
{
    TempFolder folder;
    const auto file = folder / "broken.jpg";
    // The stream is a temporary, so it is closed at the end of this statement and the text is in
    // the file before the open reads it.
    std::ofstream(file) << "not a photo";
    for (const auto& url : {file, folder / "missing.dng"}) {
        SCOPED_TRACE(url.string());
        // The raw flag follows the extension, so the broken JPEG takes the bitmap path and the
        // missing DNG the RAW path; both must end in the same error.
        const auto opened = PhotoSession::open(core::Photo{.url = url, .isRaw = url.extension() == ".dng"}, {}, false,
                                               [] { return false; }, 0.5);
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(opened.error(), core::ExportError::unreadable);
    }
}

TEST(PhotoSession, ACancelledOpenLeavesNoSession)
{
    TempFolder folder;
    const auto photo = rawPhoto(folder);
    // Each round lets the open ask a given number of times before it is told to stop: at 0 the
    // first question cancels, at 6 the seventh does. The open must therefore ask at least seven
    // times; with fewer, the last rounds would return a finished session and fail.
    for (int checkpoints = 0; checkpoints < 7; ++checkpoints) {
        SCOPED_TRACE(checkpoints);
        int asked = 0;
        const auto opened = PhotoSession::open(photo, {}, true, [&] { return asked++ >= checkpoints; }, 0.25);
        // A cancel is a successful result that holds null, which lets a caller tell it from a file
        // that could not be read.
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(*opened, nullptr);
    }
}

TEST(PhotoSession, RendersTheRawGuideOncePerBaseRevision)
{
    TempFolder folder;
    const auto session = openSession(rawPhoto(folder), 0.25);
    core::Adjustments edit;
    edit.clarity = 30;
    const Rect target = session->display->extent();

    const auto first = session->toneMaps(edit, target);
    // The result is nested: the outer level says whether the call succeeded, the inner one whether
    // the edit needs tone maps at all. An edit with exposure alone succeeds with an empty inner
    // value, as the end of this test shows.
    ASSERT_TRUE(first.has_value() && first->has_value());
    EXPECT_EQ((*first)->guide.extent(), target);
    const auto guideValue = session->eventValue;
    // The open used value 1 for its base, so the guide takes value 2.
    EXPECT_EQ(guideValue, 2u);
    ASSERT_TRUE(session->toneMaps(edit, target).has_value());
    EXPECT_EQ(session->eventValue, guideValue) << "same base: no second guide";

    edit.exposure = 0.5;
    // Exposure belongs to the RAW parameters, so this change needs a new base. That raises the
    // base revision, and the guide made from the old base no longer fits.
    const auto staged = stageRaw(*session, edit, std::nullopt, false);
    ASSERT_TRUE(staged.has_value() && *staged);
    EXPECT_EQ(session->baseRevision, 2);
    ASSERT_TRUE(session->toneMaps(edit, target).has_value());
    // The count goes from 2 to 4: the stage takes 3 and the new guide takes 4.
    EXPECT_EQ(session->eventValue, guideValue + 2) << "a new stage and a new guide";
    EXPECT_EQ(session->baseGuide->revision, 2);
    // Waits until everything up to the last value handed out has finished, as the buffers behind
    // the guides are not returned to the test.
    session->event->waitUntilSignaled(session->eventValue);

    core::Adjustments plain;
    plain.exposure = 1;
    EXPECT_FALSE(session->toneMaps(plain, target)->has_value()) << "exposure needs no analysis";
}

TEST(PhotoSession, StagesNewBasesWithoutOverwritingAShownOne)
{
    TempFolder folder;
    const auto session = openSession(rawPhoto(folder), 0.25);
    const auto firstTexture = session->currentSlot().baseTexture;

    core::Adjustments same;
    auto again = stageRaw(*session, same, std::nullopt, false);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, nullptr) << "an exact base for the same parameters is kept";

    // No canvas runs here, so the test itself marks the base as shown. From then on a stage must
    // leave slot 0 alone and write into slot 1.
    session->baseShown = true;
    core::Adjustments lifted;
    lifted.shadows = 40;
    auto staged = stageRaw(*session, lifted, std::nullopt, false);
    ASSERT_TRUE(staged.has_value() && *staged);
    (*staged)->waitUntilCompleted();
    EXPECT_EQ(session->current, 1);
    EXPECT_NE(session->currentSlot().baseTexture, firstTexture);
    // Both slots are now filled: slot 0 with the neutral base still on show, slot 1 with the
    // lifted shadows that the session has made current.
    EXPECT_EQ(session->slots[0]->baseTexture, firstTexture) << "the shown base is untouched";

    // Back to the untouched recipe: the base without tone controls comes back undeveloped.
    const auto developments = session->display->rawDevelopmentCount();
    staged = stageRaw(*session, same, std::nullopt, false);
    ASSERT_TRUE(staged.has_value() && *staged);
    (*staged)->waitUntilCompleted();
    // The unchanged count proves that the return to neutral came from kept work. There is still a
    // buffer to wait for, and the current slot goes back from 1 to 0 with its first texture.
    EXPECT_EQ(session->display->rawDevelopmentCount(), developments);
    EXPECT_EQ(session->currentSlot().baseTexture, firstTexture);
    EXPECT_EQ(session->current, 0);
}

TEST(PhotoSession, DraftBasesStandWhileDraggingUntilAnExactStageReplacesThem)
{
    TempFolder folder;
    const auto session = openSession(rawPhoto(folder), 0.25);
    session->baseShown = true;
    // Taken before any drag, this count is compared only at the end, where the exact stage must
    // have raised it.
    const auto developments = session->display->rawDevelopmentCount();

    // Exposure keeps the white balance, so the linear cache serves the draft: no quick preview.
    core::Adjustments brighter;
    brighter.exposure = 0.4;
    // The last argument asks for a draft, as during a drag; with false the same call asks for an
    // exact base.
    auto staged = stageRaw(*session, brighter, std::nullopt, true);
    ASSERT_TRUE(staged.has_value() && *staged);
    (*staged)->waitUntilCompleted();
    EXPECT_EQ(session->draft, nullptr);

    // A new white balance misses the cache: the quick preview develops the draft, resampled to
    // the base's size, and the display source is not asked.
    core::Adjustments warmer = brighter;
    warmer.temperature = 30;
    // Counted again here because the exposure draft before it may have developed on the display
    // source; the comparison below has to isolate the white balance change.
    const auto displayDevelopments = session->display->rawDevelopmentCount();
    staged = stageRaw(*session, warmer, std::nullopt, true);
    ASSERT_TRUE(staged.has_value() && *staged);
    (*staged)->waitUntilCompleted();
    ASSERT_NE(session->draft, nullptr);
    EXPECT_EQ(session->display->rawDevelopmentCount(), displayDevelopments);
    // This flag keeps a draft apart from an exact base of the same values. Without it the exact
    // request further down would find matching parameters and leave the draft in place.
    EXPECT_FALSE(session->baseExact);
    // The quick preview may have a size of its own, so the draft has to be resampled; otherwise
    // the picture would change size when the exact base replaces it.
    EXPECT_EQ(session->currentSlot().base.extent(), session->display->extent());
    EXPECT_GT(baseBrightness(*session), 0.01f);

    staged = stageRaw(*session, warmer, std::nullopt, true);
    ASSERT_TRUE(staged.has_value());
    EXPECT_EQ(*staged, nullptr) << "a draft request keeps the draft of the same values";

    staged = stageRaw(*session, warmer, std::nullopt, false);
    ASSERT_TRUE(staged.has_value() && *staged) << "the exact stage follows once the edits rest";
    (*staged)->waitUntilCompleted();
    EXPECT_TRUE(session->baseExact);
    EXPECT_GT(session->display->rawDevelopmentCount(), developments);
    // Once the base is exact, the same request finds nothing left to do and gives null.
    staged = stageRaw(*session, warmer, std::nullopt, false);
    ASSERT_TRUE(staged.has_value());
    EXPECT_EQ(*staged, nullptr);
}

TEST(PhotoSession, ADragStageDevelopsStraightIntoTheSlotItShows)
{
    TempFolder folder;
    const auto session = openSession(rawPhoto(folder), 0.25);
    session->baseShown = true;
    core::Adjustments brighter;
    brighter.exposure = 0.4;
    auto staged = stageRaw(*session, brighter, std::nullopt, true);
    ASSERT_TRUE(staged.has_value() && *staged);
    (*staged)->waitUntilCompleted();
    EXPECT_EQ(session->current, 1);
    // Confirms that the display source wrote into the slot's texture itself, with no separate
    // texture copied across afterwards.
    EXPECT_TRUE(session->display->lastStageFilledTarget());

    // The same development into the source's own texture: the slot holds its pixels.
    const IntRect e = session->currentSlot().base.extent().integral();
    const auto& context = *RenderEngine::shared().context();
    const auto inSlot = context.renderPixels(Image::fromTexture(session->currentSlot().baseTexture), e);
    // The slot's pixels are read first, then the same edit is developed again without a slot to
    // fill, using the session's linear copy as the drag did.
    const auto developed =
        context.renderPixels(session->display->stage(brighter, true, session->linearCache.get(), true, false), e);
    // The sizes must match before the bytes are compared, because the comparison takes its length
    // from the first buffer and could read past a shorter second one. No tolerance is given: both
    // routes must agree bit for bit.
    ASSERT_EQ(inSlot.size(), developed.size());
    EXPECT_EQ(std::memcmp(inSlot.data(), developed.data(), inSlot.size() * sizeof(Rgba)), 0);
}

/// A session readied for an exposure drag renders the drag's first base from kept planes, into
/// the slot made for it, with the bits of an unready session's; a session whose drag would not
/// develop that way is left as it was.
TEST(PhotoSession, ASessionReadiedForAnExposureDragServesItsFirstStage)
{
    TempFolder folder;
    const core::Photo photo = rawPhoto(folder);
    // At a scale the decoder does not reach by itself, so that drafts read the reduced linear
    // copy the open kept, as on a screen.
    const auto readied = openSession(photo, 0.3);
    // The second session gets the same photo, scale and edit but no preparation, so it supplies
    // the pixels the first must reproduce.
    const auto unready = openSession(photo, 0.3);
    readied->baseShown = unready->baseShown = true;
    ASSERT_TRUE(prepareExposureDrag(*readied, {}));
    ASSERT_TRUE(readied->slots[1].has_value());
    // Texture and render count are noted after the preparation, so the checks below measure the
    // drag's first stage alone.
    const auto slotTexture = readied->slots[1]->baseTexture;
    const auto planeRenders = readied->display->cleanedRenderCount();

    core::Adjustments brighter;
    brighter.exposure = 0.4;
    for (const auto& session : {readied, unready}) {
        const auto staged = stageRaw(*session, brighter, std::nullopt, true);
        ASSERT_TRUE(staged.has_value() && *staged);
        (*staged)->waitUntilCompleted();
    }
    // The readied session's first stage adds exactly one render from the kept planes and uses the
    // texture prepared in advance, so the slot is not made anew during the drag.
    EXPECT_EQ(readied->display->cleanedRenderCount(), planeRenders + 1);
    EXPECT_EQ(readied->currentSlot().baseTexture, slotTexture);
    const IntRect e = readied->currentSlot().base.extent().integral();
    const auto& context = *RenderEngine::shared().context();
    const auto fromReadied = context.renderPixels(readied->currentSlot().base, e);
    const auto fromUnready = context.renderPixels(unready->currentSlot().base, e);
    ASSERT_EQ(fromReadied.size(), fromUnready.size());
    EXPECT_EQ(std::memcmp(fromReadied.data(), fromUnready.data(), fromReadied.size() * sizeof(Rgba)), 0);

    core::Adjustments toned;
    toned.contrast = 20;
    const auto withTone = openSession(photo, 0.25);
    const auto bitmap = openSession(jpegPhoto(), 0.25);
    // Two refusals are tried: a RAW photo whose edit already has a tone control, and a bitmap.
    // Each must return false and leave the second slot empty, so that a refused preparation
    // changes no slot.
    for (const auto& [session, edit] : {std::pair{withTone, toned}, std::pair{bitmap, core::Adjustments{}}}) {
        session->baseShown = true;
        EXPECT_FALSE(prepareExposureDrag(*session, edit));
        EXPECT_FALSE(session->slots[1].has_value());
    }
}

/// A job queued on the session's queue since the last stage reads the base that stage made
/// current: a drag's next stage, which writes the other slot, goes ahead while that job still
/// waits.
TEST(PhotoSession, ADragStageDoesNotWaitForJobsReadingTheShownBase)
{
    TempFolder folder;
    const auto session = openSession(rawPhoto(folder), 0.25);
    session->baseShown = true;
    const auto gate = Event::make();
    const auto reader = session->queue->commandBuffer();
    ASSERT_TRUE(reader);
    // The buffer is committed but cannot finish until the gate reaches 1, so it stands for a job
    // that is still reading the shown base.
    reader->encodeWait(gate, 1);
    reader->commit();

    core::Adjustments brighter;
    brighter.exposure = 0.4;
    std::promise<bool> staged;
    std::future<bool> done = staged.get_future();
    // The stage runs on a thread of its own because, if it did wait for the blocked reader, it
    // would stop the test's thread before the gate could be opened.
    std::thread stager([&] {
        const auto buffer = stageRaw(*session, brighter, std::nullopt, true);
        staged.set_value(buffer.has_value() && *buffer);
    });
    // The outcome is taken while the gate is still closed. Waiting on the future does not consume
    // its value, so it can still be fetched after the join.
    const bool stagedWhileBlocked = done.wait_for(testing_support::kHangLimit) == std::future_status::ready;
    gate->signal(1); // lets a stage that did wait finish, so that the test ends either way
    // The thread uses the session, the edit and the promise by reference, so it must end before
    // the session is read here and before those locals go away.
    stager.join();
    EXPECT_TRUE(stagedWhileBlocked);
    EXPECT_TRUE(done.get());
    EXPECT_EQ(session->current, 1);
    // The reader can finish now that the gate is open; waiting for it keeps the job from outliving
    // the test's objects.
    reader->waitUntilCompleted();
}

TEST(PhotoSession, LoadsTheFullResolutionStage)
{
    TempFolder folder;
    struct Case {
        const char* name;
        core::Photo photo;
        core::Adjustments edit;
        int width, height;
    };
    core::Adjustments dehazed;
    // Dehaze is one of the RAW parameters, so the DNG's stage must report 5, while the JPEG's must
    // report 0 for the same edit.
    dehazed.dehaze = 5;
    const Case cases[] = {
        {"DNG untouched", rawPhoto(folder), {}, 600, 400},
        {"DNG with a tone control", rawPhoto(folder), dehazed, 600, 400},
        {"JPEG", jpegPhoto(), dehazed, 1536, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto session = openSession(c.photo, 0.25);
        // The session is open at a quarter of the size, 150 × 100 for the DNG, yet the full stage
        // must come out at the photo's own 600 × 400.
        const auto full = session->loadFull(c.edit, [] { return false; });
        ASSERT_TRUE(full.has_value());
        ASSERT_TRUE(full->stage.has_value());
        EXPECT_EQ(full->stage->texture->width(), c.width);
        EXPECT_EQ(full->stage->texture->height(), c.height);
        EXPECT_EQ(full->stage->params.dehaze, c.photo.isRaw ? c.edit.dehaze : 0);
        EXPECT_FALSE(session->full) << "the caller stores the result";
        // A load told to stop at its first question gives an empty result, not a partly filled
        // one.
        EXPECT_FALSE(session->loadFull(c.edit, [] { return true; }).has_value());
    }
}

TEST(StageFullTexture, RendersIntoAReusedTextureOfTheRightSizeOnly)
{
    ImageSource::OpenOptions options;
    // At this scale the 1536 × 1024 JPEG becomes 192 × 128, which is the size of the matching
    // texture below.
    options.scale = 0.125;
    auto source = ImageSource::open(kJpeg, options);
    ASSERT_NE(source, nullptr);
    const auto queue = CommandQueue::make("test.full");
    const auto context = makeSessionContext(queue, false, false);
    core::Adjustments edit;
    edit.exposure = 1;
    edit.shadows = 20;
    edit.sharpness = 30;

    const auto matching = Texture::make(192, 128);
    const auto wrong = Texture::make(10, 10);
    for (const auto& reuse : {matching, wrong}) {
        const auto buffer = queue->commandBuffer();
        // The work is only recorded into the caller's buffer, so the texture has no finished
        // pixels until that buffer has been committed and waited for.
        const auto stage = stageFullTexture(*source, edit, reuse, *buffer, *context, nullptr);
        ASSERT_TRUE(stage.has_value());
        EXPECT_EQ(buffer->status(), CommandBuffer::Status::notCommitted) << "the caller commits";
        buffer->commit();
        buffer->waitUntilCompleted();
        // Both sides are true for the matching texture and both false for the 10 × 10 one, so a
        // texture is reused when its size fits and replaced when it does not.
        EXPECT_EQ(stage->texture == matching, reuse == matching);
        EXPECT_EQ(stage->texture->width(), 192);
        EXPECT_EQ(stage->image.extent(), (Rect{0, 0, 192, 128}));
        EXPECT_GT(stage->texture->pixel(96, 64).a, 0.99f);
        // Of the three edited values only exposure is part of a bitmap's stage; shadows and
        // sharpness are reported as 0, so a caller can see they are not yet in the pixels.
        EXPECT_EQ(stage->params.exposure, 1);
        EXPECT_EQ(stage->params.shadows, 0) << "a bitmap has no RAW tone stage";
        EXPECT_EQ(stage->params.sharpness, 0);
    }
}
