/*
 * Checks local masks from the coverage of single shapes up to their effect on a rendered photo.
 * Shapes go through componentImage, whole masks through maskImage, and finished edits through
 * applyLocalMasks or Pipeline::apply, after which chosen pixels or the full render are read back.
 * The expected coverages follow by hand from the 200 × 100 extent and the shape positions, so
 * changing either means working them out again. Where a mask must do nothing, graph nodes are
 * compared instead of pixels, which also proves that no stage was added.
 */
#include "GraphTestSupport.h"

#include "pipeline/graph/Pipeline.h"
#include "pipeline/io/ImageDecoder.h"
#include "pipeline/kernels/Local.h"
#include "pipeline/masks/LocalMasks.h"

using namespace pipeline;
using core::LocalMask;
using core::MaskComponent;
using graph_test::pixelAt;

namespace {

// A 200 × 100 landscape extent: mask units run 0…1 across and 0…0.5 upwards.
const Rect kExtent{0, 0, 200, 100};

// Coverage is 1 on the start side and 0 beyond the end, so swapping the two points mirrors the
// fade.
MaskComponent linear(core::MaskPoint start, core::MaskPoint end, MaskComponent::Mode mode = MaskComponent::Mode::add)
{
    MaskComponent shape;
    shape.kind = MaskComponent::Kind::linear;
    shape.start = start;
    shape.end = end;
    shape.mode = mode;
    return shape;
}

// The end field holds the two radii here, as lengths rather than a position. Both scale with the
// extent's width: on kExtent a radius of 0.05 is 0.05 × 200 = 10 pixels, vertically too.
MaskComponent radial(core::MaskPoint centre, core::MaskPoint radii, double feather = 0,
                     MaskComponent::Mode mode = MaskComponent::Mode::add)
{
    MaskComponent shape;
    shape.kind = MaskComponent::Kind::radial;
    shape.start = centre;
    shape.end = radii;
    shape.feather = feather;
    shape.mode = mode;
    return shape;
}

float coverageAt(const Image& coverage, int x, int y)
{
    return pixelAt(coverage, x, y).r;
}

} // namespace

TEST(LocalMasks, LinearShapeIsFullOnTheStartSideAndFadesToNothingAtTheEnd)
{
    // From x = 0.25 (50 px) to x = 0.75 (150 px), left to right.
    const Image coverage = componentImage(linear({0.25, 0.2}, {0.75, 0.2}), kExtent);
    EXPECT_FLOAT_EQ(coverageAt(coverage, 10, 50), 1.0f);
    // Pixel 99 lies just left of the fade's middle at x = 100, so its value is close to one half
    // but not exactly that.
    EXPECT_NEAR(coverageAt(coverage, 99, 50), 0.5f, 0.02f);
    EXPECT_FLOAT_EQ(coverageAt(coverage, 190, 50), 0.0f);

    MaskComponent inverted = linear({0.25, 0.2}, {0.75, 0.2});
    inverted.invert = true;
    EXPECT_FLOAT_EQ(coverageAt(componentImage(inverted, kExtent), 10, 50), 0.0f);
}

TEST(LocalMasks, RadialShapeCoversItsEllipseAndRotatesWithItsAngle)
{
    // Centre (100, 50), radii 40 × 10 pixels, hard edge.
    const MaskComponent wide = radial({0.5, 0.25}, {0.2, 0.05});
    const Image coverage = componentImage(wide, kExtent);
    EXPECT_FLOAT_EQ(coverageAt(coverage, 130, 50), 1.0f) << "inside along the long radius";
    EXPECT_FLOAT_EQ(coverageAt(coverage, 100, 70), 0.0f) << "outside across the short radius";

    MaskComponent turned = wide;
    // A quarter turn swaps the reach of the radii: 30 pixels right of the centre now exceeds the
    // short radius of 10, while 30 pixels above it falls within the long radius of 40.
    turned.angle = 90;
    const Image rotated = componentImage(turned, kExtent);
    EXPECT_FLOAT_EQ(coverageAt(rotated, 130, 50), 0.0f);
    EXPECT_FLOAT_EQ(coverageAt(rotated, 100, 80), 1.0f);
}

TEST(LocalMasks, ShapesCombineByMaximumSubtractAndIntersect)
{
    const MaskComponent left = linear({0.4, 0}, {0.6, 0});   // full left of 80 px
    const MaskComponent right = linear({0.6, 0}, {0.4, 0});  // full right of 120 px
    struct Case {
        const char* name;
        std::vector<MaskComponent> shapes;
        float at10, at100, at190;
    };
    auto withMode = [](MaskComponent shape, MaskComponent::Mode mode) {
        shape.mode = mode;
        return shape;
    };
    // The three probes lie left of both fades, in their middle and right of them. At x = 100 both
    // shapes are near 0.5, which tells the modes apart: a sum would give 1 where the maximum gives
    // 0.5, and a minimum would give 0.5 where the product gives 0.25. The subtracted circle is
    // centred on x = 10 with a radius of 10 pixels, so it clears that probe alone.
    const Case cases[] = {
        {"add is a maximum, not a sum", {left, right}, 1, 0.5f, 1},
        {"subtract removes", {left, withMode(radial({0.05, 0.25}, {0.05, 0.05}), MaskComponent::Mode::subtract)}, 0, 0.5f, 0},
        {"intersect multiplies", {left, withMode(right, MaskComponent::Mode::intersect)}, 0, 0.25f, 0},
        {"a first subtracting shape leaves nothing", {withMode(left, MaskComponent::Mode::subtract)}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalMask mask;
        mask.components = c.shapes;
        const Image coverage = maskImage(mask, kExtent);
        EXPECT_NEAR(coverageAt(coverage, 10, 50), c.at10, 0.02f);
        EXPECT_NEAR(coverageAt(coverage, 100, 50), c.at100, 0.02f);
        EXPECT_NEAR(coverageAt(coverage, 190, 50), c.at190, 0.02f);
    }
}

TEST(LocalMasks, InvertAndAmountFinishTheCoverage)
{
    LocalMask mask;
    // Subtracting from the empty starting coverage leaves 0 everywhere; inverting makes that 1,
    // and the amount of 40 then scales it to 0.4. Applying the amount before the inversion would
    // give 1 instead.
    mask.components = {linear({0.4, 0}, {0.6, 0}, MaskComponent::Mode::subtract)};
    mask.invert = true;
    mask.amount = 40;
    const Image coverage = maskImage(mask, kExtent);
    EXPECT_NEAR(coverageAt(coverage, 10, 50), 0.4f, 1e-6f) << "an inverted empty mask covers all at its amount";
    EXPECT_NEAR(coverageAt(coverage, 190, 50), 0.4f, 1e-6f);

    // A mask without shapes covers nothing, unlike the inverted one above.
    LocalMask empty;
    EXPECT_FLOAT_EQ(coverageAt(maskImage(empty, kExtent), 100, 50), 0.0f);
}

TEST(LocalMasks, OnlyEffectiveMasksChangePixels)
{
    const Image image = graph_test::gradientImage(200, 100);
    LocalMask mask;
    mask.components = {linear({0.4, 0}, {0.6, 0})};
    mask.exposure = 1;
    // Each variant removes one condition for a mask to count: a nonzero slider, the enabled flag,
    // or at least one shape.
    LocalMask noSlider = mask;
    noSlider.exposure = 0;
    LocalMask disabled = mask;
    disabled.enabled = false;
    LocalMask noShape = mask;
    noShape.components.clear();

    // An equal node means the input image itself came back, not merely an image with the same
    // pixels.
    EXPECT_EQ(applyLocalMasks(image, {noSlider, disabled, noShape}, Image{}, image).node(), image.node());

    const Image brightened = applyLocalMasks(image, {mask}, Image{}, image);
    const Rgba before = pixelAt(image, 10, 50);
    const Rgba after = pixelAt(brightened, 10, 50);
    // One stop doubles linear values, and x = 10 lies well left of the fade, which starts at 80
    // pixels.
    EXPECT_NEAR(after.g, before.g * 2, 1e-5f) << "one stop where the coverage is full";
    EXPECT_EQ(pixelAt(brightened, 190, 50), pixelAt(image, 190, 50)) << "untouched where the coverage is 0";
}

TEST(LocalMasks, ThreeMaskKindsRenderAPhotoEndToEnd)
{
    // The path is relative, so the test depends on the directory it is run from.
    const auto decoded = io::decodeImageFile("../shared/testdata/jpeg/pentax_ist_d.jpg", io::DecodeOptions{400, false});
    ASSERT_TRUE(decoded.has_value());
    const Image photo = Image::fromTexture(decoded->texture);

    core::Adjustments recipe;
    recipe.exposure = 0.3;
    LocalMask sky;
    sky.components = {linear({0.5, 0.66}, {0.5, 0.4})};
    sky.exposure = -0.7;
    sky.saturation = 30;
    LocalMask face;
    face.components = {radial({0.5, 0.33}, {0.15, 0.2}, 50)};
    face.shadows = 40;
    face.clarity = 20;
    LocalMask brush;
    MaskComponent stroke;
    stroke.kind = MaskComponent::Kind::brush;
    stroke.strokes = {core::BrushStroke{{0.1, 0.1, 0.3, 0.2, 0.5, 0.1}, 0.03, 50, 80, false}};
    brush.components = {stroke};
    brush.temperature = 30;
    recipe.masks = {sky, face, brush};

    const Image edited = Pipeline::convertOutput(Pipeline::apply(photo, recipe.sanitized(), std::nullopt, false, 0.1),
                                                 OutputSpace::sRGB);
    // Equal extents also guarantee that the loop below can index both renders with the same i.
    ASSERT_EQ(edited.extent(), photo.extent());
    const auto before = graph_test::render(photo);
    const auto after = graph_test::render(edited);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        ASSERT_TRUE(std::isfinite(after[i].r) && std::isfinite(after[i].g) && std::isfinite(after[i].b));
        changed += !(after[i] == before[i]);
    }
    EXPECT_GT(changed, after.size() / 2);
}

// Some 130 stops of stacked masks: past the half-float range the canvas's textures would hold
// infinity, which its colour matrices turn into NaN (black) while export stays in floats (white).
// Every mask's result is limited to the working range instead, so both draw the same white.
TEST(LocalMasks, AStackOfMasksBeyondTheHalfFloatRangeStaysFiniteAndWhite)
{
    const Image image = graph_test::gradientImage(200, 100);
    LocalMask mask;
    mask.components = {linear({0.4, 0}, {0.6, 0})};
    mask.exposure = 4;
    mask.highlights = 100;
    // 33 masks of 4 stops make 132 stops where coverage is full, which is beyond even the 32-bit
    // float range of about 2^128.
    const std::vector<LocalMask> stack(33, mask);
    const Image stacked = applyLocalMasks(image, stack, Image{}, image);
    // One probe has full coverage and the other partial coverage, where each mask adds fewer
    // stops.
    for (const int x : {10, 100}) {
        SCOPED_TRACE(x);
        const Rgba pixel = pixelAt(stacked, x, 50);
        for (const float channel : {pixel.r, pixel.g, pixel.b}) {
            EXPECT_TRUE(std::isfinite(channel));
            EXPECT_LE(channel, kernels::detail::kMaxWorkingValue);
        }
    }
    EXPECT_EQ(pixelAt(stacked, 10, 50).g, kernels::detail::kMaxWorkingValue) << "full coverage: white";

    // The kernel's per-pixel reference limits the same way as its span code.
    const kernels::qvLocal local(kernels::Vec4{4, 0, 0, 0}, kernels::Vec4{0, 0, 0, 0});
    // Four stops multiply by 16: red would be 960000 and green 480000, both above the limit, while
    // blue becomes 100 × 16 = 1600. Blue staying exact shows that channels are limited separately
    // and not scaled down together.
    const Rgba bright{60000, 30000, 100, 1};
    const Rgba full{1, 1, 1, 1};
    const Rgba referenced = local(bright, full, full, bright);
    EXPECT_EQ(referenced.r, kernels::detail::kMaxWorkingValue);
    EXPECT_EQ(referenced.g, kernels::detail::kMaxWorkingValue);
    EXPECT_EQ(referenced.b, 1600);
}
