// The sidebar of the real window: a chosen row's highlight slides there from the row chosen
// before, downwards as well as upwards.
#include "HighlightPath.h"
#include "ShellWindow.h"
#include "app/RootView.h"
#include "app/Sidebar.h"
#include "app/SidebarRow.h"
#include "controls/ChoiceRows.h"
#include "controls/WidgetHarness.h"
#include "platform/MainQueue.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(SidebarHighlightShell, TheHighlightSlidesDownToFavoritesAndBackUpToAllFiles)
{
    // Declared before the window, so the virtual clock is in place while the shell is built and
    // outlives it.
    controls::testing::VirtualTime time;
    app_testing::ShellWindow w;
    ASSERT_TRUE(w.waitForGridPictures());
    const auto& rows = w.root().sidebar().rows();
    ASSERT_GE(rows.size(), 3u);
    app::SidebarRow& all = *rows[0];
    app::SidebarRow& favorites = *rows[2];
    ASSERT_EQ(favorites.title(), QStringLiteral("Favorites"));
    auto* group = qobject_cast<controls::ChoiceGroup*>(all.parentWidget());
    ASSERT_NE(group, nullptr);

    // Hands back the click instead of making it, so the slide check can be given it to run;
    // draining the main queue carries out work the click queued there.
    const auto press = [](QWidget& row) {
        return [&row] {
            QTest::mouseClick(&row, Qt::LeftButton);
            platform::mainQueue().drain();
        };
    };
    // Puts the highlight on the first row and lets a second pass, so the downward run starts from
    // rest.
    press(all)();
    time.advance(1.0);
    ASSERT_TRUE(all.isSelected());
    {
        SCOPED_TRACE("down");
        app_testing::expectHighlightSlides(*group, all, favorites, press(favorites), time);
    }
    {
        // Relies on the run before having left Favorites chosen.
        SCOPED_TRACE("up");
        app_testing::expectHighlightSlides(*group, favorites, all, press(all), time);
    }
}

} // namespace
