/*
 * Exercises small core helpers: digests, memory and canvas estimates, a cancellation flag, a
 * locked value and a deferred release. The first tests compare return values with fixed numbers.
 * The last two cross threads: one joins its workers before reading the total, the other waits on a
 * future that a destructor fulfils.
 */
#include "core/Cancellation.h"
#include "core/DeferRelease.h"
#include "core/Digest.h"
#include "core/Estimates.h"
#include "core/Locked.h"
#include "support/HangLimit.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

TEST(Digest, HexStringIsTwoLowerCaseDigitsPerByte)
{
    const std::uint8_t bytes[] = {0x00, 0x0F, 0xAB};
    EXPECT_EQ(core::hexString(bytes), "000fab");
    EXPECT_EQ(core::hexString({}), "");
}

TEST(Digest, Md5AndSha256MatchKnownDigests)
{
    EXPECT_EQ(core::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(core::md5Hex("/Volumes/Photos/2024"), core::md5Hex("/Volumes/Photos/2024"));
    EXPECT_EQ(core::sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Estimates, SessionBytesScaleClampAndRawDoubling)
{
    struct Case {
        bool raw;
        double scale;
        std::int64_t expected;
    };
    // The sides are scaled before multiplying, and the scale is held between 0.05 and 1: 0 and
    // 0.01 both give 300 x 200, and 3 gives the full size. For 0.3333 the height is 1333.2, which
    // counts as 1334.
    const Case cases[] = {
        {false, 1, 6000LL * 4000 * 8},
        {true, 1, 6000LL * 4000 * 8 * 2},
        {false, 0.5, 3000LL * 2000 * 8},
        {false, 0, 300LL * 200 * 8},
        {false, 0.01, 300LL * 200 * 8},
        {false, 3, 6000LL * 4000 * 8},
        {false, 0.3333, 2000LL * 1334 * 8}, // each side rounds up
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(core::estimatedSessionBytes(c.raw, 6000, 4000, c.scale), c.expected);
    }
}

TEST(Estimates, CanvasSizeLeavesRoomForPanelsAndKeepsAMinimum)
{
    // The panels take 291 x 129 before the display scale applies: (1200 - 291) * 2 = 1818 and (800
    // - 129) * 2 = 1342. In the next case 9 x 21 would be left, so both sides rise to 100.
    EXPECT_EQ(core::canvasPixelSizeForContent(1200, 800, 2), (core::PixelSize{1818, 1342}));
    EXPECT_EQ(core::canvasPixelSizeForContent(300, 150, 1), (core::PixelSize{100, 100}));
    EXPECT_FALSE(core::estimatedCanvasPixelSize().has_value()) << "no application, no window";
}

TEST(Cancellation, StaysCancelledAndNewFlagsStartClear)
{
    auto flag = core::Cancellation::make();
    EXPECT_FALSE(flag->isCancelled());
    flag->cancel();
    flag->cancel();
    EXPECT_TRUE(flag->isCancelled());
    EXPECT_FALSE(core::Cancellation::make()->isCancelled());
}

TEST(Locked, SerialisesChangesFromManyThreads)
{
    auto counter = std::make_shared<core::Locked<int>>(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([counter] {
            for (int i = 0; i < 10000; ++i)
                counter->withLock([](int& value) { ++value; });
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter->get(), 40000);
    EXPECT_EQ(counter->withLock([](int& value) { return value * 2; }), 80000);
}

namespace {

// Reports the name of the thread that runs its destructor. The promise can be set once, so exactly
// one probe may ever be destroyed per promise.
struct ReleaseProbe {
    std::promise<std::string>* releasedOn;
    ~ReleaseProbe()
    {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        releasedOn->set_value(name);
    }
};

} // namespace

TEST(DeferRelease, LastReferenceGoesAwayOnAUtilityQueueThread)
{
    std::promise<std::string> releasedOn;
    auto future = releasedOn.get_future();
    // The temporary pointer is the sole reference, so the probe dies wherever the helper drops it.
    core::deferRelease(std::make_shared<ReleaseProbe>(&releasedOn));
    ASSERT_EQ(future.wait_for(testing_support::kHangLimit), std::future_status::ready);
    EXPECT_EQ(future.get(), "global-utility");
}
