/*
 * Checks the sentences, bar heights, colours and tooltips that show at which hours and on which
 * weekdays photos were taken. The first group of tests calls the free functions with counts alone;
 * the second builds the real widget through ChartHost and reads its bar rectangles and colours
 * back. Both rest on the same rules: bars scale to the largest count, a zero count keeps a stub,
 * and bars that reach a maximum above zero are peaks. Tests of movement fix the reduce-motion
 * setting first, then use virtual time to stop halfway.
 */
#include "profile/page/WhenYouShoot.h"

#include "controls/AppearanceStyle.h"
#include "controls/Palette.h"
#include "controls/ReduceMotion.h"
#include "controls/WidgetHarness.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using controls::testing::VirtualTime;
using profile::HourCounts;
using profile::HourTint;
using profile::PeriodStats;
using profile::WeekdayCounts;
using profile::WhenYouShoot;

// Hours that are not named stay 0, and a repeated hour keeps its last count. The hour indexes the
// array directly, so it must lie between 0 and 23.
HourCounts hoursWith(std::initializer_list<std::pair<int, std::int64_t>> entries)
{
    HourCounts hours{};
    for (const auto& [hour, count] : entries)
        hours[std::size_t(hour)] = count;
    return hours;
}

TEST(ShootingTimes, BusiestHourSentenceNamesThePartOfTheDay)
{
    // The pairs sit on the first and last hour of the bands: 0 to 4, 5 to 8, 9 to 11, 12 to 16, 17
    // to 20 and 21 to 23. Moving a boundary by an hour breaks a row.
    const std::pair<int, const char*> cases[] = {
        {0, "After dark: busiest around 0:00"},    {4, "After dark: busiest around 4:00"},
        {5, "An early riser: busiest around 5:00"}, {8, "An early riser: busiest around 8:00"},
        {9, "Mornings: busiest around 9:00"},       {11, "Mornings: busiest around 11:00"},
        {12, "Afternoons: busiest around 12:00"},   {16, "Afternoons: busiest around 16:00"},
        {17, "Golden hour: busiest around 17:00"},  {20, "Golden hour: busiest around 20:00"},
        {21, "After dark: busiest around 21:00"},   {23, "After dark: busiest around 23:00"},
    };
    for (const auto& [hour, expected] : cases) {
        SCOPED_TRACE(hour);
        // A smaller count twelve hours away acts as a decoy: for 17 it falls on 5, in another
        // band, so the sentence must follow the larger count.
        EXPECT_EQ(profile::busiestHourSentence(hoursWith({{hour, 3}, {(hour + 12) % 24, 1}})), QString::fromUtf8(expected));
    }
    // Ties go to the earliest hour.
    EXPECT_EQ(profile::busiestHourSentence(hoursWith({{18, 3}, {9, 3}})), QStringLiteral("Mornings: busiest around 9:00"));
    // With all counts at zero there is no busiest hour, so the tie rule must not turn this into
    // hour 0.
    EXPECT_EQ(profile::busiestHourSentence(HourCounts{}), QStringLiteral("No photos"));
}

TEST(ShootingTimes, BusiestWeekdaySentenceTakesSundayFirst)
{
    // Index 0 is Sunday and index 6 is Saturday. Both hold 4 here, and the tie goes to the lower
    // index.
    EXPECT_EQ(profile::busiestWeekdaySentence({4, 0, 0, 0, 0, 0, 4}), QStringLiteral("Most on Sundays"));
    EXPECT_EQ(profile::busiestWeekdaySentence({0, 0, 0, 0, 0, 1, 7}), QStringLiteral("Most on Saturdays"));
    EXPECT_EQ(profile::busiestWeekdaySentence({0, 0, 0, 2, 0, 0, 0}), QStringLiteral("Most on Wednesdays"));
    // An empty week gives one space, not an empty string.
    EXPECT_EQ(profile::busiestWeekdaySentence(WeekdayCounts{}), QStringLiteral(" "));
}

TEST(ShootingTimes, BarsScaleToTheLargestCountWithTwoPointStubs)
{
    // The scale is the largest count but at least 1, so an empty chart does not divide by zero.
    EXPECT_EQ(profile::chartScale(HourCounts{}), 1);
    EXPECT_EQ(profile::chartScale(hoursWith({{3, 1}})), 1);
    EXPECT_EQ(profile::chartScale(hoursWith({{3, 100}, {4, 7}})), 100);

    EXPECT_DOUBLE_EQ(profile::barHeightPoints(0, 1), 2);
    // A full bar is 64 points high and the others take their share: 50 of 100 gives 32. Anything
    // under 2 points is raised to 2, a zero count included.
    EXPECT_DOUBLE_EQ(profile::barHeightPoints(1, 1), 64);
    EXPECT_DOUBLE_EQ(profile::barHeightPoints(1, 100), 2); // 0.64 points, raised to the stub
    EXPECT_DOUBLE_EQ(profile::barHeightPoints(50, 100), 32);
    EXPECT_DOUBLE_EQ(profile::barHeightPoints(3, 0), 64); // a zero scale never divides, nothing overshoots
}

TEST(ShootingTimes, HourTintsMarkPeaksThenTheLightOfTheDay)
{
    // The maximum is 3, so only 9 and 18 are peaks. Hour 13 has photos too, but 2 is below the
    // maximum and it keeps its daytime tint.
    const HourCounts hours = hoursWith({{9, 3}, {18, 3}, {6, 1}, {13, 2}, {19, 1}, {22, 1}});
    // A peak takes precedence over the time of day: 9 would otherwise be daytime and 18 evening.
    // The other rows mark the bands 5 to 8, up to 16, 17 to 20, and the night that wraps from 21
    // to 4.
    const std::pair<int, HourTint> cases[] = {
        {9, HourTint::peak},          {18, HourTint::peak},     {5, HourTint::earlyMorning},
        {6, HourTint::earlyMorning},  {8, HourTint::earlyMorning}, {13, HourTint::daytime},
        {16, HourTint::daytime},      {17, HourTint::evening},  {20, HourTint::evening},
        {21, HourTint::night},        {0, HourTint::night},     {4, HourTint::night},
    };
    for (const auto& [hour, expected] : cases) {
        SCOPED_TRACE(hour);
        EXPECT_EQ(profile::hourTint(hours, hour), expected);
    }
    // With no photos nothing is a peak.
    EXPECT_EQ(profile::hourTint(HourCounts{}, 9), HourTint::daytime);
    // A maximum of one photo makes every hour with one a peak.
    EXPECT_EQ(profile::hourTint(hoursWith({{2, 1}, {7, 1}}), 7), HourTint::peak);
}

TEST(ShootingTimes, HourToolTipNamesHourAndCount)
{
    EXPECT_EQ(profile::hourBarToolTip(9, 12), QStringLiteral("9:00 · 12 photos"));
    EXPECT_EQ(profile::hourBarToolTip(0, 0), QStringLiteral("0:00 · 0 photos"));
    // Only a count of 1 takes the singular; 0 reads "photos". The hour has no leading zero.
    EXPECT_EQ(profile::hourBarToolTip(23, 1), QStringLiteral("23:00 · 1 photo"));
}

// A full day of uneven counts, busiest at 18:00 with 31. The total is summed from the hours, 214,
// so it follows any change to them.
PeriodStats periodWithHours()
{
    PeriodStats stats;
    stats.hours = {0, 0, 1, 0, 0, 2, 6, 11, 14, 18, 12, 9, 15, 10, 8, 9, 13, 22, 31, 19, 7, 4, 2, 1};
    stats.weekdays = {44, 18, 21, 19, 23, 26, 46};
    for (std::int64_t count : stats.hours)
        stats.taken += count;
    return stats;
}

/// The section's body at a width, in an appearance.
struct ChartHost {
    QWidget window;
    // Owned by the window as its child, so it is valid for as long as the host is.
    WhenYouShoot* chart;

    ChartHost(const PeriodStats& stats, controls::Appearance appearance, int width = 900)
    {
        controls::testing::showInAppearance(window, appearance);
        window.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(18, 18, 18, 18);
        chart = new WhenYouShoot(stats, &window);
        column->addWidget(chart);
        // The height follows from the width, because the text can wrap. With margins of 18 on both
        // sides, a window of 900 leaves 864 for the chart.
        window.resize(width, window.layout()->totalHeightForWidth(width));
        window.show();
        // Applies the layout at once, so the bar rectangles can be read without running the event
        // loop.
        window.layout()->activate();
    }
};

TEST(WhenYouShoot, AnEmptyPeriodShowsStubsAndNoPeaks)
{
    ChartHost host(PeriodStats{}, controls::Appearance::light);
    const WhenYouShoot& chart = *host.chart;
    const QColor accent = controls::accent().resolve(controls::Appearance::light);

    EXPECT_EQ(chart.hourSentence(), QStringLiteral("No photos"));
    EXPECT_EQ(chart.weekdaySentence(), QStringLiteral(" "));
    for (int hour = 0; hour < 24; ++hour) {
        SCOPED_TRACE(hour);
        EXPECT_DOUBLE_EQ(chart.hourBarRect(hour).height(), 2);
        // Here the maximum is 0 and every count equals it, so without the rule that a peak needs
        // photos all the bars would be accented.
        EXPECT_NE(chart.hourBarColor(hour), accent);
    }
    for (int day = 0; day < 7; ++day) {
        SCOPED_TRACE(day);
        EXPECT_DOUBLE_EQ(chart.weekdayBarRect(day).height(), 2);
        EXPECT_NE(chart.weekdayBarColor(day), accent);
    }
    EXPECT_TRUE(controls::testing::hasContent(controls::testing::saveScreenshot(host.window, "when-you-shoot-empty-light")));
    ChartHost dark(PeriodStats{}, controls::Appearance::dark);
    controls::testing::saveScreenshot(dark.window, "when-you-shoot-empty-dark");
}

TEST(WhenYouShoot, PeaksAreAccentedAndBarsShareTheWidth)
{
    PeriodStats stats;
    stats.hours = hoursWith({{9, 3}, {18, 3}, {6, 1}});
    stats.weekdays = {2, 1, 0, 0, 0, 0, 2};
    ChartHost host(stats, controls::Appearance::light);
    const WhenYouShoot& chart = *host.chart;
    const QColor accent = controls::accent().resolve(controls::Appearance::light);

    EXPECT_EQ(chart.hourSentence(), QStringLiteral("Mornings: busiest around 9:00"));
    EXPECT_EQ(chart.weekdaySentence(), QStringLiteral("Most on Sundays"));
    EXPECT_EQ(chart.hourBarColor(9), accent);
    EXPECT_EQ(chart.hourBarColor(18), accent);
    // Hour 6 has a photo but is no peak, so it gets the early morning colour; the empty hour 12
    // below gets the daytime one.
    EXPECT_EQ(chart.hourBarColor(6), QColor::fromRgbF(0.95, 0.72, 0.35, 0.75));
    EXPECT_EQ(chart.hourBarColor(12), controls::withOpacity(controls::labelColor().resolve(controls::Appearance::light), 0.32));
    EXPECT_DOUBLE_EQ(chart.hourBarRect(9).height(), 64);
    // One photo against a maximum of 3 is a third of 64, about 21.3 points.
    EXPECT_NEAR(chart.hourBarRect(6).height(), 64.0 / 3, 1e-9);
    // Bottom-aligned, 3 points apart, together as wide as the hours column.
    EXPECT_DOUBLE_EQ(chart.hourBarRect(9).bottom(), chart.hourBarRect(6).bottom());
    EXPECT_NEAR(chart.hourBarRect(1).left() - chart.hourBarRect(0).right(), 3, 1e-9);
    // The hour bars stop 28 + 240 = 268 points short of the right edge. In this host the chart is
    // 864 wide, so the last one ends at 596.
    EXPECT_NEAR(chart.hourBarRect(23).right() + 28 + 240, chart.width(), 1e-9);

    // Monday first, Sunday last; both tied days are peaks.
    EXPECT_LT(chart.weekdayBarRect(1).left(), chart.weekdayBarRect(2).left());
    EXPECT_GT(chart.weekdayBarRect(0).left(), chart.weekdayBarRect(6).left());
    EXPECT_NEAR(chart.weekdayBarRect(0).right(), chart.width(), 1e-9);
    EXPECT_EQ(chart.weekdayBarColor(0), accent);
    EXPECT_EQ(chart.weekdayBarColor(6), accent);
    EXPECT_NE(chart.weekdayBarColor(1), accent);

    EXPECT_EQ(chart.toolTipAt(chart.hourBarRect(9).center()), QStringLiteral("9:00 · 3 photos"));
    // The whole slot of a short bar answers, not just the stub.
    EXPECT_EQ(chart.toolTipAt({chart.hourBarRect(4).center().x(), chart.hourBarRect(9).top() + 1}),
              QStringLiteral("4:00 · 0 photos"));
    // Only the hour bars have tooltips; a weekday bar answers with an empty string.
    EXPECT_TRUE(chart.toolTipAt(chart.weekdayBarRect(3).center()).isEmpty());
}

TEST(WhenYouShoot, NewFiguresMoveTheBarsAlongTheCurve)
{
    // Set before the chart exists, so that the new figures move the bars over time.
    controls::setReduceMotionSetting(false);
    VirtualTime time;
    PeriodStats before;
    before.hours = hoursWith({{9, 4}});
    ChartHost host(before, controls::Appearance::light);
    WhenYouShoot& chart = *host.chart;
    // The first figures are shown at full height without any time passing; only a later setStats
    // moves the bars.
    ASSERT_DOUBLE_EQ(chart.hourBarRect(9).height(), 64);

    PeriodStats after;
    after.hours = hoursWith({{9, 1}, {18, 4}});
    // The maximum stays 4, so hour 9 falls from 64 towards 1/4 of it, 16, and hour 18 rises from
    // its stub of 2 to 64. The sentence changes at once, ahead of the bars.
    chart.setStats(after);
    EXPECT_EQ(chart.hourSentence(), QStringLiteral("Golden hour: busiest around 18:00"));
    time.advance(0.1);
    EXPECT_TRUE(chart.isAnimating());
    const double falling = chart.hourBarRect(9).height();
    const double rising = chart.hourBarRect(18).height();
    // Strict bounds on both sides prove that the bars are between their old and new heights,
    // neither still waiting nor already there.
    EXPECT_GT(falling, 16);
    EXPECT_LT(falling, 64);
    EXPECT_GT(rising, 2);
    EXPECT_LT(rising, 64);

    // Taken over midway, the bars start from where they are.
    chart.setStats(before);
    time.advance(0.01);
    // The tolerance of 8 leaves room for the movement of one hundredth of a second, but not for a
    // jump back to the start or on to the end.
    EXPECT_NEAR(chart.hourBarRect(9).height(), falling, 8);
    // By 0.41 s after the takeover the movement is over and the heights are exact again.
    time.advance(0.4);
    EXPECT_FALSE(chart.isAnimating());
    EXPECT_DOUBLE_EQ(chart.hourBarRect(9).height(), 64);
    EXPECT_DOUBLE_EQ(chart.hourBarRect(18).height(), 2);
}

TEST(WhenYouShoot, ReduceMotionMovesTheBarsAtOnce)
{
    controls::setReduceMotionSetting(true);
    VirtualTime time;
    ChartHost host(PeriodStats{}, controls::Appearance::light);
    host.chart->setStats(periodWithHours());
    // The clock is not advanced here, so the bars must reach their final heights within setStats
    // itself.
    EXPECT_FALSE(host.chart->isAnimating());
    EXPECT_DOUBLE_EQ(host.chart->hourBarRect(18).height(), 64);
    controls::setReduceMotionSetting(false);
}

TEST(WhenYouShoot, ScreenshotsOfAFullPeriod)
{
    for (const auto appearance : {controls::Appearance::light, controls::Appearance::dark}) {
        ChartHost host(periodWithHours(), appearance);
        const QString name = appearance == controls::Appearance::light ? QStringLiteral("when-you-shoot-full-light")
                                                                        : QStringLiteral("when-you-shoot-full-dark");
        EXPECT_TRUE(controls::testing::hasContent(controls::testing::saveScreenshot(host.window, name)));
    }
    // The narrowest card still fits both columns; the busiest hour wraps instead of being cut,
    // and its chart moves down with it.
    ChartHost wide(periodWithHours(), controls::Appearance::light);
    // At 504 the chart is left with 468 points. The wide host beside it gives the heights to
    // compare with, so no pixel height of wrapped text is written down.
    ChartHost narrow(periodWithHours(), controls::Appearance::light, 504);
    EXPECT_GE(narrow.chart->width(), narrow.chart->minimumSizeHint().width());
    EXPECT_GT(narrow.chart->height(), wide.chart->height());
    EXPECT_GT(narrow.chart->hourBarRect(0).bottom(), wide.chart->hourBarRect(0).bottom());
    // At least 8 points must remain below the hour bars, so moving down does not push them out of
    // the widget.
    EXPECT_LE(narrow.chart->hourBarRect(0).bottom() + 8, narrow.chart->height());
    controls::testing::saveScreenshot(narrow.window, "when-you-shoot-narrow-light");
}

} // namespace
