/*
 * Covers the small value types of the editor on their own: the adjustments with their change
 * handler, the zoom state behind the slider, and the scale at which a session is opened. The two
 * numeric parts are checked through tables of ordinary and degenerate input, where the rule is
 * that zero, negative, infinite or NaN values give a fixed fallback. The zoom model does not
 * decide alone: slider input goes to the canvas, and the model then publishes what the canvas
 * holds.
 */
#include "EditorFakes.h"

#include "editor/AdjustmentsModel.h"
#include "editor/SessionScale.h"
#include "editor/ViewportModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using editor::ViewportModel;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

TEST(AdjustmentsModel, OnlyARealOrdinaryChangeCallsTheHandler)
{
    editor::AdjustmentsModel model;
    int published = 0;
    int handled = 0;
    QObject::connect(&model, &editor::AdjustmentsModel::valueChanged, [&] { ++published; });
    model.setValue(editor_testing::EditorHarness::exposed(1)); // no handler yet: publishes only
    model.setOnChange([&](const core::Adjustments&) { ++handled; });
    model.setValue(model.value());
    EXPECT_EQ(handled, 0) << "equal value";
    model.setValueSilently(core::Adjustments{});
    EXPECT_EQ(handled, 0) << "silent";
    // The silence lasts for that one assignment only; were it to stay on, the next real change
    // would not reach the handler.
    EXPECT_FALSE(model.isSilent());
    model.setValue(editor_testing::EditorHarness::exposed(2));
    EXPECT_EQ(handled, 1);
    // Four assignments were made: before the handler was set, with an equal value, silently, and
    // with a real change. Only the last one calls the handler.
    EXPECT_EQ(published, 4) << "views see every assignment";
}

TEST(ViewportModel, TheZoomFractionIsNeverNaN)
{
    struct Case {
        const char* name;
        // No value means the photo is fitted to the canvas, which is a fraction of 0.
        std::optional<double> zoom;
        double fitScale;
        double fraction;
    };
    // The fraction is logarithmic between the fit scale and the largest zoom of 4. Zoom 1 with fit
    // 0.25 gives log(4) / log(16) = 0.5. With a fit scale of 4 the range is empty and the division
    // would be 0 / 0, so that case gives 0, as do inputs that have no usable logarithm.
    const Case cases[] = {
        {"fit", std::nullopt, 0.25, 0},
        {"geometric middle", 1.0, 0.25, 0.5},
        {"largest zoom", 4.0, 0.25, 1},
        {"fit scale at the largest zoom", 4.0, 4.0, 0},
        {"fit scale 0", 1.0, 0.0, 0},
        {"negative fit scale", 1.0, -0.5, 0},
        {"NaN fit scale", 1.0, kNaN, 0},
        {"zoom 0", 0.0, 0.25, 0},
        {"negative zoom", -1.0, 0.25, 0},
        {"NaN zoom", kNaN, 0.25, 0},
        {"infinite zoom", kInf, 0.25, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewportModel model;
        model.update(c.zoom, c.fitScale);
        const double fraction = model.zoomFraction();
        EXPECT_FALSE(std::isnan(fraction));
        EXPECT_NEAR(fraction, c.fraction, 1e-12);
    }
}

TEST(ViewportModel, SliderInputAsksTheCanvasAndPublishesWhatItHolds)
{
    editor_testing::FakeCanvas canvas;
    ViewportModel model;
    model.setRenderer(&canvas);
    model.update(std::nullopt, 0.25);
    int zoomPublished = 0;
    QObject::connect(&model, &ViewportModel::zoomChanged, [&] { ++zoomPublished; });

    // The limit is inclusive: 0.005 still counts as fit, while 0.006 gives a zoom just above the
    // fit scale.
    model.setZoomFraction(0.005);
    EXPECT_FALSE(model.zoom()) << "0.005 is fit";
    EXPECT_EQ(zoomPublished, 0) << "fit again publishes nothing";
    model.setZoomFraction(0.006);
    ASSERT_TRUE(model.zoom());
    EXPECT_GT(*model.zoom(), 0.25);
    model.setZoomFraction(kNaN);
    EXPECT_FALSE(model.zoom()) << "NaN input asks for fit";

    // The canvas refuses to zoom in its crop layout, and the model reports what the canvas holds
    // and not what the slider asked for.
    canvas.cropLayout = true;
    model.setZoomFraction(0.5);
    EXPECT_FALSE(model.zoom()) << "the crop layout keeps fit";

    model.update(std::nullopt, 0.0);
    model.setZoomFraction(0.5);
    EXPECT_FALSE(model.zoom()) << "no zoom from a fit scale of 0";
}

TEST(SessionScale, UnknownOrZeroSizesGiveTheDefault)
{
    struct Case {
        const char* name;
        std::optional<editor::PixelDimensions> photo;
        // In order: the drawable, a stored size, an estimate, and the reserve taken off whichever
        // size is used. A drawable of 0x0 or 1x1 is passed over for the next source.
        editor::CanvasSizeSources canvas;
        double scale;
    };
    const editor::PixelDimensions photo{4000, 3000};
    // The scale is the smaller of the two side ratios, at most 1. A 2000x1200 canvas for a
    // 4000x3000 photo gives min(0.5, 0.4) = 0.4, and 8000x6000 gives 2, cut to 1. A reserve of
    // 400x300 leaves 1600x900, so min(0.4, 0.3) = 0.3. A reserve of the full 2000 width would
    // leave nothing and is ignored, giving 0.4 again. Where a needed side is zero or unknown the
    // result is 0.5.
    const Case cases[] = {
        {"drawable", photo, {{2000, 1200}, std::nullopt, std::nullopt}, 0.4},
        {"fits at most 1", photo, {{8000, 6000}, std::nullopt, std::nullopt}, 1.0},
        {"stored size", photo, {{0, 0}, editor::PixelDimensions{1000, 3000}, std::nullopt}, 0.25},
        {"estimate", photo, {{1, 1}, std::nullopt, editor::PixelDimensions{2000, 3000}}, 0.5},
        {"no photo size", std::nullopt, {{2000, 1200}, std::nullopt, std::nullopt}, 0.5},
        {"zero-width photo", editor::PixelDimensions{0, 3000}, {{2000, 1200}, std::nullopt, std::nullopt}, 0.5},
        {"zero-height photo", editor::PixelDimensions{4000, 0}, {{2000, 1200}, std::nullopt, std::nullopt}, 0.5},
        {"zero-height canvas", photo, {{2000, 0}, std::nullopt, std::nullopt}, 0.5},
        {"stored size with a zero side", photo, {{0, 0}, editor::PixelDimensions{1000, 0}, std::nullopt}, 0.5},
        {"no canvas at all", photo, {}, 0.5},
        {"reserve comes off the drawable", photo, {{2000, 1200}, std::nullopt, std::nullopt, {400, 300}}, 0.3},
        {"reserve comes off a stored size", photo, {{0, 0}, editor::PixelDimensions{1000, 3000}, std::nullopt, {200, 0}}, 0.2},
        {"a reserve as large as the canvas", photo, {{2000, 1200}, std::nullopt, std::nullopt, {2000, 100}}, 0.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(editor::sessionScale(c.photo, c.canvas), c.scale);
    }
}
