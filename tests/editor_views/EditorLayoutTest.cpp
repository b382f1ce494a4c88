// Where the editor screen puts things and what it tells the canvas.
#include "ScreenHarness.h"

#include "editor_views/EditorTools.h"
#include "editor_views/HeaderFade.h"
#include "editor_views/LeadingTools.h"
#include "editor_views/PhotoBar.h"
#include "editor_views/ShotInfoView.h"
#include "editor_views/ZoomControl.h"
#include "library/LibraryStore.h"

#include <gtest/gtest.h>

namespace {

using editor_views::EditorScreen;
using editor_views::PhotoBar;

// The layout is given in canvas pixels, so each height in points is multiplied by the point scale.
// The right inset stays 0 because the inspector stands beside the canvas column and does not cover
// it.
TEST(EditorLayout, FirstShowSendsTheHeaderBandAndThePhotoBarAsInsetsWithoutAnimation)
{
    struct Case {
        const char* name;
        bool barShown;
        double bottom;
    };
    for (const Case& c : {Case{"bar shown", true, PhotoBar::kBarHeight}, Case{"bar hidden", false, 0.0}}) {
        SCOPED_TRACE(c.name);
        ScreenHarness h(1, 1280, 800, c.barShown);
        // No time has passed since the first show: an animated inset would still be on its way.
        const auto layout = h.canvas->layout();
        EXPECT_DOUBLE_EQ(layout.top, EditorScreen::kHeaderHeight * layout.pointScale);
        EXPECT_DOUBLE_EQ(layout.bottomInset, c.bottom * layout.pointScale);
        EXPECT_DOUBLE_EQ(layout.right, 0.0);
    }
}

TEST(EditorLayout, AChangeOfTheHeaderBandSendsTheNewTopInsetOnly)
{
    ScreenHarness h(1);
    const double scale = h.canvas->layout().pointScale;
    h.screen->setHeaderBand(52);
    EXPECT_DOUBLE_EQ(h.canvas->layout().top, 52 * scale);
    EXPECT_DOUBLE_EQ(h.canvas->layout().right, 0.0);
    EXPECT_EQ(h.screen->shotLineBand().height(), 52) << "the shot line's band follows the header";
}

TEST(EditorLayout, ShowingThePhotoBarLiftsTheInsetAndTheZoomControlOverItsSlide)
{
    ScreenHarness h(1, 1280, 800, false);
    // Measured while the bar is hidden, as the base for the lift expected below.
    const int zoomBottom = h.screen->zoomControl().geometry().bottom();
    h.store->setShowsFilmstrip(true);
    h.settle();
    const double scale = h.canvas->layout().pointScale;
    // The clock has not moved since the flag was set, so a full inset here would mean a jump.
    EXPECT_LT(h.canvas->layout().bottomInset, PhotoBar::kBarHeight * scale) << "the inset moves, it does not jump";
    h.advance(0.34);
    EXPECT_DOUBLE_EQ(h.canvas->layout().bottomInset, PhotoBar::kBarHeight * scale);
    // Widget geometry is in whole points, hence the rounding of the bar height.
    EXPECT_EQ(h.screen->zoomControl().geometry().bottom(), zoomBottom - qRound(PhotoBar::kBarHeight));
}

TEST(EditorLayout, TheShotLineShowsFrom980PointsOfCanvasWidth)
{
    ScreenHarness h(1);
    // Ends on 979 again to check that the line is also hidden when the canvas becomes narrower,
    // not just shown when it grows.
    for (const auto& [width, shown] : {std::pair{979, false}, std::pair{980, true}, std::pair{979, false}}) {
        SCOPED_TRACE(width);
        // The limit applies to the canvas column, so the width of the inspector is added to get
        // the width of the whole screen.
        h.screen->resize(width + int(EditorScreen::kInspectorWidth), 800);
        h.settle();
        ASSERT_EQ(h.screen->canvasColumn().width(), width);
        EXPECT_EQ(!h.screen->shotLine().isHidden(), shown);
    }
}

TEST(EditorLayout, ZoomingInFadesTheHeaderButTheToolsRowAndFittingBringsItBack)
{
    ScreenHarness h(1);
    h.open(0);
    auto& leading = h.screen->leadingTools();
    auto& band = h.screen->shotLineBand();
    auto& tools = h.screen->tools();
    h.canvas->setZoom(1.0, std::nullopt);
    h.settle();
    ASSERT_TRUE(h.model().viewport().zoom().has_value());
    // The fade is checked at 0.25 s and at 0.30 s: the widgets are hidden only at its end, as
    // hiding them earlier would cut it short.
    h.advance(0.25);
    EXPECT_TRUE(leading.isVisible()) << "still fading";
    h.advance(0.05);
    EXPECT_FALSE(leading.isVisible());
    EXPECT_FALSE(band.isVisible());
    EXPECT_TRUE(tools.isVisible()) << "the tools row stays while zoomed";

    h.canvas->setZoom(std::nullopt, std::nullopt);
    h.settle();
    EXPECT_TRUE(leading.isVisible()) << "shown first, then faded in";
    h.advance(0.3);
    EXPECT_TRUE(leading.isVisible());
    EXPECT_TRUE(band.isVisible());
}

TEST(EditorLayout, WindowToolbarItemsFadeWithTheHeaderAndComeBackWhenTheEditorLeaves)
{
    ScreenHarness h(1);
    h.open(0);
    QWidget toolbarItem;
    toolbarItem.show();
    h.screen->fadeWithHeader(toolbarItem);
    h.canvas->setZoom(1.0, std::nullopt);
    h.settle();
    h.advance(0.3);
    EXPECT_FALSE(toolbarItem.isVisible());
    // The item stands outside the editor screen, so it would stay invisible on other screens if
    // leaving did not bring it back. The zoom itself is kept, which is why showing the editor
    // hides the item again.
    h.screen->hide();
    EXPECT_TRUE(toolbarItem.isVisible()) << "the editor left while zoomed";
    h.screen->show();
    EXPECT_FALSE(toolbarItem.isVisible()) << "back in the zoomed editor";
}

TEST(EditorLayout, ZoomingInAndOutWithinOneFadeLeavesTheHeaderVisible)
{
    ScreenHarness h(1);
    h.open(0);
    h.canvas->setZoom(1.0, std::nullopt);
    h.settle();
    h.advance(0.1);
    h.canvas->setZoom(std::nullopt, std::nullopt);
    h.settle();
    // Goes past the moment when the first fade would have ended, so a leftover step that hides the
    // header would show up here.
    h.advance(0.4);
    EXPECT_TRUE(h.screen->leadingTools().isVisible());
    EXPECT_TRUE(h.screen->shotLineBand().isVisible());
}

TEST(EditorLayout, ThePhotoBarDropsItsStripOnlyIfStillHiddenWhenItsCheckRuns)
{
    struct Case {
        const char* name;
        std::vector<bool> flags; ///< the photo-bar flag set 0.1 s apart, starting shown
        bool mountedAfter;       ///< 0.36 s after the first hide
    };
    const Case cases[] = {
        {"hide", {false}, false},
        {"hide then show", {false, true}, true},
        {"hide, show, hide", {false, true, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenHarness h(2);
        auto& bar = h.screen->photoBar();
        ASSERT_TRUE(bar.isMounted());
        for (std::size_t i = 0; i < c.flags.size(); ++i) {
            if (i > 0)
                h.advance(0.1);
            h.store->setShowsFilmstrip(c.flags[i]);
            h.settle();
        }
        // Time since the first hide: 0 s, 0.1 s or 0.2 s for one, two or three flags. Taking it
        // off 0.34 puts the first check at 0.34 s in every case, and the next at 0.37 s, on either
        // side of the 0.36 s limit.
        const double elapsed = 0.1 * double(c.flags.size() - 1);
        h.advance(0.34 - elapsed);
        EXPECT_TRUE(bar.isMounted()) << "not before 0.36 s";
        h.advance(0.03);
        // In the third case the second hide is only 0.17 s old here. The strip still goes, because
        // the check started by the first hide asks only whether the bar is hidden at that moment.
        EXPECT_EQ(bar.isMounted(), c.mountedAfter);
    }
}

TEST(EditorLayout, ABarThatFirstShowsHiddenHasNoStrip)
{
    // Starting hidden, the bar never had a strip, so there is no delayed removal to wait for.
    ScreenHarness h(1, 1280, 800, false);
    EXPECT_FALSE(h.screen->photoBar().isMounted());
    h.store->setShowsFilmstrip(true);
    h.settle();
    EXPECT_TRUE(h.screen->photoBar().isMounted()) << "showing makes the strip at once";
}

TEST(EditorLayout, TheInspectorSlotTakesItsContentUnderTheToolsRow)
{
    ScreenHarness h(1);
    auto* content = new QWidget;
    h.screen->setInspector(content);
    h.settle();
    // The parent is the slot, which has the fixed inspector width; the content must also start
    // below the tools row.
    EXPECT_EQ(content->parentWidget()->width(), qRound(EditorScreen::kInspectorWidth));
    EXPECT_GE(content->geometry().top(), h.screen->tools().geometry().bottom());
    h.screen->setInspector(new QWidget);
    h.settle();
    // Only the addresses are compared, so this holds whether or not the replaced widget still
    // exists.
    EXPECT_NE(h.screen->inspector(), content);
}

} // namespace
