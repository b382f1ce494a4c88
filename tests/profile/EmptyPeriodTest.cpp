/*
 * Checks the texts for a period without photos and the panel that shows them. The text test calls
 * the headline and hint functions directly, while the widget tests place panels in a BoxHost,
 * which must be shown before their sizes mean anything. The screenshot test repeats one helper for
 * the light and dark appearances.
 */
#include "BoxHost.h"

#include "controls/WidgetHarness.h"
#include "profile/page/EmptyPeriod.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

using controls::Appearance;
using profile::EmptyPeriod;
using profile::StatsPeriod;

TEST(EmptyPeriodText, HeadlineAndHintForEveryPeriod)
{
    // Five of the six periods share this hint; only today has its own.
    const QString gear = QStringLiteral("Your gear and habits appear here as soon as there are photos.");
    struct Case {
        StatsPeriod period;
        const char* headline;
        QString hint;
    };
    const Case cases[] = {
        {StatsPeriod::today, "Nothing taken today yet", QStringLiteral("Good light comes to those who go out looking for it.")},
        {StatsPeriod::thisWeek, "Nothing taken this week yet", gear},
        {StatsPeriod::lastWeek, "Nothing taken last week yet", gear},
        {StatsPeriod::thisMonth, "Nothing taken this month yet", gear},
        {StatsPeriod::yearToDate, "Nothing taken this year yet", gear},
        {StatsPeriod::allTime, "Nothing taken so far yet", gear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headline);
        EXPECT_EQ(profile::emptyPeriodHeadline(c.period), QString::fromUtf8(c.headline));
        EXPECT_EQ(profile::emptyPeriodHint(c.period), c.hint);
    }
}

TEST(EmptyPeriodWidget, SpansTheColumnAndWrapsWhenNarrow)
{
    profile::testing::BoxHost host(700, Appearance::light);
    auto* panel = new EmptyPeriod(StatsPeriod::allTime);
    host.add(panel);
    host.show();
    EXPECT_EQ(panel->width(), 700) << "the panel spans the column however short its texts";
    const int oneLine = panel->heightForWidth(700);
    EXPECT_EQ(panel->height(), oneLine);
    // Only a lower bound of 62 is checked, because text heights depend on the fonts in use.
    EXPECT_GE(oneLine, 36 + 26);
    EXPECT_GT(panel->heightForWidth(240), oneLine) << "long texts wrap inside the panel";

    // A change of period must reach the accessible name too, or a screen reader would go on
    // announcing the all-time headline.
    panel->setPeriod(StatsPeriod::today);
    EXPECT_EQ(panel->accessibleName(), QStringLiteral("Nothing taken today yet"));
}

void shootEmptyPeriods(Appearance appearance)
{
    profile::testing::BoxHost host(700, appearance);
    host.add(new EmptyPeriod(StatsPeriod::today));
    host.add(new EmptyPeriod(StatsPeriod::allTime));
    host.show();
    EXPECT_TRUE(controls::testing::hasContent(host.shoot(QStringLiteral("profile-empty-period"))));

    // The second host is narrow enough to picture wrapped texts. Its picture needs a name of its
    // own, or it would replace the wide one of the same appearance.
    profile::testing::BoxHost slim(260, appearance);
    slim.add(new EmptyPeriod(StatsPeriod::thisWeek));
    slim.show();
    EXPECT_TRUE(controls::testing::hasContent(slim.shoot(QStringLiteral("profile-empty-period-narrow"))));
}

TEST(EmptyPeriodWidget, ScreenshotsInBothAppearances)
{
    shootEmptyPeriods(Appearance::light);
    shootEmptyPeriods(Appearance::dark);
}

} // namespace
