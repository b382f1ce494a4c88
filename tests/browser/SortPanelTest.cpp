#include "StoreHarness.h"
#include "browser/SortPanel.h"
#include "controls/WidgetHarness.h"
#include "controls/ChoiceRows.h"
#include "controls/ReduceMotion.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace browser {
namespace {

/// The rows in panel order: five keys, then the two directions.
std::vector<controls::TickChoice*> rows(SortPanel& panel)
{
    const auto found = panel.findChildren<controls::TickChoice*>();
    return {found.begin(), found.end()};
}

std::vector<bool> ticks(SortPanel& panel)
{
    std::vector<bool> selected;
    for (const auto* row : rows(panel))
        selected.push_back(row->isSelected());
    return selected;
}

TEST(SortPanel, TicksTheOrderAndAppliesAChoiceToTheStore)
{
    controls::testing::VirtualTime time; // the ticks grow in on frames of virtual time
    library_testing::StoreHarness harness;
    auto store = harness.makeStore();
    store->setSortOrder({core::SortKey::dateTaken, false});
    SortPanel panel(*store);
    EXPECT_EQ(ticks(panel), (std::vector<bool>{true, false, false, false, false, false, true})); // newest first
    EXPECT_DOUBLE_EQ(rows(panel)[0]->checkOpacity(), 1); // an opening panel shows its ticks at once

    const std::vector<controls::TickChoice*> before = rows(panel);
    QTest::mouseClick(rows(panel)[3], Qt::LeftButton); // "File Name"
    EXPECT_EQ(store->sortOrder(), (core::SortOrder{core::SortKey::name, false}));
    EXPECT_EQ(ticks(panel), (std::vector<bool>{false, false, false, true, false, false, true}));
    EXPECT_EQ(rows(panel), before); // the rows stay: the tick moves from one to the other
    EXPECT_EQ(rows(panel)[5]->title(), "A to Z");
    time.advance(0.05);
    EXPECT_GT(rows(panel)[0]->checkOpacity(), 0); // fading out
    EXPECT_GT(rows(panel)[3]->checkOpacity(), 0); // growing in
    EXPECT_LT(rows(panel)[3]->checkOpacity(), 1);
    time.advance(1.0);
    EXPECT_DOUBLE_EQ(rows(panel)[0]->checkOpacity(), 0);
    EXPECT_DOUBLE_EQ(rows(panel)[3]->checkOpacity(), 1);

    QTest::mouseClick(rows(panel)[5], Qt::LeftButton); // "A to Z"
    EXPECT_EQ(store->sortOrder(), (core::SortOrder{core::SortKey::name, true}));

    // An order set elsewhere (the menu) moves the ticks once the slice refreshes; under reduce
    // motion at once.
    controls::setReduceMotionSetting(true);
    store->setSortOrder({core::SortKey::size, false});
    ASSERT_TRUE(library_testing::drainUntil([&] { return panel.displayed().key == core::SortKey::size; }));
    EXPECT_EQ(ticks(panel), (std::vector<bool>{false, false, false, false, true, false, true}));
    EXPECT_DOUBLE_EQ(rows(panel)[3]->checkOpacity(), 0);
    EXPECT_DOUBLE_EQ(rows(panel)[4]->checkOpacity(), 1);
    controls::setReduceMotionSetting(false);

    // The screenshot shows the ticks once they have finished growing in.
    time.advance(1.0);
    for (const auto* row : rows(panel))
        EXPECT_DOUBLE_EQ(row->checkOpacity(), row->isSelected() ? 1.0 : 0.0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    panel.resize(panel.sizeHint());
    controls::testing::saveScreenshot(panel, QStringLiteral("browser-sort-panel"));
}

} // namespace
} // namespace browser
