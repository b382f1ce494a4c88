#include "ShellHarness.h"
#include "app/RootView.h"
#include "controls/NoticePill.h"
#include "controls/Points.h"
#include "controls/WidgetHarness.h"
#include "library/Notice.h"

#include <gtest/gtest.h>

namespace {

using app_testing::StoreHarness;

TEST(RootView, TheNoticePillSitsCentredAboveTheBottomAndFollowsTheSize)
{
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
        EXPECT_EQ(pill.bottom() + 1, size.height() - qRound(controls::points(16)));
        EXPECT_EQ(pill.center().x(), root.rect().center().x());
        EXPECT_TRUE(root.noticePill().isVisible());
    }
    EXPECT_TRUE(controls::testing::hasContent(root.noticePill().grab().toImage()));
}

} // namespace
