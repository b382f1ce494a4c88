/*
 * Checks how raw shots, edits and exports become the figures of one period. The first tests cover
 * the helpers for ranking, most common value and median; the fixture then runs PeriodStats::build
 * on small inputs against a fixed "now" and a Berlin calendar. That pair decides which records
 * fall inside the period, which fall in the one before it, and which hour and weekday a shot
 * belongs to. Most expected values rest on how ties and interval edges are settled, so the inputs
 * are chosen to land on them.
 */
#include "profile/stats/PeriodStats.h"

#include "StatsFixtures.h"

#include <gtest/gtest.h>

namespace profile {
namespace {

using profile_testing::at;
using profile_testing::shotAt;
using Counts = std::vector<PeriodStats::Count>;

TEST(RankedCounts, OrdersByCountThenByScalarValues)
{
    struct Case {
        const char* what;
        std::vector<QString> names;
        Counts expected;
    };
    // The same visible name written two ways: with one precomposed letter, and with a plain "e"
    // followed by a combining accent.
    const QString eAcute = QStringLiteral("Caf\u00e9");
    const QString eCombining = QStringLiteral("Cafe\u0301");
    const QString beyondBasicPlane = QString::fromUcs4(U"\U0001F4F7 cam");
    const QString privateUse = QStringLiteral("\uE000 cam");
    // In the case of equivalent names, the entry keeps the spelling that comes first in the input,
    // though the other one occurs twice. Empty names are counted like other names and not skipped.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"ties by name", {"Beta", "Gamma", "Alpha", "Gamma", "Beta", "Gamma", "Alpha", "Gamma", "Beta", "Alpha", "Gamma"},
         {{"Gamma", 5}, {"Alpha", 3}, {"Beta", 3}}},
        {"upper case first", {"alpha", "Zeta"}, {{"Zeta", 1}, {"alpha", 1}}},
        {"empty names count", {"", "", "X"}, {{"", 2}, {"X", 1}}},
        {"canonically equivalent texts are one name", {eCombining, eAcute, eAcute}, {{eCombining, 3}}},
        // UTF-16 order would put the surrogate pair (0xD83D …) before U+E000.
        {"code points, not UTF-16 units", {beyondBasicPlane, privateUse}, {{privateUse, 1}, {beyondBasicPlane, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rankedCounts(c.names), c.expected) << c.what;
}

TEST(MostCommonAndMedian, TiesGoToTheSmallestAndTheMedianToTheUpperMiddle)
{
    EXPECT_EQ(mostCommonInt({}), std::nullopt);
    // 35 and 50 both occur twice, so the smaller wins whatever the input order.
    EXPECT_EQ(mostCommonInt({50, 35, 50, 35}), 35);
    EXPECT_EQ(mostCommonInt({85, 50, 85}), 85);
    EXPECT_EQ(mostCommonDouble({}), std::nullopt);
    EXPECT_EQ(mostCommonDouble({4, 2.8, 4, 2.8}), 2.8);
    EXPECT_EQ(mostCommonDouble({1.0 / 125, 1.0 / 250}), 1.0 / 250);
    // NaN is not equal even to itself, so the two NaNs must not add up to a count of 2 and beat
    // the single 8.
    EXPECT_EQ(mostCommonDouble({std::nan(""), std::nan(""), 8}), 8.0);
    EXPECT_EQ(medianInt({}), std::nullopt);
    // Sorted, these are 100, 200, 400, 800. An even count has two middles, and the upper one is
    // taken instead of an average, so the result is a value that really occurred.
    EXPECT_EQ(medianInt({800, 100, 400, 200}), 400);
    EXPECT_EQ(medianInt({400, 100, 200}), 200);
    EXPECT_EQ(medianInt({3200}), 3200);
}

class PeriodStatsTest : public ::testing::Test {
protected:
    const QTimeZone berlin{"Europe/Berlin"};
    const StatsCalendar calendar{berlin, Qt::Monday};
    // With weeks starting on Monday, this week so far runs from 13 May 00:00 to this moment.
    // Changing it shifts what the period tests below include.
    const core::Date now = at(berlin, 2024, 5, 15, 10); // Wednesday

    PeriodStats allTime(const std::vector<ShotRecord>& shots) const
    {
        ProfileInput input;
        input.shots = shots;
        return PeriodStats::build(StatsPeriod::allTime, input, now, calendar);
    }
    ShotRecord shot(int day, int hour = 12, int minute = 0) const { return shotAt(at(berlin, 2024, 5, day, hour, minute)); }
};

TEST_F(PeriodStatsTest, APeriodWithoutShotsStillCountsEditsAndExports)
{
    ProfileInput input;
    input.shots = {shot(1)}; // before this week
    input.edits = {at(berlin, 2024, 5, 14, 9), at(berlin, 2024, 5, 1)};
    input.exports = {{at(berlin, 2024, 5, 13, 8), 3}, {at(berlin, 2024, 5, 15, 9), 5}, {at(berlin, 2024, 5, 2), 7}};
    const PeriodStats week = PeriodStats::build(StatsPeriod::thisWeek, input, now, calendar);
    // The edit on the 14th and the exports on the 13th and 15th are in this week: 3 + 5 = 8 photos
    // in two sessions. The shot and the records from 1 and 2 May are outside it.
    EXPECT_EQ(week.taken, 0);
    EXPECT_EQ(week.edited, 1);
    EXPECT_EQ(week.exported, 8);
    EXPECT_EQ(week.exportSessions, 2);
    EXPECT_TRUE(week.cameras.empty());
    EXPECT_TRUE(week.lenses.empty());
    // The bands are listed even when empty, so a chart always has the same five rows in the same
    // order.
    EXPECT_EQ(week.focalBands, (Counts{{"Ultra-wide", 0}, {"Wide", 0}, {"Standard", 0}, {"Portrait", 0}, {"Telephoto", 0}}));
    EXPECT_FALSE(week.favoriteFocal || week.aperture || week.shutter || week.iso || week.busiestDay || week.rawShare);
    EXPECT_TRUE(week.style.empty());
    EXPECT_EQ(week.hours, (std::array<std::int64_t, 24>{}));
    EXPECT_EQ(week.weekdays, (std::array<std::int64_t, 7>{}));
}

TEST_F(PeriodStatsTest, PreviousCountsComeFromTheIntervalBefore)
{
    ProfileInput input;
    input.shots = {shot(14), shot(7), shot(8, 9), shot(8, 11), shot(1)};
    input.edits = {at(berlin, 2024, 5, 7)};
    input.exports = {{at(berlin, 2024, 4, 30), 4}, {at(berlin, 2024, 5, 6), 2}};
    // This week so far (Mon 13 to Wed 10:00) against Mon 6 to Wed 8 10:00.
    const auto week = PeriodStats::build(StatsPeriod::thisWeek, input, now, calendar);
    // Taken, edited, exported. The shots on the 7th and on the 8th at 9:00 count; the one on the
    // 8th at 11:00 does not, because the earlier interval stops at the same point of the week as
    // now, Wednesday 10:00.
    EXPECT_EQ(week.previous, (PeriodStats::Previous{2, 1, 2}));
    // Last week (6 … 13) against the week before last (29 April … 6 May).
    const auto last = PeriodStats::build(StatsPeriod::lastWeek, input, now, calendar);
    // Last week is complete, so nothing is cut at 10:00 and the 11:00 shot counts too. Its
    // previous interval holds the shot of 1 May, no edit and the four photos exported on 30 April.
    EXPECT_EQ(last.taken, 3);
    EXPECT_EQ(last.previous, (PeriodStats::Previous{1, 0, 4}));
    // Nothing lies before all time, so there is nothing to compare with.
    EXPECT_FALSE(allTime(input.shots).previous);
}

TEST_F(PeriodStatsTest, FocalLengthsFallIntoBandsAndTheFavouriteIsRounded)
{
    std::vector<ShotRecord> shots;
    // 20, 35 and 135 sit on the edges and belong to the band that ends there. Zero, a negative
    // length and a missing one fall into no band, so six of the nine shots are counted.
    for (double focal : {20.0, 20.5, 35.0, 35.5, 135.0, 300.0, 0.0, -5.0}) {
        shots.push_back(shot(2));
        shots.back().focal = focal;
    }
    shots.push_back(shot(2)); // no focal at all
    const PeriodStats stats = allTime(shots);
    EXPECT_EQ(stats.focalBands, (Counts{{"Ultra-wide", 1}, {"Wide", 2}, {"Standard", 1}, {"Portrait", 1}, {"Telephoto", 1}}));
    // 20.5 rounds to 21 and 35.5 to 36 (halves away from zero), so every length is alone: the smallest.
    EXPECT_EQ(stats.favoriteFocal, 20);

    std::vector<ShotRecord> favourites;
    for (double focal : {35.0, 35.0, 50.0, 50.0, 24.5, 24.6}) {
        favourites.push_back(shot(2));
        favourites.back().focal = focal;
    }
    // 24.5 and 24.6 both round to 25, which makes a three-way tie with 35 and 50 at two each; the
    // smallest wins.
    EXPECT_EQ(allTime(favourites).favoriteFocal, 25);
}

TEST_F(PeriodStatsTest, TypicalSettingsRoundAperturesToOneDecimal)
{
    std::vector<ShotRecord> shots;
    const double apertures[] = {1.75, 1.8, 4, 4, 2.8};
    const double shutters[] = {1.0 / 125, 1.0 / 250, 0.5, 2, 4};
    const std::int64_t isos[] = {100, 200, 400, 800, 1600};
    for (int i = 0; i < 5; ++i) {
        shots.push_back(shot(2));
        shots.back().aperture = apertures[i];
        shots.back().shutter = shutters[i];
        shots.back().iso = isos[i];
    }
    const PeriodStats stats = allTime(shots);
    EXPECT_EQ(stats.aperture, 1.8); // 1.75 joins 1.8 and ties with 4: the smaller
    // The five shutter times are all different, so the smallest is picked. ISO takes the median
    // instead, the third of the five.
    EXPECT_EQ(stats.shutter, 1.0 / 250);
    EXPECT_EQ(stats.iso, 400);
}

TEST_F(PeriodStatsTest, HoursWeekdaysAndTheBusiestDayFollowTheCalendar)
{
    // 23:30 on Thursday 2 May in Berlin is 21:30 UTC; 00:30 on Friday 3 May is 22:30 UTC on the 2nd.
    const std::vector<ShotRecord> shots = {shot(2, 23, 30), shot(3, 0, 30), shot(3, 0, 45), shot(4, 9), shot(4, 9, 5)};
    const PeriodStats stats = allTime(shots);
    EXPECT_EQ(stats.hours[23], 1);
    EXPECT_EQ(stats.hours[0], 2);
    EXPECT_EQ(stats.hours[9], 2);
    // The array starts with Sunday even though this calendar's week starts on Monday, so Thursday
    // is index 4.
    EXPECT_EQ(stats.weekdays, (std::array<std::int64_t, 7>{0, 0, 0, 0, 1, 2, 2})); // Sunday first
    // Friday and Saturday both hold two: the earlier day wins.
    EXPECT_EQ(stats.busiestDay, (PeriodStats::BusiestDay{at(berlin, 2024, 5, 3), 2}));
    EXPECT_FALSE(allTime({shot(2)}).busiestDay) << "one shot is no busiest day";
}

TEST_F(PeriodStatsTest, SharesRankingsAndStyleComeFromThePeriodsShotsOnly)
{
    std::vector<ShotRecord> shots;
    // Twelve shots on Tuesday of this week: nine and three per camera, eleven raw, two favourites.
    // The extra shot from 1 May would add a third camera and change the raw share if it leaked in.
    for (int i = 0; i < 12; ++i) {
        ShotRecord s = shot(14, 8);
        s.camera = i < 9 ? "X-T5" : "iPhone 15";
        s.isRaw = i < 11;
        s.favorite = i < 2;
        shots.push_back(s);
    }
    ShotRecord older = shot(1);
    older.camera = "Old";
    shots.push_back(older);
    ProfileInput input;
    input.shots = shots;
    const auto week = PeriodStats::build(StatsPeriod::thisWeek, input, now, calendar);
    EXPECT_EQ(week.taken, 12);
    EXPECT_EQ(week.favorites, 2);
    EXPECT_EQ(week.cameras, (Counts{{"X-T5", 9}, {"iPhone 15", 3}}));
    EXPECT_DOUBLE_EQ(*week.rawShare, 11.0 / 12.0);
    ASSERT_FALSE(week.style.empty());
    EXPECT_EQ(week.style.front().title, "Early bird"); // every shot at 8:00
}

} // namespace
} // namespace profile
