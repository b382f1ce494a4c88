/*
 * Runs a filter panel against a store holding a folder of four photos: it reads the panel's rows,
 * clicks one and checks that the store's filter follows. Loading and filtering finish later than
 * the calls that start them, so the test waits for each expected state.
 */
#include "StoreHarness.h"
#include "browser/FilterPanel.h"
#include "controls/NeutralToggles.h"
#include "library/LibrarySlice.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

namespace browser {
namespace {

QStringList rowTitles(const FilterPanel& panel)
{
    QStringList titles;
    for (const auto* box : panel.findChildren<controls::NeutralCheckbox*>())
        titles << box->text();
    return titles;
}

TEST(FilterPanel, ListsTheLibrarysValuesAndTicksIntoTheLiveFilter)
{
    library_testing::StoreHarness harness;
    auto store = harness.makeStore();
    store->addFolder(harness.makePhotoFolder("Trip", 4));
    ASSERT_TRUE(library_testing::StoreHarness::waitForLoads(*store));
    FilterPanel panel(*store);
    ASSERT_TRUE(library_testing::drainUntil([&] { return store->filterState().value().matching == 4; }));
    const QStringList titles = rowTitles(panel);
    // Guards the mid() below and asks for at least one row above the two formats.
    ASSERT_GE(titles.size(), 3);
    EXPECT_EQ(titles.mid(titles.size() - 2), (QStringList{"RAW", "JPEG / HEIC / other images"}));

    // The same search as in rowTitles(), so the last box is the one with the last title.
    auto boxes = panel.findChildren<controls::NeutralCheckbox*>();
    QTest::mouseClick(boxes.back(), Qt::LeftButton); // "JPEG / HEIC / other images"
    EXPECT_EQ(store->filter().formats, std::set<std::string>{"Bitmap"});
    // Ticking a format must leave the rows as they were, even once the filtered state has arrived.
    EXPECT_TRUE(library_testing::drainUntil([&] { return rowTitles(panel) == titles && store->filterState().value().filter.isActive(); }));

    const QString folder = QStringLiteral(VELLOMARINE_ARTIFACTS_DIR);
    // QImage::save() does not create missing folders.
    QDir().mkpath(folder);
    panel.resize(panel.sizeHint());
    panel.grab().toImage().save(folder + QStringLiteral("/browser-filter-panel.png"));
}

} // namespace
} // namespace browser
