#include "controls/Symbols.h"
#include "profile/page/Milestones.h"

#include <gtest/gtest.h>

namespace {

// An unmapped symbol draws nothing: every name the page's boxes draw must have a glyph.
TEST(PageSymbols, EveryBoxSymbolHasAGlyph)
{
    std::vector<QString> names = {
        // the four tiles
        "camera.shutter.button", "slider.horizontal.3", "bolt.fill", "heart.fill",
        // the sections
        "camera", "circle.circle", "scope", "dial.medium", "clock", "flag",
        // the ranking's crown and the empty period
        "star.fill", "camera.on.rectangle",
    };
    profile::ProfileStats stats;
    stats.currentStreak = 2;
    stats.longestStreak = 2;
    stats.shootingSince = core::Date{0};
    stats.exportedEver = 1;
    profile::PeriodStats period;
    period.busiestDay = profile::PeriodStats::BusiestDay{core::Date{0}, 2};
    const auto items = profile::milestoneItems(stats, period, profile::StatsCalendar(QTimeZone::utc(), Qt::Monday));
    ASSERT_EQ(items.size(), 8u);
    for (const auto& item : items)
        names.push_back(item.symbol);
    for (const QString& name : names)
        EXPECT_TRUE(controls::hasSymbol(name)) << name.toStdString();
}

} // namespace
