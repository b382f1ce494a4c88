/*
 * Builds a root view over a harness store and checks two pieces of its layout: the notice pill's
 * place after resizes, and a sidebar dragged shut, recorded in the settings, then slid open again.
 * Both tests step a virtual clock before reading what an animation leaves.
 */
#include "ShellHarness.h"
#include "app/RootView.h"
#include "app/SidebarSlide.h"
#include "controls/NoticePill.h"
#include "controls/Points.h"
#include "controls/WidgetHarness.h"
#include "library/Notice.h"

#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using app_testing::StoreHarness;

TEST(RootView, TheNoticePillSitsCentredAboveTheBottomAndFollowsTheSize)
{
    // Declared first, so destroyed last: the root goes before the store and settings it was built
    // on.
    controls::testing::VirtualTime time;
    StoreHarness harness;
    auto store = harness.makeStore();
    app::RootView root(*store, *harness.settings);
    root.resize(1000, 600);
    root.show();
    store->notice().show(QStringLiteral("Adjustments copied"));
    time.advance(0.3);

    for (const QSize size : {QSize(1000, 600), QSize(1200, 700)}) {
        root.resize(size);
        const QRect pill = root.noticePill().geometry();
        // QRect::bottom() is top + height - 1, hence the + 1: with a 16-pixel margin, a 600-high
        // root puts the pill's edge at 584.
        EXPECT_EQ(pill.bottom() + 1, size.height() - qRound(controls::points(16)));
        EXPECT_EQ(pill.center().x(), root.rect().center().x());
        EXPECT_TRUE(root.noticePill().isVisible());
    }
    EXPECT_TRUE(controls::testing::hasContent(root.noticePill().grab().toImage()));
}

TEST(RootView, DraggingTheSidebarShutHidesTheColumnAndRemembersIt)
{
    controls::testing::VirtualTime time;
    StoreHarness harness;
    auto store = harness.makeStore();
    app::RootView root(*store, *harness.settings);
    root.resize(1000, 600);
    root.show();
    auto* split = root.findChild<QSplitter*>();
    ASSERT_NE(split, nullptr);
    // QSplitter's handle 0 is always hidden; handle 1 divides the first two columns.
    QSplitterHandle* handle = split->handle(1);
    const QPoint grip(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip - QPoint(400, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(400, 0));

    EXPECT_TRUE(root.columnsHidden());
    EXPECT_EQ(harness.settings->boolean(app::RootView::kSidebarHiddenKey), std::optional(true));
    ASSERT_TRUE(root.slide().slide(false)) << "the toggle brings it back";
    time.advance(0.7);
    EXPECT_FALSE(root.columnsHidden());
    // The width dragged to nothing must not be the one restored.
    EXPECT_GE(root.slide().sidebarWidth(), qRound(controls::points(180)));
}

} // namespace
