/*
 * Checks how RawToneAnalysis answers requests for a generated DNG. An answer can come from the
 * snapshots that the object keeps, from the memory or disk tier of the AnalysisCache, or from a
 * new computation, and computationCount() and snapshotKeys() show which it was. Results belong to
 * a white balance; haze and endpoints are optional parts, and a result without them cannot serve a
 * request that needs them. The later tests cover failing files, concurrent requests and the
 * sharing of one object per photo.
 */
#include "pipeline/analysis/RawToneAnalysis.h"

#include "pipeline/analysis/AnalysisKeys.h"
#include "support/DngWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace pipeline {
namespace {
namespace fs = std::filesystem;
using testing_support::TempFolder;

// Each key is temperature, then tint; request() relies on that order.
constexpr WhiteBalanceKey kDaylight{5000, 0};
constexpr WhiteBalanceKey kTungsten{3200, 10};
constexpr WhiteBalanceKey kShade{7500, -5};

RawToneAnalysis::Request request(WhiteBalanceKey wb, bool haze = false, bool endpoints = false,
                                 bool acceptOther = false, float exposure = 0)
{
    // With the defaults a request wants the guide alone, at exposure 0 and for exactly this white
    // balance.
    RawToneAnalysis::Request r;
    r.needHaze = haze;
    r.needEndpoints = endpoints;
    r.acceptOtherWhiteBalance = acceptOther;
    r.exposure = exposure;
    r.temperature = wb[0];
    r.tint = wb[1];
    return r;
}

// A generated DNG of a hazy gradient, and an analysis cache on a folder of its own.
class RawToneAnalysisTest : public testing::Test {
protected:
    RawToneAnalysisTest()
    {
        testing_support::DngSpec spec{.width = 120, .height = 80};
        spec.scene = [](int x, int y) {
            // t runs from 0.05 to about 0.546 across the width. Every channel stays above zero and
            // the largest blue is about 0.775, so nothing clips at 1.
            const double t = 0.05 + 0.5 * x / 120.0;
            return testing_support::SceneColour{t + 0.1, t + 0.12, t + 0.15 + 0.001 * y};
        };
        EXPECT_TRUE(testing_support::writeBayerDng(m_photo, spec));
    }

    AnalysisCache::Options cacheOptions() const { return {m_folder / "Analysis" / "test-Linux"}; }
    std::unique_ptr<RawToneAnalysis> analysis(AnalysisCache& cache) const
    {
        return std::make_unique<RawToneAnalysis>(m_photo, cache);
    }

    TempFolder m_folder;
    fs::path m_photo = m_folder / "photo.dng";
};

TEST(RawToneAnalysisScale, DecodesAtTheSmallestReductionKeeping2048Pixels)
{
    struct Case {
        PixelSize size;
        float factor;
    };
    // The long side decides, whichever way the photo is turned. 4096 halves to exactly 2048 and is
    // reduced, while 4095 would give 2047.5 and stays whole. 12000 can go to a quarter, 3000, but
    // an eighth would be 1500. An unknown size of 0 × 0 is decoded in full.
    for (const Case& c : {Case{{6000, 4000}, 0.5f}, Case{{4000, 6000}, 0.5f}, Case{{4096, 2000}, 0.5f},
                          Case{{4095, 2000}, 1.0f}, Case{{2048, 1365}, 1.0f}, Case{{12000, 8000}, 0.25f},
                          Case{{0, 0}, 1.0f}}) {
        SCOPED_TRACE(std::to_string(c.size.width) + " x " + std::to_string(c.size.height));
        EXPECT_EQ(RawToneAnalysis::decodeScaleFactor(c.size), c.factor);
    }
}

TEST(RawToneAnalysisKey, WritesShortestFloatTexts)
{
    // Whole numbers keep a ".0". The text must be the shortest that gives the same float: 0.1f
    // widened to a double would print as 0.10000000149011612 and make another key.
    EXPECT_EQ(rawToneAnalysisKey("id", 5000, -3.5f), "id|tone|5000.0|-3.5");
    EXPECT_EQ(rawToneAnalysisKey("id", 5123.4f, 0), "id|tone|5123.4|0.0");
    EXPECT_EQ(rawToneAnalysisKey("id", 3291.3f, 0.1f), "id|tone|3291.3|0.1");
}

TEST_F(RawToneAnalysisTest, ASecondRequestForTheSameWhiteBalanceComputesNothing)
{
    AnalysisCache cache(cacheOptions());
    auto tone = analysis(cache);
    const auto first = tone->produce(request(kDaylight, true, true));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->matchesWhiteBalance);
    EXPECT_FALSE(first->guide.isNull());
    EXPECT_FALSE(first->haze.isNull());
    ASSERT_TRUE(first->endpoints);
    const auto again = tone->produce(request(kDaylight, true, true));
    ASSERT_TRUE(again);
    // The same node means that the very image was handed back, not an equal one made again.
    EXPECT_EQ(again->guide.node(), first->guide.node());
    EXPECT_EQ(tone->computationCount(), 1u);
}

TEST_F(RawToneAnalysisTest, KeepsTheTwoNewestWhiteBalancesWithoutReorderingOnAHit)
{
    AnalysisCache cache(cacheOptions());
    auto tone = analysis(cache);
    ASSERT_TRUE(tone->produce(request(kDaylight)));
    ASSERT_TRUE(tone->produce(request(kTungsten)));
    // A hit on the older of the two snapshots. It must not move daylight behind tungsten.
    ASSERT_TRUE(tone->produce(request(kDaylight)));
    EXPECT_EQ(tone->computationCount(), 2u);
    EXPECT_EQ(tone->snapshotKeys(), (std::vector<WhiteBalanceKey>{kDaylight, kTungsten}));
    ASSERT_TRUE(tone->produce(request(kShade)));
    // Daylight goes because it was made first, although it was the last one used. Ordering by use
    // would have dropped tungsten instead.
    EXPECT_EQ(tone->snapshotKeys(), (std::vector<WhiteBalanceKey>{kTungsten, kShade}));
}

TEST_F(RawToneAnalysisTest, APreviewAcceptsMapsOfAnotherWhiteBalance)
{
    AnalysisCache cache(cacheOptions());
    auto tone = analysis(cache);
    ASSERT_TRUE(tone->produce(request(kDaylight, true)));
    const auto preview = tone->produce(request(kTungsten, true, false, true));
    ASSERT_TRUE(preview);
    // The flag is how a caller learns that the maps were made for another white balance, here
    // daylight.
    EXPECT_FALSE(preview->matchesWhiteBalance);
    EXPECT_EQ(tone->computationCount(), 1u);
    // Endpoints were never made: no snapshot is a candidate, so even a preview computes.
    const auto exact = tone->produce(request(kTungsten, true, true, true));
    ASSERT_TRUE(exact);
    EXPECT_TRUE(exact->matchesWhiteBalance);
    EXPECT_EQ(tone->computationCount(), 2u);
    // Daylight is still one of the two snapshots, so a request that insists on its own white
    // balance can be met.
    const auto full = tone->produce(request(kDaylight, true, false, false));
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->matchesWhiteBalance);
}

TEST_F(RawToneAnalysisTest, HazeIsNeverTakenFromAResultWithoutIt)
{
    AnalysisCache cache(cacheOptions());
    auto tone = analysis(cache);
    const auto plain = tone->produce(request(kDaylight));
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->haze.isNull());
    // Ones are the neutral airlight of a result without haze.
    EXPECT_EQ(plain->airlight, (std::array<float, 3>{1, 1, 1}));
    const auto hazy = tone->produce(request(kDaylight, true));
    ASSERT_TRUE(hazy);
    EXPECT_FALSE(hazy->haze.isNull());
    // The first result has the right white balance but no haze, so a second computation is needed.
    EXPECT_EQ(tone->computationCount(), 2u);
    // The guide of the first computation is kept for the same white balance.
    EXPECT_EQ(hazy->guide.node(), plain->guide.node());
    // The result with haze still answers a request that needs neither.
    ASSERT_TRUE(tone->produce(request(kDaylight)));
    EXPECT_EQ(tone->computationCount(), 2u);
}

TEST_F(RawToneAnalysisTest, MapsFollowTheCallersExposure)
{
    AnalysisCache cache(cacheOptions());
    auto tone = analysis(cache);
    const auto atZero = tone->produce(request(kDaylight, true));
    const auto atOne = tone->produce(request(kDaylight, true, false, false, 1.0f));
    ASSERT_TRUE(atZero && atOne);
    EXPECT_EQ(atZero->guideShift, 0.0f);
    // The exposure is handed on as a shift in stops beside the guide.
    EXPECT_EQ(atOne->guideShift, 1.0f);
    // The airlight is scaled by 2 to the power of the exposure and then kept at 0.05 or above: at
    // one stop 0.3 becomes 0.6, while 0.02 would become 0.04 and end at 0.05.
    for (int c = 0; c < 3; ++c)
        EXPECT_FLOAT_EQ(atOne->airlight[c], std::max(2 * atZero->airlight[c], 0.05f));
    // 2 to the power of −12 is 1/4096, which would turn even an airlight of 1 into about 0.0002,
    // so all three channels end at the floor.
    const auto dark = tone->produce(request(kDaylight, true, false, false, -12.0f));
    ASSERT_TRUE(dark);
    EXPECT_EQ(dark->airlight, (std::array<float, 3>{0.05f, 0.05f, 0.05f}));
}

TEST_F(RawToneAnalysisTest, OtherObjectsAndLaterRunsReadTheCacheTiers)
{
    {
        AnalysisCache cache(cacheOptions());
        // The temporary object and its snapshots are gone after this statement, so the sibling can
        // only be served by the cache.
        ASSERT_TRUE(analysis(cache)->produce(request(kDaylight, true, true)));
        auto sibling = analysis(cache);
        const auto fromMemory = sibling->produce(request(kDaylight, true, true));
        ASSERT_TRUE(fromMemory);
        EXPECT_TRUE(fromMemory->matchesWhiteBalance);
        EXPECT_EQ(sibling->computationCount(), 0u);
        // The record must be on disk before the cache goes, since the later run starts with empty
        // memory.
        cache.waitForPendingWork();
    }
    AnalysisCache laterRun(cacheOptions());
    auto tone = analysis(laterRun);
    const auto fromDisk = tone->produce(request(kDaylight, true, true));
    ASSERT_TRUE(fromDisk);
    EXPECT_FALSE(fromDisk->haze.isNull());
    EXPECT_TRUE(fromDisk->endpoints);
    EXPECT_EQ(tone->computationCount(), 0u);
    // A disk hit becomes a snapshot too, so the next request need not go to the cache.
    EXPECT_EQ(tone->snapshotKeys(), (std::vector<WhiteBalanceKey>{kDaylight}));
}

TEST_F(RawToneAnalysisTest, DiskValuesOfNaNMeanNoHazeAndNoEndpoints)
{
    const auto map = makeAnalysisMap(std::vector<Rgba>(4, Rgba{0.5f, 0.5f, 0.5f, 1}), 2, 2, true);
    ASSERT_TRUE(map);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::string key = rawToneAnalysisKey(fileIdentity(m_photo), kDaylight[0], kDaylight[1]);
    {
        AnalysisCache writer(cacheOptions());
        // Values 0 and 1 are the white balance, 2 to 4 the airlight, 5 and 6 the endpoints. One
        // NaN makes its whole group count as absent, even though a haze map is stored here and the
        // other numbers of the group are valid.
        writer.store({map, std::nullopt, map}, {kDaylight[0], kDaylight[1], nan, 0.2f, 0.2f, nan, 2.0f}, key);
        writer.waitForPendingWork();
    }
    struct Case {
        const char* name;
        bool haze, endpoints;
        std::uint64_t computations;
    };
    for (const Case& c : {Case{"neither needed", false, false, 0}, Case{"haze needed", true, false, 1},
                          Case{"endpoints needed", false, true, 1}}) {
        SCOPED_TRACE(c.name);
        // A new cache for each case has nothing in memory, so the record is read from disk.
        AnalysisCache cache(cacheOptions());
        auto tone = analysis(cache);
        ASSERT_TRUE(tone->produce(request(kDaylight, c.haze, c.endpoints)));
        EXPECT_EQ(tone->computationCount(), c.computations);
        cache.waitForPendingWork();
        // Each computation replaced the entry; put the incomplete one back for the next case.
        AnalysisCache rewriter(cacheOptions());
        // Stored under the same key, so it takes the place of the complete record that a
        // computation has just written.
        rewriter.store({map, std::nullopt, map}, {kDaylight[0], kDaylight[1], nan, 0.2f, 0.2f, nan, 2.0f}, key);
        rewriter.waitForPendingWork();
    }
}

TEST_F(RawToneAnalysisTest, AFileTheDecoderCannotOpenGivesNoMaps)
{
    const fs::path notRaw = m_folder / "notes.dng";
    // The extension says DNG but the content does not, so the failure has to come from reading the
    // file.
    testing_support::writeText(notRaw, "not a photo");
    AnalysisCache cache(cacheOptions());
    RawToneAnalysis tone(notRaw, cache);
    EXPECT_FALSE(tone.produce(request(kDaylight)));
    // A failed attempt must not leave anything behind that would answer the second request.
    EXPECT_FALSE(tone.produce(request(kDaylight)));
    EXPECT_TRUE(tone.snapshotKeys().empty());
}

TEST_F(RawToneAnalysisTest, ConcurrentRequestsForOneWhiteBalanceComputeOnce)
{
    AnalysisCache cache(cacheOptions());
    auto tone = analysis(cache);
    std::vector<std::thread> threads;
    // The threads only count their answers, and the checks run on the main thread after the join.
    std::atomic<int> answered{0};
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            if (tone->produce(request(kDaylight, true, true)))
                ++answered;
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(answered.load(), 4);
    // The three requests that did not compute must wait for the first result and then use it.
    EXPECT_EQ(tone->computationCount(), 1u);
}

TEST_F(RawToneAnalysisTest, SharedAnalysesLiveAsLongAsTheirHolders)
{
    std::shared_ptr<RawToneAnalysis> a;
    std::shared_ptr<RawToneAnalysis> b;
    // Both threads may be the first to ask for this photo, yet they must end up with one object.
    std::thread first([&] { a = RawToneAnalysis::shared(m_photo); });
    std::thread second([&] { b = RawToneAnalysis::shared(m_photo); });
    first.join();
    second.join();
    EXPECT_EQ(a, b);
    // The weak pointer shows whether anything else still owns the object. The shared lookup must
    // not keep it alive once both holders have let go.
    std::weak_ptr<RawToneAnalysis> gone = a;
    a.reset();
    b.reset();
    EXPECT_TRUE(gone.expired());
    // After the old object has expired, the lookup must make a new one instead of returning the
    // dead entry.
    EXPECT_NE(RawToneAnalysis::shared(m_photo), nullptr);
}

} // namespace
} // namespace pipeline
