#include "profile/page/ProfilePage.h"

#include "PageHarness.h"
#include "controls/WidgetHarness.h"
#include "platform/MainQueue.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using controls::testing::VirtualTime;
using profile::ProfilePage;
using profile::StatsPeriod;
using profile_testing::CountingPage;
using profile_testing::QuietLibrary;

/// A page over the counting input, with virtual time and a library to open it on. Every result
/// carries the number of the opening it was computed for as `libraryPhotos`.
struct PageFixture : ::testing::Test {
    VirtualTime time;
    QuietLibrary library;
    CountingPage counting;
    ProfilePage& page = *counting.page;
    QSignalSpy openChanges{&page, &ProfilePage::isOpenChanged};

    /// Ends the oldest computation still running; its result reaches the main queue.
    void finishComputation()
    {
        ASSERT_TRUE(counting.queue.runNext()) << "no computation is running";
        platform::mainQueue().drain();
    }
    std::int64_t shownOpening() const { return page.stats() ? page.stats()->libraryPhotos : 0; }
};

TEST_F(PageFixture, AFastResultOpensThePageWithFreshFigures)
{
    page.open(library.store());
    EXPECT_TRUE(page.isOpening());
    EXPECT_TRUE(page.holdsKeys()) << "the keys are held from the request on";
    EXPECT_FALSE(page.isOpen());
    time.advance(0.1);
    finishComputation();
    EXPECT_TRUE(page.isOpen());
    EXPECT_FALSE(page.isOpening());
    EXPECT_EQ(shownOpening(), 1);
    EXPECT_EQ(page.revision(), 1);
    EXPECT_DOUBLE_EQ(page.openedAt(), time.now());
    time.advance(0.3);
    EXPECT_EQ(openChanges.count(), 1) << "the 0.2 s check finds the page open and does nothing";
}

TEST_F(PageFixture, OpeningAndClosingWithinATenthNeverShowsThePage)
{
    page.open(library.store());
    time.advance(0.1);
    page.close();
    EXPECT_FALSE(page.holdsKeys());
    finishComputation();
    time.advance(0.5);
    EXPECT_FALSE(page.isOpen());
    EXPECT_EQ(openChanges.count(), 0);
    EXPECT_EQ(page.stats(), nullptr) << "the closed opening's result is dropped";
    EXPECT_EQ(page.revision(), 0);
}

TEST_F(PageFixture, TheFirstSlowOpeningShowsThePageWithoutFiguresAt0Point2Seconds)
{
    page.open(library.store());
    time.advance(0.19);
    EXPECT_FALSE(page.isOpen());
    time.advance(0.02);
    EXPECT_TRUE(page.isOpen());
    EXPECT_FALSE(page.isOpening());
    EXPECT_EQ(page.stats(), nullptr) << "the loading state";
    time.advance(1.0);
    finishComputation();
    EXPECT_EQ(shownOpening(), 1);
}

TEST_F(PageFixture, AResultIsHeldUntilThePageHasBeenShownFor0Point35Seconds)
{
    struct Case {
        const char* name;
        double arrivesAfterShown;
        double appliedAfterArrival;
    };
    for (const Case& c : {Case{"early", 0.25, 0.1}, Case{"late", 0.5, 0.0}}) {
        SCOPED_TRACE(c.name);
        page.close();
        page.open(library.store());
        time.advance(0.21);
        ASSERT_TRUE(page.isOpen());
        const auto revision = page.revision();
        time.advance(c.arrivesAfterShown - (time.now() - page.openedAt()));
        finishComputation();
        if (c.appliedAfterArrival > 0) {
            EXPECT_EQ(page.revision(), revision) << "held";
            time.advance(c.appliedAfterArrival - 0.02);
            EXPECT_EQ(page.revision(), revision) << "still held";
            time.advance(0.03);
        }
        EXPECT_EQ(page.revision(), revision + 1);
        EXPECT_EQ(shownOpening(), counting.openings);
    }
}

TEST_F(PageFixture, OfTwoOpeningsInARowOnlyTheSecondIsShown)
{
    page.open(library.store());
    page.open(library.store());
    EXPECT_EQ(page.generation(), 2);
    finishComputation();
    EXPECT_FALSE(page.isOpen()) << "the first result is dropped";
    EXPECT_EQ(page.stats(), nullptr);
    finishComputation();
    EXPECT_TRUE(page.isOpen());
    EXPECT_EQ(shownOpening(), 2);
    EXPECT_EQ(page.revision(), 1);
}

TEST_F(PageFixture, OpeningAgainWhileShownReplacesTheFiguresInPlace)
{
    page.open(library.store());
    finishComputation();
    time.advance(1.0);
    page.open(library.store());
    EXPECT_FALSE(page.isOpening()) << "already open";
    EXPECT_EQ(shownOpening(), 1) << "the previous figures stay until the new ones arrive";
    finishComputation();
    EXPECT_EQ(shownOpening(), 2);
    EXPECT_EQ(openChanges.count(), 1);
}

TEST_F(PageFixture, AClosedPageKeepsItsFiguresAndPeriodForTheNextOpening)
{
    QSignalSpy periods(&page, &ProfilePage::periodChanged);
    EXPECT_EQ(page.period(), StatsPeriod::thisWeek);
    page.setPeriod(StatsPeriod::allTime);
    page.setPeriod(StatsPeriod::allTime);
    EXPECT_EQ(periods.count(), 1);
    page.open(library.store());
    finishComputation();
    page.close();
    EXPECT_EQ(shownOpening(), 1);
    EXPECT_EQ(page.period(), StatsPeriod::allTime);

    page.open(library.store());
    time.advance(0.21);
    EXPECT_TRUE(page.isOpen());
    EXPECT_EQ(shownOpening(), 1) << "a slow opening first shows the previous figures";
}

TEST_F(PageFixture, WorkOutlivingThePageDoesNothing)
{
    page.open(library.store());
    counting.page.reset();
    EXPECT_TRUE(counting.queue.runNext());
    time.advance(0.5);
}

} // namespace
