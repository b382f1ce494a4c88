/*
 * Runs the grid's sort and filter buttons against a store from the harness. The first test changes
 * sort order, filter and scope on the store and reads the outcome back from tooltip, text and
 * enabled state, draining events wherever a change reaches the buttons later. The second sends
 * enter events and checks that hovering alone fills the two shared toolbar popovers.
 */
#include "StoreHarness.h"
#include "browser/GridTools.h"
#include "controls/FlatButton.h"
#include "controls/PlainText.h"
#include "controls/PopoverPresenter.h"
#include "library/LibrarySlice.h"

#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QLayout>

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

    // Both changes are awaited together: the filter button's text ends the drain, and the sort
    // tooltip is read only after it.
    store->setSortOrder({core::SortKey::size, true});
    library::PhotoFilter filter;
    filter.formats = {"RAW"};
    store->setFilter(filter);
    ASSERT_TRUE(library_testing::drainUntil([&] { return tools.filterButton().text() == "Filters Active"; }));
    EXPECT_EQ(tools.sortButton().toolTip().toStdString(), controls::plainToolTip("Sort by file size").toStdString());

    // In this scope the sort button is off, and its tooltip gives the reason instead of naming a
    // sort key.
    store->setScope(library::Scope{library::Scope::Kind::edited});
    ASSERT_TRUE(library_testing::drainUntil([&] { return !tools.sortButton().isEnabled(); }));
    EXPECT_EQ(tools.sortButton().toolTip().toStdString(), controls::plainToolTip("Edited photos are grouped by latest edit date").toStdString());

    const QString folder = QStringLiteral(VELLOMARINE_ARTIFACTS_DIR);
    QDir().mkpath(folder);
    tools.resize(tools.sizeHint());
    tools.grab().toImage().save(folder + QStringLiteral("/browser-grid-tools.png"));
}

// Delivers the enter event synchronously, so the panel can be checked on the very next line
// without a real pointer.
void enter(QWidget& widget)
{
    QEnterEvent event(QPointF(4, 4), widget.mapToGlobal(QPointF(4, 4)), widget.mapToGlobal(QPointF(4, 4)));
    QCoreApplication::sendEvent(&widget, &event);
}

TEST(GridTools, HoveringAToolButtonBuildsItsPanelOnceBeforeTheFirstClick)
{
    library_testing::StoreHarness harness;
    auto store = harness.makeStore();
    QWidget window;
    auto* tools = new GridTools(*store, &window);
    window.show();
    // The popovers are shared by the process, so content left by an earlier test would make the
    // first hover look as if it had built nothing.
    for (auto* popover : {&controls::ToolbarPopover::shared(), &controls::ToolbarPopover::filter()})
        if (popover->popover())
            popover->popover()->setContent(nullptr); // as before any hover in this process

    enter(tools->sortButton());
    controls::FlatPopover* sort = controls::ToolbarPopover::shared().popover();
    ASSERT_TRUE(sort && sort->content());
    EXPECT_FALSE(sort->isShown());
    EXPECT_FALSE(sort->content()->layout()->geometry().isEmpty()); // laid out before the click
    QWidget* built = sort->content();
    enter(tools->sortButton());
    EXPECT_EQ(sort->content(), built); // hovering again builds nothing

    enter(tools->filterButton());
    ASSERT_TRUE(controls::ToolbarPopover::filter().popover());
    EXPECT_TRUE(controls::ToolbarPopover::filter().popover()->content());
}

} // namespace
} // namespace browser
