/*
 * Runs PhotoAnalysis on a copied photo with a real AnalysisCache and checks what is computed, what
 * is reused and what is stored. A typical test passes a recipe to canonicalAnalysis, waits for the
 * cache's pending work and then looks at the record files, the memory cost and the number of times
 * the source was opened. That number tells a computed result from one found in a cache tier. The
 * wait has to come before a look at the disk, or a record may not be there yet.
 */
#include "pipeline/analysis/PhotoAnalysis.h"

#include "pipeline/analysis/AnalysisKeys.h"
#include "pipeline/engine/RenderContext.h"

#include "support/DngWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pipeline {
namespace {
namespace fs = std::filesystem;

// The path is relative, so the tests must run from a directory in which ../shared can be reached.
const fs::path kSamplePhoto = "../shared/testdata/tiff/fujifilm_mx2900.tif"; // 640 × 480
const Rect kExtent{0, 0, 640, 480};

core::Adjustments recipe(double clarity, double dehaze = 0, double exposure = 0)
{
    core::Adjustments adjustments;
    adjustments.clarity = clarity;
    adjustments.dehaze = dehaze;
    adjustments.exposure = exposure;
    return adjustments;
}

std::size_t binCount(const fs::path& folder)
{
    std::size_t count = 0;
    std::error_code error;
    // The error code makes a missing folder count as 0 instead of throwing when it is opened. The
    // comparison adds 1 for each match.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; ++it)
        count += it->path().extension() == ".bin";
    return count;
}

// A photo copied into a temporary folder, a cache on a folder of its own, and an opener that
// counts the analysis sources made (each one is a computation of the small image).
class PhotoAnalysisTest : public testing::Test {
protected:
    PhotoAnalysisTest() { fs::copy_file(kSamplePhoto, m_photo); }

    // Two caches made with these options use the same directory, which is how a test plays a later
    // run of the program.
    AnalysisCache::Options cacheOptions() const { return {m_folder / "Analysis" / "test-Linux"}; }

    std::unique_ptr<PhotoAnalysis> analysis(AnalysisCache& cache, bool isRaw = false)
    {
        // The opener notes the call and then really opens the file. It captures the fixture, so
        // the object must not outlive it.
        return std::make_unique<PhotoAnalysis>(m_photo, isRaw, cache,
                                               [this](const fs::path& url, const ImageSource::OpenOptions& options) {
                                                   ++m_openings;
                                                   m_lastOptions = options;
                                                   return ImageSource::open(url, options);
                                               });
    }

    std::string key(double exposure = 0) const
    {
        // The key for reaching a record directly, without PhotoAnalysis. It must equal the key
        // that canonicalAnalysis derives from a recipe, so it fits bitmaps (the false) whose
        // parameters are the defaults apart from exposure.
        core::RawParams params;
        params.exposure = exposure;
        return canonicalAnalysisKey(fileIdentity(m_photo), false, params);
    }

    std::vector<Rgba> pixels(const Image& image) const { return m_context->renderPixels(image, image.extent().integral()); }

    // Must be declared before m_photo, whose initialiser uses it. It is also destroyed after the
    // members below, so the folder outlasts them.
    testing_support::TempFolder m_folder;
    fs::path m_photo = m_folder / "photo.tif";
    std::shared_ptr<RenderContext> m_context = RenderContext::make({"analysis-test"});
    int m_openings = 0;
    ImageSource::OpenOptions m_lastOptions;
};

TEST_F(PhotoAnalysisTest, ARecipeWithoutAnalysisTouchesNothing)
{
    AnalysisCache cache(cacheOptions());
    auto bitmap = analysis(cache);
    // Two levels: the outer result says that the call succeeded, the inner one is empty because
    // exposure alone needs no maps.
    const auto none = bitmap->canonicalAnalysis(recipe(0, 0, 1.5), *m_context, kExtent);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    // The RAW stage dehazes by itself.
    auto raw = analysis(cache, true);
    ASSERT_TRUE(raw->canonicalAnalysis(recipe(0, 30), *m_context, kExtent));
    cache.waitForPendingWork();
    EXPECT_EQ(m_openings, 0);
    EXPECT_EQ(cache.memory().totalCost(), 0u);
    // The directory appears with the first stored record, not when the cache is constructed.
    EXPECT_FALSE(fs::exists(*cache.directory()));
    EXPECT_FALSE(bitmap->params());
}

TEST_F(PhotoAnalysisTest, ClarityMakesTheSmallImageAndTheGuideOnce)
{
    AnalysisCache cache(cacheOptions());
    auto photo = analysis(cache);
    const auto maps = photo->canonicalAnalysis(recipe(20), *m_context, kExtent);
    ASSERT_TRUE(maps && *maps);
    EXPECT_EQ((*maps)->guide.extent(), kExtent);
    EXPECT_TRUE((*maps)->haze.isNull());
    EXPECT_EQ((*maps)->airlight, (std::array<float, 3>{1, 1, 1}));
    EXPECT_TRUE((*maps)->sceneGuide.isNull());
    EXPECT_FALSE((*maps)->endpoints);
    EXPECT_EQ(m_openings, 1);
    EXPECT_DOUBLE_EQ(m_lastOptions.scale, 1.0) << "a 640-pixel photo is not enlarged";
    EXPECT_EQ(m_lastOptions.targetLongEdge, 1024);
    cache.waitForPendingWork();
    EXPECT_EQ(binCount(*cache.directory()), 1u);
    // Small image (256 × 192) and guide.
    EXPECT_EQ(cache.memory().totalCost(), 2u * 256 * 192 * 16);

    const auto faster = photo->canonicalAnalysis(recipe(40), *m_context, Rect{0, 0, 320, 240});
    ASSERT_TRUE(faster && *faster);
    EXPECT_EQ((*faster)->guide.extent(), (Rect{0, 0, 320, 240}));
    cache.waitForPendingWork();
    EXPECT_EQ(binCount(*cache.directory()), 1u) << "clarity is not part of a bitmap's key";
    // Still two maps of 256 × 192 pixels at 16 bytes (four floats) each, 1,572,864 bytes together.
    // The second request got its guide for a smaller extent out of the same entry.
    EXPECT_EQ(cache.memory().totalCost(), 2u * 256 * 192 * 16);

    const auto brighter = photo->canonicalAnalysis(recipe(40, 0, 1), *m_context, kExtent);
    ASSERT_TRUE(brighter && *brighter);
    cache.waitForPendingWork();
    EXPECT_EQ(binCount(*cache.directory()), 2u) << "exposure is part of the key";
    // The parameters follow the latest request, not the first one.
    EXPECT_EQ(photo->params()->exposure, 1);
    EXPECT_EQ(m_openings, 1) << "the source is opened once per object";
}

TEST_F(PhotoAnalysisTest, DehazeAddsOnlyTheHazeModelToTheSameRecord)
{
    AnalysisCache cache(cacheOptions());
    auto photo = analysis(cache);
    ASSERT_TRUE(photo->canonicalAnalysis(recipe(20), *m_context, kExtent));
    cache.waitForPendingWork();
    // A NaN in the first airlight value marks a record whose haze model has not been made.
    ASSERT_TRUE(std::isnan(cache.load(key())->values[0]));

    const auto hazy = photo->canonicalAnalysis(recipe(20, 30), *m_context, kExtent);
    ASSERT_TRUE(hazy && *hazy);
    EXPECT_EQ((*hazy)->haze.extent(), kExtent);
    EXPECT_NE((*hazy)->airlight, (std::array<float, 3>{1, 1, 1}));
    cache.waitForPendingWork();
    // The fuller record replaces the earlier one under the same key, so there is still one file.
    EXPECT_EQ(binCount(*cache.directory()), 1u);
    const auto record = cache.load(key());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->values[0], (*hazy)->airlight[0]);
    // Dehaze fills map slot 2 and the airlight in values 0 to 2. Slot 3 and the endpoint values
    // from 3 on stay empty because no tone control asked for them.
    EXPECT_TRUE(record->maps[2]);
    EXPECT_FALSE(record->maps[3]);
    EXPECT_TRUE(std::isnan(record->values[3]));
}

TEST_F(PhotoAnalysisTest, ALaterRunLoadsTheAnalysisFromDiskInsteadOfComputing)
{
    std::vector<Rgba> firstGuide;
    {
        // This cache ends with the block, so the second one starts with empty memory and can find
        // the analysis on disk only.
        AnalysisCache firstRun(cacheOptions());
        auto photo = analysis(firstRun);
        const auto maps = photo->canonicalAnalysis(recipe(20, 30), *m_context, kExtent);
        ASSERT_TRUE(maps && *maps);
        firstGuide = pixels((*maps)->guide);
        firstRun.waitForPendingWork();
    }
    ASSERT_EQ(m_openings, 1);
    AnalysisCache secondRun(cacheOptions());
    auto photo = analysis(secondRun);
    // Clarity differs from the first run on purpose: it is not part of the key, so the stored
    // record must still be found.
    const auto maps = photo->canonicalAnalysis(recipe(35, 30), *m_context, kExtent);
    ASSERT_TRUE(maps && *maps);
    EXPECT_EQ(m_openings, 1) << "nothing was computed";
    // Compared without a tolerance: the way through the disk must not change a single rendered
    // value.
    EXPECT_EQ(pixels((*maps)->guide), firstGuide);
    EXPECT_FALSE((*maps)->haze.isNull());
    EXPECT_GT(secondRun.memory().totalCost(), 0u) << "the disk hit went into the memory tier";

    // Another object of the same run finds it in memory.
    auto neighbour = analysis(secondRun);
    ASSERT_TRUE(neighbour->canonicalAnalysis(recipe(10), *m_context, kExtent));
    EXPECT_EQ(m_openings, 1);
}

TEST_F(PhotoAnalysisTest, UnusableDiskRecordsAreComputedAnew)
{
    const auto small = makeAnalysisMap(std::vector<Rgba>(64 * 48, Rgba{0.2f, 0.2f, 0.2f, 1}), 64, 48, false);
    struct Case {
        const char* name;
        AnalysisRecord record;
        bool computes;
    };
    const float nan = std::nanf("");
    // A usable record has four maps and five values, a small image in slot 0, and a complete
    // airlight if slot 2 holds a haze map. The first four cases each break one of these rules. The
    // last keeps them all and lacks only the first of its two endpoint values.
    const Case cases[] = {
        {"three maps", {{small, std::nullopt, std::nullopt}, {nan, nan, nan, nan, nan}}, true},
        {"six values", {{small, std::nullopt, std::nullopt, std::nullopt}, {nan, nan, nan, nan, nan, nan}}, true},
        {"no small image", {{std::nullopt, std::nullopt, std::nullopt, std::nullopt}, {nan, nan, nan, nan, nan}}, true},
        {"a haze map without airlight", {{small, std::nullopt, small, std::nullopt}, {nan, 1, 1, nan, nan}}, true},
        {"a usable record", {{small, std::nullopt, small, std::nullopt}, {0.5f, 0.5f, 0.5f, nan, 3}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one key, so each needs its own folder or it would find the record of the
        // case before.
        testing_support::TempFolder folder;
        AnalysisCache::Options options{folder / "Analysis" / "v"};
        {
            // The writer is gone before the reading cache is made, so the record must come from
            // disk.
            AnalysisCache writer(options);
            writer.store(c.record.maps, c.record.values, key());
            writer.waitForPendingWork();
        }
        AnalysisCache cache(options);
        auto photo = analysis(cache);
        m_openings = 0;
        core::Adjustments adjustments = recipe(0, 30);
        // White makes the request need endpoints as well as haze.
        adjustments.white = 10;
        const auto maps = photo->canonicalAnalysis(adjustments, *m_context, kExtent);
        ASSERT_TRUE(maps && *maps);
        // In the usable case the missing endpoints have to be filled in without opening the
        // source.
        EXPECT_EQ(m_openings, c.computes ? 1 : 0);
        if (!c.computes) {
            EXPECT_EQ((*maps)->airlight, (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
            ASSERT_TRUE((*maps)->endpoints);
            EXPECT_NE((*(*maps)->endpoints)[1], 3.0f) << "no endpoints without the black value";
        }
    }
}

TEST_F(PhotoAnalysisTest, FailuresAreRenderFailedAndTheSourceIsSoughtOnce)
{
    AnalysisCache cache(cacheOptions());
    int attempts = 0;
    // A null source stands for a file that cannot be opened.
    PhotoAnalysis photo(m_photo, false, cache, [&attempts](const fs::path&, const ImageSource::OpenOptions&) {
        ++attempts;
        return std::unique_ptr<ImageSource>();
    });
    for (int call = 0; call < 2; ++call) {
        const auto result = photo.canonicalAnalysis(recipe(20), *m_context, kExtent);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), core::ExportError::renderFailed);
    }
    // The failed opening is remembered: the second call fails again without asking the opener.
    EXPECT_EQ(attempts, 1);
    EXPECT_FALSE(photo.params());
    cache.waitForPendingWork();
    EXPECT_EQ(cache.memory().totalCost(), 0u);
    EXPECT_FALSE(fs::exists(*cache.directory()));

    // No opener is passed here, so the default one meets the missing path and must report a
    // failure through the result.
    PhotoAnalysis missing(m_folder / "missing.tif", false, cache);
    EXPECT_FALSE(missing.canonicalAnalysis(recipe(20), *m_context, kExtent));
    EXPECT_EQ(missing.source(), nullptr);
}

TEST_F(PhotoAnalysisTest, SceneToneControlsAddTheSceneGuideAndEndpoints)
{
    AnalysisCache cache(cacheOptions());
    auto photo = analysis(cache);
    core::Adjustments adjustments;
    adjustments.shadows = 40;
    adjustments.black = -20;
    const auto maps = photo->canonicalAnalysis(adjustments, *m_context, kExtent);
    ASSERT_TRUE(maps && *maps);
    // 640 × 480 reduced to a long edge of 512 is 512 × 384. The map keeps that size, whereas the
    // guide and the haze map take the requested extent.
    EXPECT_EQ((*maps)->sceneGuide.extent(), (Rect{0, 0, 512, 384})) << "the scene guide is not placed";
    ASSERT_TRUE((*maps)->endpoints);
    // The pair is ordered black, then white. The bounds keep them at least 3 apart, from −2.5 or
    // lower to 0.5 or higher.
    EXPECT_LE((*(*maps)->endpoints)[0], -2.5f);
    EXPECT_GE((*(*maps)->endpoints)[1], 0.5f);
    EXPECT_TRUE((*maps)->haze.isNull());
}

// The analysis source of a DNG is scaled from the photo's size, not from the small preview that
// cameras write first (which would have the photo analysed at full size).
TEST(PhotoAnalysisSource, ARawPhotoIsScaledFromItsMosaicNotItsPreview)
{
    testing_support::TempFolder folder;
    testing_support::DngSpec spec;
    spec.width = 2048;
    spec.height = 1366;
    spec.previewWidth = 16;
    spec.previewHeight = 12;
    const auto file = folder / "photo.dng";
    ASSERT_TRUE(testing_support::writeBayerDng(file, spec));
    AnalysisCache cache(AnalysisCache::Options{});
    std::optional<ImageSource::OpenOptions> asked;
    // Noting the options and returning no source ends the attempt before anything is decoded.
    PhotoAnalysis analysis(file, true, cache, [&](const fs::path&, const ImageSource::OpenOptions& options) {
        asked = options;
        return std::unique_ptr<ImageSource>();
    });
    analysis.source();
    ASSERT_TRUE(asked);
    // 1024 / 2048 = 0.5. Taken from the 16-pixel preview, the scale would be 1, as for other
    // photos that are already small enough.
    EXPECT_DOUBLE_EQ(asked->scale, 0.5);
    EXPECT_TRUE(asked->isRaw);
}

} // namespace
} // namespace pipeline
