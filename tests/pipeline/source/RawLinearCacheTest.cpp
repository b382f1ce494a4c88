/*
 * Checks when RawLinearCache captures a decoder's linear image and when it serves the one it has.
 * The tests ask for full or reduced images under a key, change the decoder in between, and then
 * read captureCount() and compare nodes or texture pointers to tell reuse from a new capture. A
 * change of exposure alone is answered with a gain on the stored image, unless the caller demands
 * an exact match. Decoder and cache are made anew for each test from a small DNG written to a
 * temporary folder.
 */
#include "pipeline/raw/RawLinearCache.h"

#include "pipeline/engine/CommandQueue.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/engine/Texture.h"
#include "pipeline/raw/RawDecoder.h"
#include "support/DngWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace pipeline {
namespace {
using testing_support::DngSpec;
using testing_support::TempFolder;

// The two keys differ in their first value alone, which is enough to make the cache capture again.
constexpr RawKey kKey{5000, 0, 0.5f};
constexpr RawKey kOtherKey{4000, 0, 0.5f};

// Halves the full linear image, as an image source at scale 1/2 would fit it.
Image halve(const Image& full)
{
    // The crop fixes the extent to exactly half, starting at the origin: 64 × 48 becomes 32 × 24.
    // The cache refuses a fit that starts elsewhere.
    return full.lanczosScaled(0.5).cropped(Rect{0, 0, full.extent().width / 2, full.extent().height / 2});
}

class RawLinearCacheTest : public testing::Test {
protected:
    // The checks do not stop the test, so a file that cannot be opened gives null after a recorded
    // failure.
    std::unique_ptr<RawDecoder> openDng(DngSpec spec, const char* name = "photo.dng")
    {
        const auto file = m_folder / name;
        EXPECT_TRUE(testing_support::writeBayerDng(file, spec));
        auto decoder = RawDecoder::open(file);
        EXPECT_TRUE(decoder.has_value()) << (decoder ? "" : decoder.error().detail);
        return decoder ? std::move(*decoder) : nullptr;
    }

    // Declared before the decoder, whose initialiser calls openDng() and writes into this folder.
    // Members are built in this order, so swapping them would use the folder too early.
    TempFolder m_folder;
    std::unique_ptr<RawDecoder> m_decoder = openDng(DngSpec{.width = 64, .height = 48});
    RawLinearCache m_cache{CommandQueue::make("test.linear"), false, false};
};

// Going from exposure b to a takes gain(a) / gain(b). Equal exposures give 1, and a capture at 0
// needs just the gain of the new exposure.
TEST(LinearExposureGain, IsTheRatioOfTheGainCurve)
{
    EXPECT_FLOAT_EQ(linearExposureGain(1, 0), rawExposureGain(1));
    EXPECT_FLOAT_EQ(linearExposureGain(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(linearExposureGain(-1, 2), rawExposureGain(-1) / rawExposureGain(2));
}

// The snapshot is captured at exposure 0. At exposure 1 it is served again with the gain that
// makes up the difference, and the count stays at 1. Asking for an exact exposure forces a second
// capture, whose gain is 1.
TEST_F(RawLinearCacheTest, AnotherExposureReusesTheSnapshotUnlessTheExposureMustMatch)
{
    const auto first = m_cache.linearImage(*m_decoder, kKey, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->gain, 1.0f);
    EXPECT_EQ(first->image.extent(), (Rect{0, 0, 64, 48}));
    m_decoder->setExposure(1);
    const auto reused = m_cache.linearImage(*m_decoder, kKey, false);
    ASSERT_TRUE(reused);
    EXPECT_EQ(reused->image.node(), first->image.node());
    EXPECT_FLOAT_EQ(reused->gain, rawExposureGain(1) / rawExposureGain(0));
    EXPECT_EQ(m_cache.captureCount(), 1u);

    const auto exact = m_cache.linearImage(*m_decoder, kKey, true);
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->gain, 1.0f);
    EXPECT_EQ(m_cache.captureCount(), 2u);
    EXPECT_EQ(m_cache.capturedExposure(), 1.0f);
}

TEST_F(RawLinearCacheTest, HoldsTheDecodersLinearPixels)
{
    const auto cached = m_cache.linearImage(*m_decoder, kKey, false);
    const auto linear = m_decoder->linearTexture();
    ASSERT_TRUE(cached && linear);
    // Both corners and a point inside the 64 × 48 image, so a shift or a wrong row length would
    // show.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{31, 20}, std::pair{63, 47}}) {
        const Rgba a = m_cache.texture()->pixel(x, y);
        const Rgba b = (*linear)->pixel(x, y);
        EXPECT_EQ(a.r, b.r);
        EXPECT_EQ(a.g, b.g);
        EXPECT_EQ(a.b, b.b);
    }
}

// The cache must own a copy. If it shared the decoder's texture, developing again at exposure 2
// would change pixels already handed out.
TEST_F(RawLinearCacheTest, LaterDevelopmentsOfTheDecoderLeaveTheCapturedPixelsAlone)
{
    ASSERT_TRUE(m_cache.linearImage(*m_decoder, kKey, false));
    const Rgba before = m_cache.texture()->pixel(31, 20);
    m_decoder->setExposure(2);
    ASSERT_TRUE(m_decoder->linearTexture());
    ASSERT_TRUE(m_decoder->outputImage());
    const Rgba after = m_cache.texture()->pixel(31, 20);
    EXPECT_EQ(after.r, before.r);
    EXPECT_EQ(after.g, before.g);
    EXPECT_EQ(after.b, before.b);
}

// Another key at the same size writes into the existing texture. Half the scale makes the image 32
// pixels wide, and that needs a new one.
TEST_F(RawLinearCacheTest, ACaptureOfTheSameSizeReusesTheTexture)
{
    ASSERT_TRUE(m_cache.linearImage(*m_decoder, kKey, false));
    const Texture* texture = m_cache.texture().get();
    ASSERT_TRUE(m_cache.linearImage(*m_decoder, kOtherKey, false));
    EXPECT_EQ(m_cache.texture().get(), texture);
    EXPECT_EQ(m_cache.key(), kOtherKey);
    m_decoder->setScaleFactor(0.5f);
    ASSERT_TRUE(m_cache.linearImage(*m_decoder, kKey, false));
    EXPECT_NE(m_cache.texture().get(), texture);
    EXPECT_EQ(m_cache.texture()->width(), 32);
}

// A reduced copy survives a change of exposure just as the full image does, and returns the same
// node with another gain. It is bound to its key and its extent.
TEST_F(RawLinearCacheTest, ReducedCopiesAreReusedPerKeyAndExtent)
{
    const Rect half{0, 0, 32, 24};
    const auto reduced = m_cache.reducedImage(*m_decoder, kKey, halve, half);
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->image.extent(), half);
    EXPECT_EQ(m_cache.captureCount(), 1u);

    m_decoder->setExposure(-1);
    const auto again = m_cache.reducedImage(*m_decoder, kKey, halve, half);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->image.node(), reduced->image.node());
    // Captured at exposure 0, where the gain is 1, so the ratio is simply the gain at -1.
    EXPECT_FLOAT_EQ(again->gain, rawExposureGain(-1));

    // Another extent is fitted again from the stored full image; another key captures anew.
    ASSERT_TRUE(m_cache.reducedImage(*m_decoder, kKey, halve, Rect{0, 0, 33, 24}));
    EXPECT_EQ(m_cache.captureCount(), 1u);
    ASSERT_TRUE(m_cache.reducedImage(*m_decoder, kOtherKey, halve, half));
    EXPECT_EQ(m_cache.captureCount(), 2u);
}

// Shifted by 3 pixels, the fit no longer begins at 0, 0. The call fails and leaves no reduced copy
// behind.
TEST_F(RawLinearCacheTest, AFitThatDoesNotStartAtTheOriginIsRefused)
{
    const auto moved = [](const Image& full) { return halve(full).translated(3, 0); };
    EXPECT_FALSE(m_cache.reducedImage(*m_decoder, kKey, moved, Rect{0, 0, 32, 24}));
    EXPECT_FALSE(m_cache.reduced());
}

// A seed carries a reduced copy without its full image. A matching request is served with no
// capture, but a request for the full image has to capture, and this discards the seed.
TEST_F(RawLinearCacheTest, ASeededCacheServesOnlyItsReducedCopy)
{
    const Rect half{0, 0, 32, 24};
    ASSERT_TRUE(m_cache.reducedImage(*m_decoder, kKey, halve, half));
    const auto snapshot = m_cache.reducedSnapshot();
    ASSERT_TRUE(snapshot);

    RawLinearCache seeded(CommandQueue::make("test.seeded"), false, false);
    EXPECT_FALSE(seeded.reducedSnapshot());
    seeded.seed(*snapshot);
    EXPECT_TRUE(seeded.snapshot().isNull());
    const auto served = seeded.reducedImage(*m_decoder, kKey, halve, half);
    ASSERT_TRUE(served);
    EXPECT_EQ(served->image.node(), snapshot->reduced.image.node());
    EXPECT_EQ(seeded.captureCount(), 0u);
    ASSERT_TRUE(seeded.linearImage(*m_decoder, kKey, false));
    EXPECT_EQ(seeded.captureCount(), 1u);
    EXPECT_FALSE(seeded.reduced()) << "the full capture replaces the seed";
}

TEST_F(RawLinearCacheTest, DroppingTheFullImageKeepsTheReducedCopy)
{
    ASSERT_TRUE(m_cache.linearImage(*m_decoder, kKey, false));
    // Dropping the full image now would leave the cache with nothing to serve.
    m_cache.dropFullImage(); // nothing reduced yet: kept
    EXPECT_FALSE(m_cache.snapshot().isNull());
    ASSERT_TRUE(m_cache.reducedImage(*m_decoder, kKey, halve, Rect{0, 0, 32, 24}));
    m_cache.dropFullImage();
    EXPECT_TRUE(m_cache.snapshot().isNull());
    EXPECT_FALSE(m_cache.texture());
    EXPECT_TRUE(m_cache.reduced());
}

// Two pixels over the limit are enough for a refusal. The cache is filled from the small decoder
// first, to show that the failed capture also clears the old key, snapshot and reduced copy.
TEST_F(RawLinearCacheTest, ALinearImageWiderThanTheTextureCapIsNotCached)
{
    auto wide = openDng(DngSpec{.width = kMaxTextureSide + 2, .height = 64}, "wide.dng");
    ASSERT_TRUE(wide);
    ASSERT_TRUE(m_cache.linearImage(*m_decoder, kKey, false));
    EXPECT_FALSE(m_cache.linearImage(*wide, kOtherKey, false));
    EXPECT_FALSE(m_cache.key());
    EXPECT_TRUE(m_cache.snapshot().isNull());
    EXPECT_FALSE(m_cache.reduced());
}

} // namespace
} // namespace pipeline
