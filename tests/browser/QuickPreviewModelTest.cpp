// The quick preview's model: which photo it shows, what stands in until the rendering is sharp,
// generations that drop stale renderings, the cache's limits and memory pressure. Renderings
// come from an injected function that paints each photo in a colour of its own.
#include "browser/preview/PreviewCache.h"
#include "browser/preview/PreviewModel.h"
#include "browser/preview/QuickPreview.h"
#include "pipeline/admission/RenderWork.h"
#include "support/DrainUntil.h"
#include "support/Latch.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using browser::PreviewCache;
using browser::PreviewModel;
using testing_support::drainUntil;

// The path is made up and no such file is needed, since the injected renderer reads only the name.
// The number in the name is what numberOf takes back out.
core::Photo photoNumber(int i)
{
    core::Photo photo;
    photo.name = "IMG_" + std::to_string(i);
    photo.url = "/previews/" + photo.name + ".jpg";
    return photo;
}

std::vector<core::Photo> photos(int count)
{
    std::vector<core::Photo> list;
    for (int i = 0; i < count; ++i)
        list.push_back(photoNumber(i));
    return list;
}

// Skips the four characters of "IMG_", so "IMG_12" gives 12.
int numberOf(const core::Photo& photo) { return std::stoi(photo.name.substr(4)); }

// 37 and 360 share no factor, so numbers below 360 all get different hues: 9 gives 333, and 10
// wraps round to 10.
QColor colourOf(int number) { return QColor::fromHsv((number * 37) % 360, 200, 200); }

QImage solid(QColor colour, int width = 48, int height = 32)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

/// Which photo a picture shows; -1 for none or a picture that no photo's colour matches.
int shownNumber(const QImage& image)
{
    if (image.isNull())
        return -1;
    // Compares one pixel with the colours of photos 0 to 19, so tests that use this lookup need
    // their photo numbers below 20.
    for (int i = 0; i < 20; ++i)
        if (image.pixel(0, 0) == colourOf(i).rgb())
            return i;
    return -1;
}

using testing_support::Latch;

/// An injected renderer: each photo in its colour, the ones in `held` only once the latch opens,
/// the ones in `failing` not at all. Remembers what it rendered, in order.
struct FakeRenderer {
    // This set and the next are read by the render function without the lock, so fill them before
    // the model starts to load.
    std::set<int> held;
    std::set<int> failing;
    Latch latch;
    // Guards the two lists below, which the render function appends to while the test reads them.
    std::mutex mutex;
    std::vector<int> started;
    std::vector<int> rendered;

    // The function captures this object, so the renderer has to stay alive for as long as the
    // model may call it. It ignores edit, size and cancel check, which means a stale rendering
    // runs to its end and the model itself has to drop it.
    browser::PreviewRender function()
    {
        return [this](const core::Photo& photo, const std::optional<core::Adjustments>&, int, const std::function<bool()>&) {
            const int number = numberOf(photo);
            {
                std::lock_guard lock(mutex);
                started.push_back(number);
            }
            // Waits without holding the mutex; otherwise waitForStart could not read the list
            // while a photo is held.
            if (held.contains(number))
                latch.wait();
            {
                std::lock_guard lock(mutex);
                // Failing photos are recorded here as well, before their null picture is returned.
                rendered.push_back(number);
            }
            return failing.contains(number) ? QImage() : solid(colourOf(number));
        };
    }
    std::vector<int> renderedSoFar()
    {
        std::lock_guard lock(mutex);
        return rendered;
    }
    /// Waits until the rendering of photo `number` has begun.
    bool waitForStart(int number)
    {
        return drainUntil([&] {
            std::lock_guard lock(mutex);
            return std::ranges::find(started, number) != started.end();
        });
    }
};

// Finds nothing at any size, so the model has no picture until a rendering arrives.
PreviewModel::PlaceholderLookup noPlaceholder()
{
    return [](const core::Photo&, const std::optional<core::Adjustments>&, int) { return QImage(); };
}

/// Waits until the model shows the finished rendering of photo `number`.
bool waitForSharp(PreviewModel& model, int number)
{
    // Both conditions count: a sharp picture may still belong to another photo, and a matching
    // colour alone does not say that the rendering is finished.
    return drainUntil([&] { return model.isSharp() && shownNumber(model.image()) == number; });
}

TEST(PreviewModel, TheStartIndexIsClampedIntoThePhotos)
{
    struct Case {
        const char* name;
        int index;
        int count;
        int expected;
    };
    // With four photos, index 10 becomes 3 and index -2 becomes 0. load() is not called here, so
    // clamping is already done when the model is constructed.
    for (const Case& c : {Case{"beyond the end", 10, 4, 3}, Case{"before the start", -2, 4, 0},
                          Case{"inside", 2, 4, 2}, Case{"one photo", 5, 1, 0}}) {
        SCOPED_TRACE(c.name);
        PreviewModel model(photos(c.count), c.index, {}, 800, FakeRenderer().function(), noPlaceholder());
        EXPECT_EQ(model.index(), c.expected);
        EXPECT_EQ(model.shownPhoto()->url, photoNumber(c.expected).url);
    }
    PreviewModel capped(photos(1), 0, {}, 6000, {}, noPlaceholder());
    EXPECT_EQ(capped.maxPixel(), PreviewModel::kLargestMaxPixel);
}

TEST(QuickPreview, AnEmptyListOpensNothing)
{
    QWidget window;
    window.resize(800, 600);
    browser::QuickPreview preview;
    // With no photos the preview neither opens nor leaves a child widget behind in the window.
    preview.open({}, 0, {}, window, {}, {});
    EXPECT_FALSE(preview.isOpen());
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("quickPreview")), nullptr);
}

TEST(PreviewModel, ShowsTheShownPhotosRenderingAndRendersTheNextThenThePreviousAhead)
{
    FakeRenderer renderer;
    PreviewModel model(photos(5), 2, {}, 800, renderer.function(), noPlaceholder());
    model.load();
    EXPECT_TRUE(model.image().isNull()) << "no placeholder: the view turns its spinner";
    ASSERT_TRUE(waitForSharp(model, 2));
    ASSERT_TRUE(drainUntil([&] { return model.cache().count() == 3; }));
    // The shown photo comes first, then its neighbours: from index 2 that is 3, then 1. Photos 0
    // and 4 are too far away to be rendered.
    EXPECT_EQ(renderer.renderedSoFar(), (std::vector<int>{2, 3, 1}));

    // The next photo was rendered ahead: stepping shows it sharp at once.
    model.step(1);
    // Checked without draining, so the picture must come from the cache during the step itself.
    EXPECT_TRUE(model.isSharp());
    EXPECT_EQ(shownNumber(model.image()), 3);
}

TEST(PreviewModel, StepsDoNotWrapAndReportOnlyRealMoves)
{
    FakeRenderer renderer;
    std::vector<std::string> reported;
    PreviewModel model(photos(3), 2, {}, 800, renderer.function(), noPlaceholder());
    model.setOnChange([&](const core::Photo& photo) { reported.push_back(photo.name); });
    model.load();
    // Index 2 is the last of three photos, so this step changes nothing and must not be reported.
    model.step(1);
    EXPECT_EQ(model.index(), 2);
    EXPECT_TRUE(reported.empty());
    model.step(-1);
    model.step(-1);
    // The third step back starts at 0 and is refused, so only two moves are reported.
    model.step(-1);
    EXPECT_EQ(model.index(), 0);
    EXPECT_EQ(reported, (std::vector<std::string>{"IMG_1", "IMG_0"}));
    ASSERT_TRUE(waitForSharp(model, 0));
}

TEST(PreviewModel, ASlowRenderingOfAPhotoSteppedAwayFromIsNeverShown)
{
    FakeRenderer renderer;
    renderer.held = {0};
    PreviewModel model(photos(10), 0, {}, 800, renderer.function(), noPlaceholder());
    std::vector<int> shown;
    QObject::connect(&model, &PreviewModel::shownChanged, [&] { shown.push_back(shownNumber(model.image())); });
    model.load();
    // Without this wait the rendering of photo 0 could be dropped while still queued, and the test
    // would no longer cover one that finishes late.
    ASSERT_TRUE(renderer.waitForStart(0));
    // Nine steps lead from 0 to 9, the last photo. It has no next one, so only photo 8 is rendered
    // ahead.
    for (int i = 0; i < 9; ++i)
        model.step(1);
    renderer.latch.open();
    ASSERT_TRUE(waitForSharp(model, 9));
    ASSERT_TRUE(drainUntil([&] { return model.cache().contains(photoNumber(8).url); }));
    // -1 is allowed because there is no placeholder: each photo stepped to shows nothing until its
    // rendering is ready.
    for (const int number : shown)
        EXPECT_TRUE(number == -1 || number == 9) << "photo " << number << " was shown after it was left";
    // Renderings queued for the photos passed over were dropped before they started.
    EXPECT_EQ(renderer.renderedSoFar(), (std::vector<int>{0, 9, 8}));
}

TEST(PreviewModel, ClosingDropsTheRenderingStillRunning)
{
    FakeRenderer renderer;
    renderer.held = {1};
    PreviewModel model(photos(3), 1, {}, 800, renderer.function(), noPlaceholder());
    model.load();
    ASSERT_TRUE(renderer.waitForStart(1));
    model.close();
    renderer.latch.open();
    // A finished rendering goes into the cache even after closing, so its arrival there shows that
    // the result came back and was kept off the screen.
    ASSERT_TRUE(drainUntil([&] { return model.cache().contains(photoNumber(1).url); }));
    // Gives a late change of the shown picture further chances to arrive before the checks.
    for (int i = 0; i < 5; ++i)
        drainUntil([] { return true; });
    EXPECT_FALSE(model.isSharp());
    EXPECT_TRUE(model.image().isNull());
}

TEST(PreviewModel, AThumbnailInMemoryStandsInUntilTheRenderingIsSharp)
{
    FakeRenderer renderer;
    // Holding the rendering back keeps the placeholder on screen for as long as the checks need
    // it.
    renderer.held = {0};
    std::vector<int> asked;
    const QImage thumbnail = solid(Qt::gray, 32, 21);
    PreviewModel model(photos(2), 0, {}, 800, renderer.function(),
                       [&](const core::Photo&, const std::optional<core::Adjustments>&, int size) {
                           asked.push_back(size);
                           return size == 320 ? thumbnail : QImage();
                       });
    model.load();
    // The sizes are tried from large to small and the search ends at the first hit, here the
    // third.
    EXPECT_EQ(asked, (std::vector<int>{640, 480, 320})) << "the largest size in memory wins";
    // Copies of a QImage that share their pixels also share the cache key, so equal keys mean the
    // thumbnail is shown as it is, not scaled or repainted.
    EXPECT_EQ(model.image().cacheKey(), thumbnail.cacheKey());
    EXPECT_FALSE(model.isSharp());
    renderer.latch.open();
    ASSERT_TRUE(waitForSharp(model, 0));
}

TEST(PreviewModel, AFailedRenderingShowsTheFailureInsteadOfThePlaceholder)
{
    FakeRenderer renderer;
    renderer.failing = {0};
    PreviewModel model(photos(2), 0, {}, 800, renderer.function(),
                       [](const core::Photo&, const std::optional<core::Adjustments>&, int) { return solid(Qt::gray); });
    model.load();
    ASSERT_TRUE(drainUntil([&] { return model.hasFailed(); }));
    // The placeholder lookup always has a grey picture, so a null image means the failure took its
    // place.
    EXPECT_TRUE(model.image().isNull());
    model.step(1);
    EXPECT_FALSE(model.hasFailed()) << "stepping clears the failure";
    ASSERT_TRUE(waitForSharp(model, 1));
}

TEST(PreviewModel, MemoryPressureEmptiesTheCacheButKeepsThePhotoOnScreen)
{
    FakeRenderer renderer;
    PreviewModel model(photos(3), 1, {}, 800, renderer.function(), noPlaceholder());
    model.load();
    ASSERT_TRUE(drainUntil([&] { return model.cache().count() == 3; }));
    // The photo must be on screen before the pressure starts, since the test is about keeping it.
    ASSERT_TRUE(waitForSharp(model, 1));

    auto& gate = pipeline::RenderWork::shared();
    gate.pressureChanged(true);
    const bool emptied = drainUntil([&] { return model.cache().count() == 0; });
    // The gate is shared by the process, so the pressure is lifted before any check can fail and
    // later tests start without it.
    gate.pressureChanged(false);
    drainUntil([] { return true; });
    EXPECT_TRUE(emptied);
    // The model holds the shown picture apart from the cache, so it survives with the cache empty.
    EXPECT_EQ(shownNumber(model.image()), 1);
    EXPECT_TRUE(model.isSharp());
}

TEST(PreviewCache, KeepsAtMostFiveRenderingsAndSixtyFourMebibytes)
{
    const auto file = [](int i) { return std::filesystem::path("/previews/" + std::to_string(i)); };
    PreviewCache byCount;
    for (int i = 0; i < 6; ++i) {
        byCount.insert(file(i), solid(colourOf(i)));
        // After this use the order from oldest to newest is 1, 2, 3, 0. Photo 4 fills the fifth
        // place and photo 5 pushes out photo 1; without the use it would have been photo 0.
        if (i == 3)
            (void)byCount.image(file(0)); // a use: photo 1 is now the least recently used
    }
    EXPECT_EQ(byCount.count(), PreviewCache::kMaxEntries);
    EXPECT_TRUE(byCount.contains(file(0)));
    EXPECT_FALSE(byCount.contains(file(1)));

    // 20 MiB each (2560 × 2048 × 4 bytes): three fit in 64 MiB, a fourth pushes the oldest out.
    PreviewCache byBytes;
    for (int i = 0; i < 4; ++i)
        byBytes.insert(file(i), solid(colourOf(i), 2560, 2048));
    EXPECT_EQ(byBytes.count(), 3u);
    // The total must fall when an entry is pushed out: four pictures of 20 MiB went in, and 60 MiB
    // are counted.
    EXPECT_EQ(byBytes.totalBytes(), 3u * 20u * 1024u * 1024u);
    EXPECT_FALSE(byBytes.contains(file(0)));
    byBytes.insert(file(9), solid(colourOf(9), 4200, 4200)); // 70.6 MB: never kept
    EXPECT_FALSE(byBytes.contains(file(9)));
    // Only the limit is checked here; whether the three smaller pictures stayed is left open.
    EXPECT_LE(byBytes.totalBytes(), PreviewCache::kMaxBytes);
    byBytes.removeAll();
    EXPECT_EQ(byBytes.count(), 0u);
    EXPECT_EQ(byBytes.totalBytes(), 0u);
}

} // namespace
