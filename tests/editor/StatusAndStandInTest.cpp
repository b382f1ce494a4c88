/*
 * Checks two things the model passes to the canvas: the display flags, and the cached thumbnail
 * shown in place of a photo whose session has not arrived. Flags go straight from the status to
 * the canvas, and the colour assessment is also stored in the settings, where a later model finds
 * it. A thumbnail is looked up when a photo is shown and its answer returns through the main
 * queue, so the tests must drain that queue before judging the result.
 */
#include "EditorFakes.h"

#include "core/settings/SettingsStore.h"
#include "library/StoreHarness.h"
#include "platform/MainQueue.h"

#include <gtest/gtest.h>

#include <atomic>

using editor_testing::EditorHarness;

namespace {

/// A harness whose cached-thumbnail lookup answers with a small image and counts its calls.
struct StandInHarness {
    StandInHarness()
    {
        auto canvas = std::make_unique<editor_testing::FakeCanvas>();
        // The model takes ownership of the canvas, so this plain pointer is valid only as long as
        // the model lives.
        fake = canvas.get();
        for (int i = 0; i < 3; ++i) {
            library->visible.push_back(editor_testing::photo("p" + std::to_string(i)));
            library->sizes[library->visible.back().url] = {4000, 3000};
        }
        library->sizes.erase(library->visible[2].url);
        editor::EditorModel::Services services;
        services.library = library;
        services.sessions = &sessions;
        services.renderer = std::move(canvas);
        services.settings = settings;
        services.estimatedCanvas = [] { return std::nullopt; };
        services.cachedThumbnail = [this](const core::Photo&, const core::Adjustments&) {
            ++lookups;
            QImage image(8, 6, QImage::Format_RGB32);
            image.fill(Qt::gray);
            return image;
        };
        model = std::make_unique<editor::EditorModel>(std::move(services));
    }

    std::shared_ptr<editor_testing::FakeLibrary> library = std::make_shared<editor_testing::FakeLibrary>();
    editor_testing::FakeSessions sessions;
    std::shared_ptr<core::SettingsStore> settings = core::SettingsStore::makeInMemory("editor-tests");
    editor_testing::FakeCanvas* fake = nullptr;
    // Atomic, so the count stays correct if a lookup runs on another thread than the test.
    std::atomic<int> lookups{0};
    // Declared last and so destroyed first, while the sessions it points to and the counter its
    // lookup writes to still exist.
    std::unique_ptr<editor::EditorModel> model;
};

} // namespace

TEST(StatusFlags, ReachTheCanvasAndTheAssessmentIsStored)
{
    StandInHarness h;
    EXPECT_EQ(h.fake->showOriginal, false) << "each flag reaches the canvas once at the start";
    EXPECT_EQ(h.fake->assessment, false);
    h.model->status().setShowOriginal(true);
    h.model->status().setShowClipping(true);
    h.model->status().setAssessment(true);
    EXPECT_EQ(h.fake->showOriginal, true);
    EXPECT_EQ(h.fake->showClipping, true);
    EXPECT_EQ(h.fake->assessment, true);
    EXPECT_EQ(h.settings->boolean("colourAssessment"), true);

    // The first model is gone before the second starts, so only the settings can carry the flag
    // across.
    h.model.reset();
    editor::EditorModel::Services services;
    services.sessions = &h.sessions;
    services.renderer = std::make_unique<editor_testing::FakeCanvas>();
    services.settings = h.settings;
    editor::EditorModel again(std::move(services));
    EXPECT_TRUE(again.status().assessment()) << "read back at the next start";
}

TEST(StandIn, AnEditedPhotoShowsItsCachedThumbnailUntilItsSessionComes)
{
    StandInHarness h;
    h.library->edits[h.library->visible[0].url] = EditorHarness::exposed(1);
    h.model->showPhoto(h.library->visible[0]);
    ASSERT_TRUE(library_testing::drainUntil([&] { return !h.fake->standIns.empty(); }));
    EXPECT_EQ(h.fake->standIns.front(), h.library->visible[0].url);

    // No lookup for a neutral edit, nor for a photo of unknown size.
    h.model->showPhoto(h.library->visible[1]);
    h.library->edits[h.library->visible[2].url] = EditorHarness::exposed(1);
    h.model->showPhoto(h.library->visible[2]);
    platform::mainQueue().drain();
    // The one lookup is the first photo's. The second photo has a neutral edit and the third has
    // an edit but no known size, so neither adds to the count.
    EXPECT_EQ(h.lookups.load(), 1);
}

TEST(StandIn, AThumbnailForAPhotoNoLongerShownIsDropped)
{
    StandInHarness h;
    h.library->edits[h.library->visible[0].url] = EditorHarness::exposed(1);
    h.model->showPhoto(h.library->visible[0]);
    h.model->showPhoto(h.library->visible[1]); // before the lookup's answer reaches the main queue
    // The lookup's answer is the only main-queue work: wait until it has run.
    std::size_t ran = 0;
    ASSERT_TRUE(library_testing::drainUntil([&] {
        ran += platform::mainQueue().drain();
        return ran > 0;
    }));
    EXPECT_EQ(h.lookups.load(), 1);
    EXPECT_TRUE(h.fake->standIns.empty());
}
