#include "StoreHarness.h"
#include "browser/GridTools.h"
#include "controls/FlatButton.h"
#include "controls/PlainText.h"
#include "library/LibrarySlice.h"

#include <QDir>

#include <gtest/gtest.h>

namespace browser {
namespace {

TEST(GridTools, SortTooltipAndFilterLookFollowTheSlice)
{
    library_testing::StoreHarness harness;
    auto store = harness.makeStore();
    store->setSortOrder({core::SortKey::dateTaken, false});
    GridTools tools(*store);
    EXPECT_TRUE(tools.sortButton().isEnabled());
    EXPECT_EQ(tools.sortButton().toolTip().toStdString(), controls::plainToolTip("Sort by date taken").toStdString());
    EXPECT_EQ(tools.filterButton().text(), "Filter Photos");

    store->setSortOrder({core::SortKey::size, true});
    library::PhotoFilter filter;
    filter.formats = {"RAW"};
    store->setFilter(filter);
    ASSERT_TRUE(library_testing::drainUntil([&] { return tools.filterButton().text() == "Filters Active"; }));
    EXPECT_EQ(tools.sortButton().toolTip().toStdString(), controls::plainToolTip("Sort by file size").toStdString());

    store->setScope(library::Scope{library::Scope::Kind::edited});
    ASSERT_TRUE(library_testing::drainUntil([&] { return !tools.sortButton().isEnabled(); }));
    EXPECT_EQ(tools.sortButton().toolTip().toStdString(), controls::plainToolTip("Edited photos are grouped by latest edit date").toStdString());

    const QString folder = QStringLiteral(VELLOMARINE_ARTIFACTS_DIR);
    QDir().mkpath(folder);
    tools.resize(tools.sizeHint());
    tools.grab().toImage().save(folder + QStringLiteral("/browser-grid-tools.png"));
}

} // namespace
} // namespace browser
