// Crop, clamp, shifts and affine transforms against obvious references.

#include "EngineTestSupport.h"

#include "pipeline/engine/ColorKernel.h"
#include "pipeline/engine/detail/SpanVariants.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using namespace pipeline;
using engine_test::coordinatePixel;
using engine_test::expectImage;
using engine_test::imageOf;

namespace {

using engine_test::tiny;

// Half-open on both axes: right() and top() are already outside, so {1, 0, 3, 2} holds columns 1
// to 3 and rows 0 to 1, and an empty rectangle holds nothing.
bool inside(int x, int y, const IntRect& r)
{
    return x >= r.x && x < r.right() && y >= r.y && y < r.top();
}

} // namespace

TEST(GeometryNodes, CropKeepsTouchedPixelsAndClearsTheRest)
{
    // The crop covers x from 1.5 to 3.5. Column 1 is only half covered but is kept whole, neither
    // dropped nor faded, which is why the comparison allows no tolerance.
    const Image crop = tiny().cropped({1.5, 0, 2, 2});
    expectImage(crop, {-1, -1, 6, 5}, [](int x, int y) { return inside(x, y, {1, 0, 3, 2}) ? coordinatePixel(x, y) : Rgba{}; }, 0);
}

TEST(GeometryNodes, CropOfCropIsTheSmallerCrop)
{
    // The first crop ends at 3 and the second begins at 1, so 2 × 2 pixels remain although the
    // second asks for 5 × 5.
    const Image twice = tiny().cropped({0, 0, 3, 3}).cropped({1, 1, 5, 5});
    EXPECT_EQ(twice.extent(), (Rect{1, 1, 2, 2}));
    expectImage(twice, {0, 0, 4, 3}, [](int x, int y) { return inside(x, y, {1, 1, 2, 2}) ? coordinatePixel(x, y) : Rgba{}; }, 0);
}

TEST(GeometryNodes, CropCoveringTheExtentIsTheSameImage)
{
    const Image image = tiny();
    // Comparing nodes rather than pixels shows that a crop which removes nothing adds no step to
    // the graph.
    EXPECT_EQ(image.cropped({-5, -5, 20, 20}).node(), image.node());
}

TEST(GeometryNodes, ClampRepeatsTheNearestEdgePixel)
{
    // The image is 4 × 3, so its last column is 3 and its last row 2: the request at (-3, -2)
    // reads pixel (0, 0), and the one at (6, 5) reads (3, 2).
    expectImage(tiny().clampedToExtent(), {-3, -2, 10, 8},
                [](int x, int y) { return coordinatePixel(std::clamp(x, 0, 3), std::clamp(y, 0, 2)); }, 0);
}

TEST(GeometryNodes, WholePixelShiftCopiesExactly)
{
    // The two shifts add up to (2, -1), so output (x, y) holds input (x - 2, y + 1). Whole pixels
    // are copied without any blending, hence the zero tolerance.
    const Image moved = tiny().translated(3, -2).translated(-1, 1);
    expectImage(moved, {0, -2, 8, 6},
                [](int x, int y) { return inside(x - 2, y + 1, {0, 0, 4, 3}) ? coordinatePixel(x - 2, y + 1) : Rgba{}; }, 0);
}

TEST(GeometryNodes, IdentityTransformReturnsTheSameImage)
{
    const Image image = tiny();
    EXPECT_EQ(image.transformed({}).node(), image.node());
    EXPECT_TRUE(image.transformed(AffineTransform::scale(0, 1)).isNull());
}

TEST(GeometryNodes, HalfPixelShiftAveragesNeighbours)
{
    // Clamped first, so that the edges do not fade.
    const Image moved = tiny().clampedToExtent().translated(0.5, 0).cropped({1, 0, 3, 3});
    // The centre of output column x maps back to x, the border between input columns x - 1 and x,
    // so each weighs one half. The crop is needed because a clamped image has no end.
    expectImage(moved, {1, 0, 3, 3}, [](int x, int y) { return (coordinatePixel(x - 1, y) + coordinatePixel(x, y)) * 0.5f; }, 1e-5f);
}

TEST(GeometryNodes, QuarterTurnAboutTheCentreMovesPixelsExactly)
{
    // A 4 × 4 image turned by 90° counter-clockwise about (2, 2): pixel (x, y) lands on (3 − y, x).
    const Image square = imageOf(4, 4, coordinatePixel);
    // The leftmost transform runs first: move the centre to the origin, turn, move back. In
    // another order the turn would be about a different point.
    const AffineTransform turn = AffineTransform::translation(-2, -2)
                                     .then(AffineTransform::rotation(std::numbers::pi / 2))
                                     .then(AffineTransform::translation(2, 2));
    // The expectation is the inverse of the move above: the pixel at (0, 0) lands on (3, 0), and
    // there coordinatePixel(y, 3 - x) gives (0, 0) again. The small tolerance is for the sine and
    // cosine of a rounded π/2.
    expectImage(square.transformed(turn), {0, 0, 4, 4}, [](int x, int y) { return coordinatePixel(y, 3 - x); }, 1e-4f);
}

TEST(GeometryNodes, ChainedTransformsResampleOnce)
{
    const Image image = tiny().clampedToExtent();
    // Resampling at each step would weigh three neighbouring columns 0.0625, 0.375 and 0.5625,
    // where the single shift by a half weighs two of them equally. Agreement therefore needs both
    // shifts joined before any pixel is read.
    const Image twoSteps = image.translated(0.25, 0).translated(0.25, 0);
    const Image oneStep = image.translated(0.5, 0);
    const auto once = engine_test::render(oneStep, {0, 0, 4, 3});
    const auto twice = engine_test::render(twoSteps, {0, 0, 4, 3});
    for (std::size_t i = 0; i < once.size(); ++i) {
        EXPECT_TRUE(engine_test::near(twice[i], once[i], 1e-5f));
    }
}

namespace {

// Bilinear sampling straight from its definition: the input at (u, v) between pixel centres,
// transparent outside the input.
Rgba bilinearReference(const Image& input, const IntRect& inputPixels, double u, double v)
{
    // Renders the whole input again for each sampled point, which is affordable only because the
    // callers' images are tiny.
    const std::vector<Rgba> pixels = engine_test::render(input, inputPixels);
    const auto at = [&](int x, int y) {
        return inside(x, y, inputPixels) ? pixels[static_cast<std::size_t>((y - inputPixels.y) * inputPixels.width + x - inputPixels.x)] : Rgba{};
    };
    // Centres lie at half coordinates, so taking off 0.5 makes whole numbers fall on them: u = 2.0
    // gives fx = 1.5, thus x0 = 1 and tx = 0.5, an even mix of columns 1 and 2.
    const double fx = u - 0.5, fy = v - 0.5;
    // Floor, not a bare cast, which rounds towards zero: u = 0.2 gives fx = -0.3, and only x0 = -1
    // with tx = 0.7 mixes 30% transparency with 70% of column 0. A cast would give column 0 and a
    // negative weight.
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const float tx = float(fx - x0), ty = float(fy - y0);
    return (at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx) * (1 - ty) + (at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx) * ty;
}

} // namespace

TEST(GeometryNodes, EnlargementsAlongTheAxesSampleBilinearly)
{
    // Enlargements run span by span, in runs shorter than a row; wide outputs cross several runs
    // and tiles, and a mirror image walks its input backwards.
    const Image small = imageOf(9, 7, coordinatePixel);
    struct Case {
        const char* name;
        AffineTransform transform;
        // The mirrored image spans x from -643.5 to 0 and its window runs from -660 to 10, so the
        // clear pixels on both sides are checked as well.
        IntRect output;
    };
    const Case cases[] = {
        {"ten times", AffineTransform::scale(10.3, 9.7).then(AffineTransform::translation(3.3, -2.1)), {-8, -8, 110, 80}},
        {"mirrored", AffineTransform::scale(-71.5, 1.25), {-660, -3, 670, 12}},
        {"one to one", AffineTransform::scale(1, 1).then(AffineTransform::translation(0.3, 0.6)), {-1, -1, 12, 9}},
        {"wider than a tile", AffineTransform::scale(80, 2), {0, 0, 720, 14}},
    };
    // Narrow runs blend through permutes where the CPU has AVX-512: every variant it runs.
    for (const auto variant : {detail::SpanVariant::avx512, detail::SpanVariant::avx2, detail::SpanVariant::baseline}) {
        // Code for a variant the processor lacks cannot run there, so that variant is skipped and
        // the remaining ones are still tested.
        if (!detail::cpuSupports(variant)) {
            continue;
        }
        detail::capSpanVariants(variant);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Dereferenced without a check, so each case must have an inverse; a scale of zero in
            // the table would break this line.
            const AffineTransform inverse = *c.transform.inverted();
            const Image moved = small.transformed(c.transform);
            const IntRect extent = moved.extent().integral();
            expectImage(moved, c.output, [&](int x, int y) {
                // The bilinear weights alone reach half an input pixel past the edge, 40 output
                // pixels at a scale of 80, but the node cuts off at its extent. The reference has
                // to cut there too.
                if (!inside(x, y, extent)) {
                    return Rgba{};
                }
                return bilinearReference(small, {0, 0, 9, 7}, inverse.mapX(x + 0.5, y + 0.5),
                                         inverse.mapY(x + 0.5, y + 0.5));
            }, 1e-4f);
        }
    }
    // The cap outlasts the loop, which ends on the baseline variant. Without this line the tests
    // that run afterwards in the same process would stay on the slower code.
    detail::capSpanVariants(detail::SpanVariant::avx512);
}

namespace {

// Placed between the two enlargements so that they cannot be joined into one transform and the
// inner one really runs while the outer one samples.
struct Halve {
    Rgba operator()(const Rgba& s) const { return s * 0.5f; }
};

} // namespace

TEST(GeometryNodes, AnEnlargementReadingAnotherEnlargementGivesTheSamePixelsAsOneReadingStoredPixels)
{
    // The inner enlargement runs on the same thread in the middle of the outer one's runs, along
    // a row long enough that both use the same per-thread scratch slots.
    const Image inner = imageOf(9, 7, coordinatePixel).transformed(AffineTransform::scale(60, 2));
    const IntRect innerPixels = inner.extent().integral();
    const auto stored = std::make_shared<std::vector<Rgba>>(engine_test::render(inner, innerPixels));
    // Pixels from memory start at the origin, so they are moved to where the inner image began.
    // The two sources then differ only in being computed on demand or read from memory.
    const Image storedInner = Image::fromPixels(stored, innerPixels.width, innerPixels.height).translated(innerPixels.x, innerPixels.y);
    const AffineTransform outer = AffineTransform::scale(4.3, 2.2).then(AffineTransform::translation(-7.5, 3.25));
    const auto outerOf = [&](const Image& image) {
        return applyColorKernel(Halve{}, image.extent(), std::array<Image, 1>{image}).transformed(outer);
    };
    // The inner image is 540 pixels wide, which the outer scale of 4.3 turns into 2322, from -7.5
    // to 2314.5. The window holds it all with a margin.
    const IntRect output{-20, -10, 2400, 50};
    // Compared without tolerance: the arithmetic is the same on both sides, so any difference
    // means that the inner run overwrote scratch data the outer one still needed.
    EXPECT_EQ(engine_test::render(outerOf(inner), output), engine_test::render(outerOf(storedInner), output));
}

TEST(GeometryNodes, AnEnlargementFollowedByATurnResamplesOnce)
{
    const Image image = tiny().clampedToExtent();
    const AffineTransform enlarge = AffineTransform::scale(3, 3);
    const AffineTransform turn = AffineTransform::rotation(0.4);
    const auto twoSteps = engine_test::render(image.transformed(enlarge).transformed(turn), {-6, 0, 12, 12});
    const auto oneStep = engine_test::render(image.transformed(enlarge.then(turn)), {-6, 0, 12, 12});
    for (std::size_t i = 0; i < oneStep.size(); ++i) {
        // Exact equality holds only if the chain ends up as the very transform enlarge.then(turn).
        // Turning the already enlarged pixels would blend them a second time and give other
        // values.
        EXPECT_EQ(twoSteps[i], oneStep[i]);
    }
}

TEST(RectIntegral, RoundsOutwardsAndGivesNothingForNaN)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Rect rect;
        IntRect pixels;
    };
    const Case cases[] = {
        {{0.5, 0.25, 2.0, 1.5}, {0, 0, 3, 2}},
        {{1.0004, 2.0, 3.0, 1.0}, {1, 2, 3, 1}}, // float noise adds no column
        {{nan, 0, 4, 4}, {}},
        {{0, nan, 4, 4}, {}},
        {{0, 0, nan, 4}, {}},
        {{0, 0, 4, -1}, {}},
    };
    // The first rectangle covers x 0.5 to 2.5 and y 0.25 to 1.75, so it grows to 3 × 2. The second
    // ends at 4.0004, where a plain rounding up would add a fourth column. A NaN in any of the
    // tested fields, or a negative height, gives the empty rectangle rather than a meaningless
    // integer.
    for (const Case& c : cases)
        EXPECT_EQ(c.rect.integral(), c.pixels) << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height;
}
