/*
 * Checks that a post reaches the observers of its name through the main queue, and that an
 * observer is called only as long as its token is held. The tests empty the queue by hand on their
 * own thread, so they can look at the state between posting and delivery. Each token is kept in a
 * variable, since letting go of it ends the calls.
 */
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

class NotificationCenterTest : public ::testing::Test {
protected:
    // The main queue outlives each test, so work left by another one is run off before the
    // counting starts.
    void SetUp() override { mainQueue().drain(); }
    void TearDown() override { mainQueue().drain(); }

    NotificationCenter m_center;
};

} // namespace

TEST_F(NotificationCenterTest, ObserversOfTheNameRunOnTheMainQueueOncePerPost)
{
    std::vector<std::string> calls;
    auto first = m_center.addObserver("Pressure", [&] { calls.push_back("first"); });
    auto second = m_center.addObserver("Pressure", [&] { calls.push_back("second"); });
    auto other = m_center.addObserver("Other", [&] { calls.push_back("other"); });

    std::thread poster([&] { m_center.post("Pressure"); });
    poster.join();
    EXPECT_TRUE(calls.empty()) << "posting never runs observers inline";

    mainQueue().drain();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

    m_center.post("Pressure");
    m_center.post("Pressure");
    mainQueue().drain();
    // The 2 calls from before plus 2 observers for each of 2 posts make 6: posts waiting together
    // are not merged into one.
    EXPECT_EQ(calls.size(), 6u);
}

TEST_F(NotificationCenterTest, ReleasedTokenStopsDeliveryEvenOfPostsAlreadyQueued)
{
    int kept = 0;
    int released = 0;
    auto keep = m_center.addObserver("Pressure", [&] { ++kept; });
    auto release = m_center.addObserver("Pressure", [&] { ++released; });

    m_center.post("Pressure");
    // The post is already queued here, so whether the observer is still registered has to be
    // decided at delivery.
    release.reset();
    EXPECT_FALSE(release.isRegistered());
    mainQueue().drain();

    EXPECT_EQ(kept, 1);
    EXPECT_EQ(released, 0);
}

TEST_F(NotificationCenterTest, MovedTokenKeepsTheObserverAndDestructionRemovesIt)
{
    int calls = 0;
    NotificationCenter::Token outer;
    {
        auto inner = m_center.addObserver("Pressure", [&] { ++calls; });
        // The registration moves along with the token, so the end of the emptied inner one must
        // not remove the observer.
        outer = std::move(inner);
    }
    m_center.post("Pressure");
    mainQueue().drain();
    EXPECT_EQ(calls, 1);

    { NotificationCenter::Token gone = std::move(outer); }
    m_center.post("Pressure");
    mainQueue().drain();
    EXPECT_EQ(calls, 1);
}

TEST_F(NotificationCenterTest, ObserverMayRemoveALaterObserverOfTheSamePost)
{
    int laterCalls = 0;
    // Declared ahead of the observer that captures it and filled afterwards, so that its own
    // observer is registered second.
    NotificationCenter::Token later;
    auto earlier = m_center.addObserver("Pressure", [&] { later.reset(); });
    later = m_center.addObserver("Pressure", [&] { ++laterCalls; });

    m_center.post("Pressure");
    mainQueue().drain();
    EXPECT_EQ(laterCalls, 0);
}
