// The mask marks over the canvas: their geometry, and the overlay over a real photo in mask mode.
#include "ScreenHarness.h"

#include "canvas/CanvasView.h"
#include "controls/AppearanceStyle.h"
#include "editor/MaskTool.h"
#include "editor_views/MaskMarks.h"
#include "editor_views/MaskOverlayView.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

namespace marks = editor_views::mask_marks;
using core::LocalMask;
using core::MaskComponent;

// For a radial shape `start` is the centre and `end` holds the two radii, not a second point.
MaskComponent radial(double x, double y, double rx, double ry, double feather = 50)
{
    MaskComponent shape;
    shape.kind = MaskComponent::Kind::radial;
    shape.start = {x, y};
    shape.end = {rx, ry};
    shape.feather = feather;
    return shape;
}

// For a linear shape `start` and `end` are both points, and the gradient runs from one to the
// other.
MaskComponent linear(core::MaskPoint start, core::MaskPoint end)
{
    MaskComponent shape;
    shape.kind = MaskComponent::Kind::linear;
    shape.start = start;
    shape.end = end;
    return shape;
}

/// Mask units onto 500 view points per unit.
const QTransform kToView = QTransform::fromScale(500, 500);

} // namespace

TEST(MaskMarks, TheBrushCircleShowsThePaintedRadiusAndItsFeather)
{
    // The inner radius is the outer one times (1 − feather / 100): 14.005 × 0.4 = 5.602. With no
    // feather the circles coincide, and size 1 still has an outer radius of about 2 points.
    const struct {
        double size, feather, outer, inner;
    } cases[] = {{35, 60, 14.005, 5.602}, {35, 0, 14.005, 14.005}, {1, 60, 2.0098, 0.80392}};
    for (const auto& c : cases) {
        const auto [outer, inner] = marks::brushRadii(c.size, c.feather, 500);
        EXPECT_NEAR(outer, c.outer, 1e-9) << c.size << " " << c.feather;
        EXPECT_NEAR(inner, c.inner, 1e-9) << c.size << " " << c.feather;
    }
}

TEST(MaskMarks, ARadialShapeHasAFeatherRingOnlyStrictlyBetweenTwoAndNinetyEight)
{
    // The values lie on both sides of each limit: 2 and 98 themselves give no ring, 3 and 97 do.
    const struct {
        double feather;
        std::size_t outlines;
    } cases[] = {{0, 1}, {2, 1}, {3, 2}, {50, 2}, {97, 2}, {98, 1}, {100, 1}};
    for (const auto& c : cases) {
        const auto outlines = marks::radialOutlines(radial(0.5, 0.4, 0.2, 0.1, c.feather), kToView, 0.45);
        ASSERT_EQ(outlines.size(), c.outlines) << c.feather;
        EXPECT_TRUE(outlines[0].dash.isEmpty());
        EXPECT_DOUBLE_EQ(outlines[0].strength, 0.45);
        if (c.outlines == 2) {
            EXPECT_EQ(outlines[1].dash, marks::kRingDash);
            // The ring is fainter than the outline by a fixed share of the strength passed in: 0.7
            // × 0.45 = 0.315.
            EXPECT_DOUBLE_EQ(outlines[1].strength, 0.7 * 0.45);
        }
    }
    const auto half = marks::radialOutlines(radial(0.5, 0.4, 0.2, 0.1, 50), kToView, 1);
    // A radius of 0.2 units at 500 points per unit makes a width of 2 × 0.2 × 500 = 200. Bounds of
    // curves are approximate, so half a point is allowed.
    EXPECT_NEAR(half[0].path.boundingRect().width(), 200, 0.5);
    EXPECT_NEAR(half[1].path.boundingRect().width(), 100, 0.5) << "feather 50: half the radii";
    EXPECT_NEAR(half[1].path.boundingRect().center().x(), 250, 0.5);

    // Turned a quarter: the long radius stands upright.
    MaskComponent turned = radial(0.5, 0.4, 0.2, 0.1, 0);
    // The angle is in degrees. After the turn the short radius 0.1 gives the width, 2 × 0.1 × 500
    // = 100, and the long one gives the height.
    turned.angle = 90;
    const QRectF upright = marks::radialOutlines(turned, kToView, 1)[0].path.boundingRect();
    EXPECT_NEAR(upright.width(), 100, 0.5);
    EXPECT_NEAR(upright.height(), 200, 0.5);
}

TEST(MaskMarks, ALinearShapeHasThreeLinesAcrossItsDirection)
{
    // The lines cross the gradient at its start, middle and end: 0.2, 0.4 and 0.6 units at 500
    // points each are y = 100, 200 and 300. The reach of 1000 goes to both sides, so a line is
    // 2000 wide.
    const auto outlines = marks::linearOutlines(linear({0.5, 0.2}, {0.5, 0.6}), kToView, 1000, 1);
    ASSERT_EQ(outlines.size(), 3u);
    EXPECT_TRUE(outlines[0].dash.isEmpty()) << "the start line is solid";
    EXPECT_EQ(outlines[1].dash, marks::kMiddleDash);
    EXPECT_EQ(outlines[2].dash, marks::kEndDash);
    const double ys[] = {100, 200, 300};
    for (int i = 0; i < 3; ++i) {
        const QRectF bounds = outlines[i].path.boundingRect();
        EXPECT_NEAR(bounds.height(), 0, 1e-9) << "a vertical gradient gives horizontal lines";
        EXPECT_NEAR(bounds.center().y(), ys[i], 1e-9);
        EXPECT_NEAR(bounds.width(), 2000, 1e-9);
    }
    // Two equal points have no direction for the lines to cross. An outline is still returned, but
    // it has no width.
    const auto collapsed = marks::linearOutlines(linear({0.5, 0.5}, {0.5, 0.5}), kToView, 1000, 1);
    EXPECT_NEAR(collapsed[0].path.boundingRect().width(), 0, 1e-9) << "coinciding ends draw nothing";
}

TEST(MaskMarks, ADimmedPinIsDrawnAtHalfStrength)
{
    const auto draw = [](bool dimmed) {
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        // On a transparent image the alpha of a pixel is what the pin alone put there, so
        // strengths can be compared directly.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        marks::drawMaskPin(painter, QPointF(20, 20), dimmed);
        return image;
    };
    const QImage full = draw(false);
    const QImage dimmed = draw(true);
    // Just inside the rim: the dark disc under the white ring's edge.
    const int disc = full.pixelColor(20, 12).alpha();
    // This floor gives the next check its force. With an alpha above 90, a pin that was not dimmed
    // would miss the half by more than 45, far beyond the tolerance of 20.
    EXPECT_GT(disc, 90);
    EXPECT_NEAR(dimmed.pixelColor(20, 12).alpha(), disc / 2.0, 20);
    EXPECT_EQ(full.pixelColor(1, 1).alpha(), 0) << "nothing outside the pin and its shadow";
}

TEST(MaskOverlayFrame, TheDisplayedPhotoSitsMidViewportInPoints)
{
    canvas::CanvasLayout layout;
    // With no sizes filled in there is nothing to place, and the result is empty rather than a
    // zero rectangle.
    EXPECT_FALSE(editor_views::MaskOverlayView::imageFrame(layout)) << "no photo size yet";
    layout.drawable = {800, 600};
    // The drawable is in pixels and the frame in points: 800 × 600 at two pixels per point is a
    // view of 400 × 300 with its middle at (200, 150).
    layout.pointScale = 2;
    layout.imageSize = {400, 300};
    const auto fitted = editor_views::MaskOverlayView::imageFrame(layout);
    ASSERT_TRUE(fitted);
    EXPECT_NEAR(fitted->center().x(), 200, 1e-9);
    EXPECT_NEAR(fitted->center().y(), 150, 1e-9);
    EXPECT_NEAR(fitted->width() / fitted->height(), 4.0 / 3.0, 1e-9);
    // Without a zoom the photo takes the layout's fitting scale, which is in pixels and is halved
    // to give points.
    EXPECT_NEAR(fitted->width(), 400 * layout.fitScale() / 2, 1e-9);

    // A zoom of 2 puts two drawable pixels on one image pixel, which is one point here, so the 400
    // image pixels are 400 points wide. Image x 100 at the view's middle, 200, puts the left edge
    // at 100.
    layout.zoom = 2;
    layout.center = canvas::Point{100, 150};
    const auto zoomed = editor_views::MaskOverlayView::imageFrame(layout);
    ASSERT_TRUE(zoomed);
    EXPECT_NEAR(zoomed->left(), 200 - 100, 1e-9) << "image x 100 at the middle, one point per pixel";
    EXPECT_NEAR(zoomed->width(), 400, 1e-9);

    // A drawable one pixel wide is too narrow to place a photo in, even though the photo's size is
    // known.
    layout.drawable = {1, 600};
    EXPECT_FALSE(editor_views::MaskOverlayView::imageFrame(layout));
}

TEST(MaskOverlayScreen, MarksAndTintOverARealPhotoInLightAndDark)
{
    ScreenHarness h(1, 1280, 800);
    h.open(0);
    editor::EditorModel& model = h.model();
    const double aspect = model.status().imageSize()[0] / model.status().imageSize()[1];
    // Both axes use the photo's width as their unit, so a photo of 3:2 ends at about 0.667.
    // Heights are given as shares of `top` to stay inside photos of other proportions.
    const double top = 1 / aspect; // mask units run 0…1 across and 0…top upwards

    LocalMask selected;
    selected.components = {radial(0.3, 0.5 * top, 0.12, 0.08, 50), radial(0.55, 0.45 * top, 0.1, 0.1, 50),
                           MaskComponent::make(MaskComponent::Kind::brush, MaskComponent::Mode::add, aspect)};
    LocalMask sky;
    sky.name = "Sky";
    sky.components = {linear({0.5, 0.85 * top}, {0.5, 0.65 * top})};
    LocalMask off;
    off.name = "Off";
    // A disabled mask is part of the edit as well, so the overlay meets one that is switched off
    // beside one that is on.
    off.enabled = false;
    off.components = {radial(0.8, 0.3 * top, 0.08, 0.08, 0)};
    core::Adjustments edit = model.adjust().value();
    edit.masks = {selected, sky, off};
    // The masks are set before masking begins and before one is selected, so the ids passed to
    // `selectMask` already belong to the edit.
    model.adjust().setValue(edit);
    model.beginMasking();
    // The second shape is the selected one. The pixels read below lie at its centre and just
    // beside it.
    model.selectMask(selected.id, selected.components[1].id);
    h.advance(0.5);
    // The overlay choice is checked at the canvas's inputs first, which tells a choice that never
    // arrived from one that was drawn wrongly.
    EXPECT_EQ(h.canvas->inputsSnapshot().maskOverlay, editor::MaskOverlay::mask(selected.id))
        << "the editor's choice reaches the canvas";

    canvas::CanvasView& view = h.screen->canvasView();
    const auto toView = editor::mask_geometry::imageToView(model);
    ASSERT_TRUE(toView);
    const auto widgetPoint = [&](double x, double y) {
        const QPointF p = toView->map(QPointF(x, y));
        // The transform has y running upwards while image rows run downwards, so y is taken from
        // the view's height before rounding.
        return QPoint(int(std::lround(p.x())), int(std::lround(view.height() - p.y())));
    };
    for (const auto& [appearance, name] : {std::pair{controls::Appearance::light, "mask-overlay-light"},
                                           std::pair{controls::Appearance::dark, "mask-overlay-dark"}}) {
        controls::testing::showInAppearance(*h.screen, appearance);
        h.advance(0.1);
        const QImage shot = saveScreenshot(view, QString::fromLatin1(name));
        ASSERT_TRUE(hasContent(shot)) << name;
        // The point is 0.025 to the right of the centre. The shape has a radius of 0.1 and, at
        // feather 50, an inner ring at 0.05, so this is inside the ring but clear of the handle in
        // the middle.
        const QColor inside = shot.pixelColor(widgetPoint(0.55 + 0.025, 0.45 * top));
        // The tint is recognised by red standing well above blue, which leaves room for the photo
        // showing through it.
        EXPECT_GT(inside.red(), inside.blue() + 40) << name << ": the selected mask is tinted";
        const QColor move = shot.pixelColor(widgetPoint(0.55, 0.45 * top));
        // The handle's colour depends on the appearance, so it is resolved anew for each pass. The
        // tolerance of 12 allows for blending at the sampled pixel.
        const QColor neutral = controls::neutralTint().resolve(appearance);
        EXPECT_NEAR(move.red(), neutral.red(), 12) << name << ": the selected shape's move handle";
        EXPECT_NEAR(move.blue(), neutral.blue(), 12) << name;
    }
}
