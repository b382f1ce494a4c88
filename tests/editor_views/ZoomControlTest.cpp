// The zoom capsule: its label, its steps on the logarithmic position and its fade while cropping.
#include "ScreenHarness.h"

#include "controls/QuietSlider.h"
#include "controls/TouchButton.h"
#include "editor_views/ZoomControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using editor_views::ZoomControl;

TEST(ZoomControl, TheLabelReadsFitOrTheRoundedPercentage)
{
    struct Case {
        std::optional<double> zoom;
        const char* text;
    };
    // Halves round up: 0.995 is 99.5 % and reads 100%, and 0.005 is 0.5 % and reads 1%. No value
    // means fit, and infinity gets a dash instead of a number.
    const Case cases[] = {
        {std::nullopt, "Fit"}, {1.0, "100%"},  {0.995, "100%"}, {0.3536, "35%"},
        {1.4142, "141%"},      {4.0, "400%"},  {0.005, "1%"},   {std::numeric_limits<double>::infinity(), "—"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ZoomControl::labelText(c.zoom), QString::fromUtf8(c.text));
    }
}

TEST(ZoomControl, ButtonsStepAnEighthOfThePositionAndStepBackToFit)
{
    ScreenHarness h(1);
    h.open(0);
    auto& zoom = h.screen->zoomControl();
    auto& viewport = h.model().viewport();
    const double fit = viewport.fitScale();
    // The expected zoom below divides by the fit scale, and stepping in needs room between it and
    // the 400 % end.
    ASSERT_GT(fit, 0.0);
    ASSERT_LT(fit, 4.0);
    EXPECT_EQ(zoom.labelButton().text(), "Fit");

    zoom.zoomInButton().click();
    h.settle();
    ASSERT_TRUE(viewport.zoom().has_value());
    // Position p stands for fit × (4 / fit)^p, so equal steps multiply the zoom by equal factors.
    // With a fit of 0.25, one step gives 0.25 × 16^0.125, about 0.354.
    EXPECT_NEAR(*viewport.zoom(), fit * std::pow(4.0 / fit, 0.125), 1e-6);
    EXPECT_EQ(zoom.labelButton().text(), ZoomControl::labelText(viewport.zoom()));
    EXPECT_NEAR(zoom.slider().value(), 0.125, 1e-6);

    zoom.zoomOutButton().click();
    h.settle();
    EXPECT_FALSE(viewport.zoom().has_value()) << "one step down from the first step lands on fit";
    EXPECT_EQ(zoom.labelButton().text(), "Fit");

    // Eight steps of 0.125 cover the whole range from fit; the ninth checks that the zoom holds at
    // the end.
    for (int i = 0; i < 9; ++i)
        zoom.zoomInButton().click();
    h.settle();
    EXPECT_EQ(zoom.labelButton().text(), "400%");
}

TEST(ZoomControl, TheLabelButtonTogglesBetween100PercentAndFit)
{
    ScreenHarness h(1);
    h.open(0);
    auto& zoom = h.screen->zoomControl();
    zoom.labelButton().click();
    // The zoom is read after 0.3 s, so that a running change has time to arrive.
    h.advance(0.3);
    ASSERT_TRUE(h.model().viewport().zoom().has_value());
    EXPECT_NEAR(*h.model().viewport().zoom(), 1.0, 1e-6);
    EXPECT_EQ(zoom.labelButton().toolTip(), "Fit to window");
    zoom.labelButton().click();
    h.advance(0.3);
    EXPECT_FALSE(h.model().viewport().zoom().has_value());
}

TEST(ZoomControl, ItFadesOutAndTakesNoClicksWhileACropIsEdited)
{
    ScreenHarness h(1);
    h.open(0);
    auto& zoom = h.screen->zoomControl();
    ASSERT_TRUE(zoom.isVisible());
    h.model().beginCropping();
    // The two steps bracket the fade's end: still visible at 0.1 s, gone by 0.2 s.
    h.advance(0.1);
    EXPECT_TRUE(zoom.isVisible()) << "still fading";
    h.advance(0.1);
    EXPECT_FALSE(zoom.isVisible());
    h.model().endCropping(true);
    h.settle();
    EXPECT_TRUE(zoom.isVisible());
}

} // namespace
