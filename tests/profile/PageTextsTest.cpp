/*
 * Pins the page's short texts: the summary sentence, the notes under the tiles and the period
 * titles. Each test calls a free function with plain figures and compares the whole string, so
 * plurals, digit grouping, punctuation and the choice of clauses are all covered without a widget.
 */
#include "profile/page/PageTexts.h"

#include <gtest/gtest.h>

namespace {

using profile::PeriodStats;
using profile::ProfileStats;
using profile::StatsPeriod;

// Fills just the figures the sentence reads; leaving out the cameras gives a period in which no
// camera is known.
PeriodStats period(std::int64_t taken, std::int64_t edited, std::int64_t exported,
                   std::vector<PeriodStats::Count> cameras = {})
{
    PeriodStats stats;
    stats.taken = taken;
    stats.edited = edited;
    stats.exported = exported;
    stats.cameras = std::move(cameras);
    return stats;
}

TEST(PeriodSummary, ReadsThePeriodsCountsAsOneSentence)
{
    ProfileStats library;
    library.libraryPhotos = 12480;
    library.folders = 1;
    ProfileStats threeFolders = library;
    threeFolders.folders = 3;
    ProfileStats oneOfEach;
    oneOfEach.libraryPhotos = 1;
    oneOfEach.folders = 1;
    const ProfileStats noneOfEach;
    const std::vector<PeriodStats::Count> oneCamera{{"X", 12}};
    struct Case {
        const char* name;
        ProfileStats stats;
        PeriodStats shown;
        StatsPeriod period;
        const char* expected;
    };
    // For all time the sentence counts the library's photos and folders, not the period's shots,
    // which are 0 in those cases. Elsewhere zero shots read "No photos … yet" and zero edits or
    // exports drop their clause. The camera sentence needs enough shots: one or two from "X" do
    // not bring it out, twelve do.
    const Case cases[] = {
        {"week with a camera", library, period(12, 3, 0, oneCamera), StatsPeriod::thisWeek,
         "12 photos taken this week, 3 edited. Your X did most of the work."},
        {"one shot, one export", library, period(1, 0, 1, {{"X", 1}}), StatsPeriod::today,
         "1 photo taken today, 1 exported."},
        {"no shots but edits", library, period(0, 2, 0), StatsPeriod::lastWeek, "No photos taken last week yet, 2 edited."},
        {"all time, one folder", library, period(0, 0, 0), StatsPeriod::allTime, "12,480 photos across 1 folder."},
        {"all time, three folders", threeFolders, period(0, 0, 0), StatsPeriod::allTime,
         "12,480 photos across 3 folders."},
        {"all time, one photo", oneOfEach, period(0, 0, 0), StatsPeriod::allTime, "1 photo across 1 folder."},
        {"all time, none", noneOfEach, period(0, 0, 0), StatsPeriod::allTime, "0 photos across 0 folders."},
        {"three shots without a camera", library, period(3, 0, 0), StatsPeriod::thisMonth,
         "3 photos taken this month."},
        {"two shots from one camera", library, period(2, 0, 0, {{"X", 2}}), StatsPeriod::yearToDate,
         "2 photos taken this year."},
        {"grouped counts", library, period(1500, 1200, 2000000, oneCamera), StatsPeriod::yearToDate,
         "1,500 photos taken this year, 1,200 edited, 2,000,000 exported. Your X did most of the work."},
        {"nothing at all", library, period(0, 0, 0), StatsPeriod::today, "No photos taken today yet."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(profile::periodSummary(c.stats, c.shown, c.period), QString::fromUtf8(c.expected));
    }
}

TEST(TileNotes, CountExportRunsAndRoundTheKeeperRateHalfAwayFromZero)
{
    EXPECT_EQ(profile::exportNote(0), std::nullopt);
    EXPECT_EQ(profile::exportNote(1), "in 1 export");
    EXPECT_EQ(profile::exportNote(4), "in 4 exports");
    EXPECT_EQ(profile::keeperNote(3, 40), "8% keepers") << "7.5 rounds up";
    // With no photos there is no rate to show, so there is no note; 0 of 7 is a real rate and
    // reads 0%.
    EXPECT_EQ(profile::keeperNote(0, 0), std::nullopt);
    EXPECT_EQ(profile::keeperNote(0, 7), "0% keepers");
    EXPECT_EQ(profile::keeperNote(1, 3), "33% keepers");
}

TEST(PeriodTitles, AreThePickersLabelsInOrder)
{
    QStringList titles;
    // The order counts as much as the words, since the picker chooses a period by its position: 0
    // is today and 5 is all time.
    for (StatsPeriod period : profile::kAllStatsPeriods)
        titles << profile::periodTitle(period);
    EXPECT_EQ(titles, QStringList({"Today", "This week", "Last week", "This month", "This year", "All time"}));
}

} // namespace
