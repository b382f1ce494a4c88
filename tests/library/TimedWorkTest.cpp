/*
 * Checks work that waits for time to pass, on a clock moved by hand so that no test really waits.
 */
#include "StoreHarness.h"

#include "library/Notice.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"

#include <gtest/gtest.h>

using library::Notice;

namespace {

class TimedWork : public ::testing::Test {
protected:
    platform::ManualClock m_clock;
    // Declared after the clock it points to, so it is removed before that clock is destroyed.
    platform::ScopedClockOverride m_override{m_clock};

    void advance(double seconds)
    {
        // Moving the clock only makes work due; draining the main queue runs it.
        m_clock.advance(seconds);
        platform::mainQueue().drain();
    }
};

} // namespace

TEST_F(TimedWork, ANoticeClearsItselfUnlessANewerOneCame)
{
    Notice notice;
    notice.show(QStringLiteral("Adjustments copied"));
    EXPECT_EQ(notice.shown(), 1);
    advance(1.0);
    notice.show(QStringLiteral("Adjustments pasted"));
    advance(0.7); // the first notice's time is up, but a newer one shows
    ASSERT_TRUE(notice.text());
    EXPECT_EQ(*notice.text(), QStringLiteral("Adjustments pasted"));
    // The second notice is now 1.7 seconds old and gone; at 0.7 it still showed.
    advance(1.0);
    EXPECT_FALSE(notice.text());
    EXPECT_EQ(notice.shown(), 2);
}

TEST_F(TimedWork, TheDayChangeIsAnnouncedAfterEachMidnight)
{
    library_testing::StoreHarness harness;
    auto store = harness.makeStore();
    int days = 0;
    QObject::connect(store.get(), &library::LibraryStore::dayChanged, [&] { ++days; });
    advance(1.0);
    EXPECT_EQ(days, 0);
    advance(24 * 3600.0);
    EXPECT_EQ(days, 1);
    advance(24 * 3600.0);
    EXPECT_EQ(days, 2) << "rescheduled after it ran";
}
