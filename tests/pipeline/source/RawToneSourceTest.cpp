// RAW developments with tone controls: maps from the RAW tone analysis, linear images from a
// RAW linear cache, and the reference development for lifted shadows.

#include "pipeline/engine/CommandQueue.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/raw/RawLinearCache.h"
#include "pipeline/source/ImageSource.h"
#include "support/DngWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace pipeline {
namespace {
using core::Adjustments;
using testing_support::DngSpec;
using testing_support::TempFolder;

// A hazy gradient with a dark corner: where dehaze, shadows and black all act.
DngSpec hazyScene()
{
    DngSpec spec{.width = 160, .height = 120};
    spec.scene = [](int x, int y) {
        // t climbs from 0.02 at the left edge to about 0.62 at the right. The offsets added below
        // keep even the darkest pixel at 0.1, 0.12 and 0.14, a raised black like that of haze.
        const double t = 0.02 + 0.6 * x / 160.0;
        return testing_support::SceneColour{t + 0.08, t + 0.1, t + 0.12 + 0.0005 * y};
    };
    return spec;
}

// Leaves exposure to the caller and fixes the tone controls, so two edits from here differ in
// exposure alone.
Adjustments toneEdit(double exposure = 0)
{
    Adjustments edit;
    edit.exposure = exposure;
    edit.dehaze = 40;
    edit.shadows = 30;
    edit.black = -20;
    return edit;
}

std::vector<Rgba> pixelsOf(const Image& image)
{
    return RenderEngine::shared().exportContext()->renderPixels(image, image.extent().integral());
}

// The largest difference relative to the pixel's brightest channel (the display tone's colour
// lift takes a colour's smallest channels towards zero), above a floor that keeps near-black
// fair.
float largestRelativeDifference(const Image& a, const Image& b)
{
    const auto pa = pixelsOf(a);
    const auto pb = pixelsOf(b);
    EXPECT_EQ(pa.size(), pb.size());
    float worst = 0;
    // EXPECT_EQ above does not stop the function, so the loop runs only as far as the shorter
    // vector.
    for (std::size_t i = 0; i < std::min(pa.size(), pb.size()); ++i) {
        const float scale = std::max({std::fabs(pb[i].r), std::fabs(pb[i].g), std::fabs(pb[i].b), 0.05f});
        for (const auto& [x, y] : {std::pair{pa[i].r, pb[i].r}, std::pair{pa[i].g, pb[i].g}, std::pair{pa[i].b, pb[i].b}})
            worst = std::max(worst, std::fabs(x - y) / scale);
    }
    return worst;
}

// Each test gets its own folder with a freshly written photo. Sources opened from it are separate
// objects, so a second one can serve as a reference that has seen none of the first one's edits.
class RawToneSourceTest : public testing::Test {
protected:
    // The member initialisers have run by now, so the path is ready. A constructor cannot use the
    // ASSERT macros, which return from the function; hence EXPECT.
    RawToneSourceTest() { EXPECT_TRUE(testing_support::writeBayerDng(m_photo, hazyScene())); }

    std::unique_ptr<ImageSource> open(double scale = 1) const
    {
        ImageSource::OpenOptions options;
        options.isRaw = true;
        options.scale = scale;
        auto source = ImageSource::open(m_photo, options);
        EXPECT_NE(source, nullptr);
        return source;
    }

    TempFolder m_folder;
    // Built from m_folder, which therefore has to stay declared before it.
    std::filesystem::path m_photo = m_folder / "hazy.dng";
    std::shared_ptr<CommandQueue> m_queue = CommandQueue::make("test.source");
};

TEST_F(RawToneSourceTest, DehazeAndShadowsDevelopWithTheAnalysisMaps)
{
    auto source = open();
    const Adjustments edit = toneEdit();
    const Image plain = source->stage(Adjustments{});
    const Image toned = source->stage(edit);
    ASSERT_FALSE(toned.isNull());
    EXPECT_EQ(toned.extent(), plain.extent());
    // A lower bound: the edit must visibly change the picture, or the other checks could pass with
    // the controls ignored.
    EXPECT_GT(largestRelativeDifference(toned, plain), 0.05f);

    const auto maps = source->rawToneMaps(edit, false);
    // Must stop the test on failure, because the lines below dereference maps.
    ASSERT_TRUE(maps);
    EXPECT_TRUE(maps->matchesWhiteBalance);
    EXPECT_FALSE(maps->guide.isNull());
    EXPECT_FALSE(maps->haze.isNull());
    EXPECT_TRUE(maps->endpoints);
    EXPECT_FALSE(source->rawToneMaps(Adjustments{}, false)) << "an edit without tone controls needs no maps";
}

TEST_F(RawToneSourceTest, ACachedLinearImageAtAnotherExposureMatchesAFreshDevelopment)
{
    auto source = open();
    RawLinearCache cache(m_queue, false, false);
    // Fills the cache with a capture at exposure 0. The fourth argument asks for a preview, which
    // may reuse that capture at another exposure; a full-quality stage may not.
    ASSERT_FALSE(source->stage(toneEdit(0), true, &cache, true, false).isNull());
    EXPECT_EQ(cache.captureCount(), 1u);
    const Image cached = source->stage(toneEdit(0.7), true, &cache, true, false);
    ASSERT_FALSE(cached.isNull());
    EXPECT_EQ(cache.captureCount(), 1u) << "the preview follows the exposure through the gain";

    // A new source without a cache has nothing to reuse, so it develops at exposure 0.7 directly.
    auto fresh = open();
    const Image developed = fresh->stage(toneEdit(0.7));
    ASSERT_FALSE(developed.isNull());
    EXPECT_EQ(cached.extent(), developed.extent());
    // Both read half-float linear images; the cached one is scaled by the gain afterwards.
    EXPECT_LT(largestRelativeDifference(cached, developed), 4e-3f);
}

TEST_F(RawToneSourceTest, AnExposureDragWithoutToneControlsFollowsTheCachedLinearImage)
{
    // Without tone controls the cached image reaches the base rendering as it is, its gain
    // folded in there: still the picture a fresh development gives.
    auto source = open();
    RawLinearCache cache(m_queue, false, false);
    ASSERT_FALSE(source->stage(Adjustments{}, true, &cache, true, false).isNull());
    // One step up and one down, both from the single capture made at exposure 0.
    for (double exposure : {0.7, -1.2}) {
        SCOPED_TRACE(exposure);
        Adjustments edit;
        edit.exposure = exposure;
        const Image cached = source->stage(edit, true, &cache, true, false);
        ASSERT_FALSE(cached.isNull());
        EXPECT_EQ(cache.captureCount(), 1u);
        // Opened anew for each exposure, so its developments do not add to the count checked on
        // the dragged source at the end.
        const Image developed = open()->stage(edit);
        ASSERT_FALSE(developed.isNull());
        EXPECT_EQ(cached.extent(), developed.extent());
        EXPECT_LT(largestRelativeDifference(cached, developed), 4e-3f);
    }
    EXPECT_EQ(source->mosaicDevelopmentCount(), 1u) << "the drag never demosaics again";
}

TEST_F(RawToneSourceTest, ADragFrameIsTheBitsOfAFreshPreviewAtItsSettings)
{
    // From the third frame of an exposure drag the base rendering reuses what it kept from the
    // one before; a white balance change in the drag renders from its new linear image.
    auto source = open(0.5);
    RawLinearCache cache(m_queue, false, false);
    // Renders one preview frame down to pixels. The source and cache are parameters because the
    // drag keeps one pair throughout, while each comparison starts with a new pair.
    const auto frame = [&](ImageSource& s, RawLinearCache& c, double exposure, double temperature) {
        Adjustments edit;
        edit.exposure = exposure;
        edit.temperature = temperature;
        return pixelsOf(s.stage(edit, true, &c, true, false));
    };
    // Captures at exposure 0 and temperature 0, the state from which the first three frames below
    // start.
    ASSERT_FALSE(frame(*source, cache, 0, 0).empty());
    // Each frame with the exposure its linear image was captured at: a fresh preview captures
    // there, then renders the frame at its gain.
    struct Frame {
        double exposure;
        double temperature;
        double captured;
    };
    // The order matters, since the dragged source and cache carry over from row to row. The first
    // three rows use the capture at exposure 0. The fourth changes the temperature, which forces a
    // new capture at its own exposure of 0.4, and the last two stay on that one. A new or moved
    // row needs its captured value worked out the same way.
    const Frame frames[] = {{0.7, 0, 0}, {-1.2, 0, 0}, {0.4, 0, 0}, {0.4, 800, 0.4}, {-0.3, 800, 0.4}, {0.9, 800, 0.4}};
    for (const auto& [exposure, temperature, captured] : frames) {
        SCOPED_TRACE(testing::Message() << "exposure " << exposure << " temperature " << temperature);
        const auto dragged = frame(*source, cache, exposure, temperature);
        auto fresh = open(0.5);
        RawLinearCache freshCache(m_queue, false, false);
        // The pixels are dropped; this call is made for its capture. Without it the next frame
        // would capture at its own exposure and not go through the same gain as the dragged one.
        frame(*fresh, freshCache, captured, temperature);
        const auto developed = frame(*fresh, freshCache, exposure, temperature);
        ASSERT_EQ(dragged.size(), developed.size());
        // No tolerance here, unlike in the tests against a full development: both sides start from
        // a capture at the same exposure, so their results must be equal. The sizes were checked
        // first because std::equal takes its length from dragged alone.
        EXPECT_TRUE(std::equal(dragged.begin(), dragged.end(), developed.begin(), [](const Rgba& a, const Rgba& b) {
            return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
        }));
    }
}

TEST_F(RawToneSourceTest, AFullQualityDevelopmentCapturesAgainAtANewExposure)
{
    auto source = open();
    RawLinearCache cache(m_queue, false, false);
    ASSERT_FALSE(source->stage(toneEdit(0), true, &cache, false, false).isNull());
    ASSERT_FALSE(source->stage(toneEdit(0.5), true, &cache, false, false).isNull());
    EXPECT_EQ(cache.captureCount(), 2u);
    // Exact equality is fine, as 0.5 has an exact float value.
    EXPECT_EQ(cache.capturedExposure(), 0.5f);
}

// Lifted shadows need a second development as their reference. The first lifted stage thus costs
// two, its own and the reference; changing highlights then costs one, since the reference is kept.
// The totals are 2 then 3 when lifted, 1 then 2 when deepened, where no reference is made.
TEST_F(RawToneSourceTest, LiftedShadowsMakeTheReferenceOncePerStageKey)
{
    struct Case {
        const char* name;
        double shadows;
        std::uint64_t firstDevelopments, secondDevelopments;
    };
    for (const Case& c : {Case{"lifted", 20, 2, 1}, Case{"deepened", -20, 1, 1}}) {
        SCOPED_TRACE(c.name);
        // Opened inside the loop so that the development count starts again for each case.
        auto source = open();
        Adjustments edit;
        edit.shadows = c.shadows;
        ASSERT_FALSE(source->stage(edit).isNull());
        EXPECT_EQ(source->rawDevelopmentCount(), c.firstDevelopments);
        edit.highlights = -10; // the stage key leaves shadows and highlights out
        ASSERT_FALSE(source->stage(edit).isNull());
        EXPECT_EQ(source->rawDevelopmentCount(), c.firstDevelopments + c.secondDevelopments);
    }
}

TEST_F(RawToneSourceTest, ADevelopmentWithoutShadowsServesAsTheReference)
{
    auto source = open();
    ASSERT_FALSE(source->stage(Adjustments{}).isNull());
    Adjustments lifted;
    lifted.shadows = 40;
    ASSERT_FALSE(source->stage(lifted).isNull());
    // One plain development and one lifted. Had the plain one not served as the reference, the
    // lifted stage would have added two, for a total of 3.
    EXPECT_EQ(source->rawDevelopmentCount(), 2u);
}

TEST_F(RawToneSourceTest, ACacheMatchesOnlyTheKeyOfItsRawControls)
{
    auto source = open();
    RawLinearCache cache(m_queue, false, false);
    EXPECT_FALSE(source->linearCacheMatches(toneEdit(), cache)) << "no key yet";
    // Stores the key that the queries below are compared with. Exposure is not part of it, while
    // temperature and sharpness are.
    ASSERT_FALSE(source->stage(toneEdit(), true, &cache, false, false).isNull());
    EXPECT_TRUE(source->linearCacheMatches(toneEdit(1.5), cache)) << "exposure keeps the key";
    Adjustments warmer = toneEdit();
    warmer.temperature = -30;
    EXPECT_FALSE(source->linearCacheMatches(warmer, cache));
    Adjustments sharper = toneEdit();
    sharper.sharpness = 40;
    EXPECT_FALSE(source->linearCacheMatches(sharper, cache));
}

TEST_F(RawToneSourceTest, AScaledPreviewDevelopsFromAReducedCopy)
{
    auto source = open(0.5);
    RawLinearCache cache(m_queue, false, false);
    const Image preview = source->stage(toneEdit(), true, &cache, true, false);
    ASSERT_FALSE(preview.isNull());
    EXPECT_EQ(preview.extent(), source->extent());
    // Guards the dereference on the next line.
    ASSERT_TRUE(cache.reduced());
    EXPECT_EQ(cache.reduced()->extent, source->extent());
    EXPECT_TRUE(source->lastStageIsSettledFit());

    // Resampling before the tone filter instead of after it moves values a little, no more.
    auto plainSource = open(0.5);
    // The bound is 20 times that of the exposure tests, because the two paths resample at
    // different points. The plain source has no cache, so it resamples after the tone filter.
    EXPECT_LT(largestRelativeDifference(preview, plainSource->stage(toneEdit())), 0.08f);
    EXPECT_FALSE(plainSource->lastStageIsSettledFit());
}

// Walks one cache through its states in order: empty, a full snapshot without a reduced copy, a
// request under another key, then one under the same key. Each check relies on what the calls
// before it left behind.
TEST_F(RawToneSourceTest, AReducedCopyIsPreparedOnlyFromAStoredSnapshotOfTheSameKey)
{
    auto source = open(0.5);
    RawLinearCache cache(m_queue, false, false);
    EXPECT_FALSE(source->prepareReducedLinear(cache, toneEdit())) << "no snapshot";
    ASSERT_FALSE(source->stage(toneEdit(), true, &cache, false, false).isNull());
    EXPECT_FALSE(cache.reduced()) << "a full-quality development keeps the full image";

    Adjustments warmer = toneEdit();
    warmer.temperature = -30;
    EXPECT_FALSE(source->prepareReducedLinear(cache, warmer)) << "another key";
    // Exposure 0.3 differs from the captured 0 but keeps the key. The capture count stays at 1
    // below, so the copy comes from the snapshot and not from another development.
    EXPECT_TRUE(source->prepareReducedLinear(cache, toneEdit(0.3)));
    ASSERT_TRUE(cache.reduced());
    EXPECT_EQ(cache.reduced()->extent, source->extent());
    EXPECT_EQ(cache.captureCount(), 1u);
}

TEST_F(RawToneSourceTest, TurnedPhotosFitTheLinearImageInTheStoredFrame)
{
    DngSpec spec = hazyScene();
    // Orientation 6 is a quarter turn, so width and height swap: the stored 160 by 120 shows as
    // 120 by 160, and at half scale as 60 by 80.
    spec.orientation = 6;
    const auto turned = m_folder / "turned.dng";
    ASSERT_TRUE(testing_support::writeBayerDng(turned, spec));
    ImageSource::OpenOptions options;
    options.isRaw = true;
    options.scale = 0.5;
    auto source = ImageSource::open(turned, options);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->extent(), (Rect{0, 0, 60, 80}));
    const Image linear = Image::constant({0.2f, 0.2f, 0.2f, 1}).cropped(Rect{0, 0, 160, 120});
    // The linear image is fitted before the turn, so it keeps the stored frame's shape, 80 by 60.
    // Using the source's own 60 by 80 extent here would distort the picture.
    EXPECT_EQ(source->fitLinearImage(linear).extent(), (Rect{0, 0, 80, 60}));
    RawLinearCache cache(m_queue, false, false);
    const Image preview = source->stage(toneEdit(), true, &cache, true, false);
    EXPECT_EQ(preview.extent(), source->extent());
}

TEST_F(RawToneSourceTest, EditedRendersDevelopThroughACapture)
{
    auto source = open(0.5);
    const Image edited = source->renderEdited(toneEdit());
    ASSERT_FALSE(edited.isNull());
    // The flag describes the latest stage, so it has to be read before the export below replaces
    // it.
    EXPECT_TRUE(source->lastStageIsSettledFit()) << "a reduced copy with maps for its own white balance";
    const Image exported = source->renderForExport(toneEdit());
    ASSERT_FALSE(exported.isNull());
    EXPECT_FALSE(source->lastStageIsSettledFit());
    EXPECT_EQ(edited.extent(), exported.extent());
    EXPECT_LT(largestRelativeDifference(edited, exported), 0.08f);
}

} // namespace
} // namespace pipeline
