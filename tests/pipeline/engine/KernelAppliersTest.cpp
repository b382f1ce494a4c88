// The generic kernel appliers, fusion and the built-in colour filters.

#include "EngineTestSupport.h"

#include "pipeline/engine/ColorFilters.h"
#include "pipeline/engine/ColorKernel.h"
#include "pipeline/engine/Compositing.h"
#include "pipeline/engine/GeneralKernel.h"

#include <cmath>

using namespace pipeline;
using engine_test::expectImage;
using engine_test::imageOf;
using engine_test::patternPixel;

namespace {

using engine_test::AddOne;

struct Double {
    Rgba operator()(const Rgba& s) const { return s * 2.0f; }
};

using engine_test::Difference;

// Red and green carry the position and blue the input, so one output pixel shows both where the
// kernel believed it was and which input pixel it received.
struct WritePosition {
    Rgba operator()(const Rgba& s, Vec2 p) const { return {p.x, p.y, s.b, 1}; }
};

// Takes no input, only a position, so it can fill an infinite extent.
struct Ramp {
    Rgba operator()(Vec2 p) const { return {p.x, p.y, 0, 1}; }
};

// Reads one pixel to either side of its own position, so the region rule passed with it must widen
// each request by one column left and right.
struct NeighbourAverage {
    template <class S>
    Rgba operator()(const S& in, Vec2 p) const
    {
        return (in.sample({p.x - 1, p.y}) + in.sample({p.x + 1, p.y})) * 0.5f;
    }
};

// Half a pixel right of a centre is the border between two pixels, where interpolation has to
// weigh both equally.
struct HalfwaySample {
    template <class S>
    Rgba operator()(const S& in, Vec2 p) const
    {
        return in.sample({p.x + 0.5f, p.y});
    }
};

// Divides by alpha, so it must not be given a fully transparent pixel. The curve sees the
// unpremultiplied colour, and its result is multiplied by the unchanged alpha again.
Rgba unpremultipliedCurve(const Rgba& s, float (*curve)(float))
{
    return {curve(s.r / s.a) * s.a, curve(s.g / s.a) * s.a, curve(s.b / s.a) * s.a, s.a};
}

Image pattern()
{
    return imageOf(9, 5, patternPixel);
}

} // namespace

TEST(ColorKernels, ApplyPerPixelAndStayTransparentOutsideTheirExtent)
{
    // The extent is narrower than the nine columns of the pattern. Columns 4 to 8 must stay clear
    // although the input has pixels there, and the kernel must not run outside, where it would
    // turn transparent pixels red.
    const Image k = applyColorKernel(AddOne{}, {0, 0, 4, 5}, std::array<Image, 1>{pattern()});
    expectImage(k, {-1, 0, 11, 5}, [](int x, int y) {
        return (x >= 0 && x < 4) ? AddOne{}(patternPixel(x, y)) : Rgba{};
    }, 0);
}

TEST(ColorKernels, ChainsGiveWhatTheKernelsGiveOneAfterAnother)
{
    // The inner kernel runs first: red becomes 2(r + 1), not 2r + 1. After the pattern is
    // subtracted, r + 2 is left in red and the plain pattern in the other channels, so a swapped
    // order would show.
    const Image chain = applyColorKernel(Double{}, pattern().extent(),
                                         std::array<Image, 1>{applyColorKernel(AddOne{}, pattern().extent(), std::array<Image, 1>{pattern()})});
    const Image twoInputs = applyColorKernel(Difference{}, pattern().extent(), std::array<Image, 2>{chain, pattern()});
    expectImage(twoInputs, {0, 0, 9, 5}, [](int x, int y) {
        return Double{}(AddOne{}(patternPixel(x, y))) - patternPixel(x, y);
    }, 1e-6f);
}

TEST(ColorKernels, PositionIsThePixelCentre)
{
    const Image k = applyColorKernel(WritePosition{}, {2, 1, 3, 2}, std::array<Image, 1>{pattern()});
    // Positions are counted in the image's coordinates, not from the corner of the extent: the
    // first pixel reports (2.5, 1.5), not (0.5, 0.5).
    expectImage(k, {2, 1, 3, 2}, [](int x, int y) { return Rgba{x + 0.5f, y + 0.5f, patternPixel(x, y).b, 1}; }, 0);
    const Image ramp = applyGenerator(Ramp{}, Rect::infinite());
    // Far from the origin and left of zero, to show that neither the sign nor the tile a pixel
    // falls in changes its position. Halves of this size are exact in a float, hence no tolerance.
    expectImage(ramp, {-300, 1000, 300, 2}, [](int x, int y) { return Rgba{x + 0.5f, y + 0.5f, 0, 1}; }, 0);
}

TEST(ColorKernels, NullInputGivesNoImage)
{
    EXPECT_TRUE(applyColorKernel(AddOne{}, {0, 0, 1, 1}, std::array<Image, 1>{Image()}).isNull());
}

TEST(ColorKernels, KernelsOverNeighbourhoodNodesReadTheirTiles)
{
    // A blur between two colour kernels: the chain splits there and still matches.
    const Image blurred = applyColorKernel(AddOne{}, pattern().extent(), std::array<Image, 1>{pattern()}).boxBlurred(1);
    const Image k = applyColorKernel(Difference{}, pattern().extent(), std::array<Image, 2>{blurred, pattern().boxBlurred(1)});
    // The difference is the blurred +1: the share of the 3 × 3 window inside the image.
    expectImage(k, {0, 0, 9, 5}, [](int x, int y) {
        // Counts the window's columns that fall on the image. At corner (0, 0) that is 2 columns
        // and 2 rows, so 4/9; along a side it is 6/9, and inside 9/9. The pattern itself cancels,
        // since blurring a sum is the same as summing the blurs.
        const int columns = std::min(x + 1, 8) - std::max(x - 1, 0) + 1;
        const int rows = std::min(y + 1, 4) - std::max(y - 1, 0) + 1;
        return Rgba{float(columns * rows) / 9.0f, 0, 0, 0};
    }, 1e-5f);
}

TEST(ColorKernels, AChainReadAlongSeveralPathsGivesEachReaderItsOwnPixels)
{
    // The doubled pattern is read as it is, shifted by a pixel, and through another kernel, in
    // rows longer than one span: a span computed for one reader must never reach a reader that
    // asked for other pixels.
    const Image wide = imageOf(300, 4, patternPixel);
    const Rect e = wide.extent();
    const Image doubled = applyColorKernel(Double{}, e, std::array<Image, 1>{wide});
    // The same doubled image enters twice, once displaced by a column. If the second reader were
    // handed the first one's span, the difference would be zero everywhere.
    const Image moved = applyColorKernel(Difference{}, e, std::array<Image, 2>{doubled, doubled.translated(1, 0)});
    const Image plusOne = applyColorKernel(AddOne{}, e, std::array<Image, 1>{doubled});
    const Image k = applyColorKernel(Difference{}, e, std::array<Image, 2>{plusOne, moved});
    expectImage(k, {0, 0, 300, 4}, [](int x, int y) {
        // At column 0 the shifted reader looks left of the image and finds transparency.
        const Rgba before = x > 0 ? patternPixel(x - 1, y) : Rgba{};
        const Rgba doubledHere = patternPixel(x, y) * 2.0f;
        return Rgba{doubledHere.r + 1, doubledHere.g, doubledHere.b, doubledHere.a} - (doubledHere - before * 2.0f);
    }, 1e-5f);
}

TEST(GeneralKernels, SampleNeighboursThroughTheirRule)
{
    // A negative inset grows the rectangle: one column more on the left and right, the rows
    // unchanged. It has to cover everything the kernel samples.
    const auto rule = [](std::size_t, const Rect& r) { return r.insetBy(-1, 0); };
    const Image k = applyGeneralKernel(NeighbourAverage{}, pattern().extent(), std::array<Image, 1>{pattern()}, rule);
    expectImage(k, {0, 0, 9, 5}, [](int x, int y) {
        const Rgba left = x > 0 ? patternPixel(x - 1, y) : Rgba{};
        const Rgba right = x < 8 ? patternPixel(x + 1, y) : Rgba{};
        return (left + right) * 0.5f;
    }, 1e-6f);
    // Without a rule there is no telling which input pixels the kernel needs, so no image is made.
    EXPECT_TRUE(applyGeneralKernel(NeighbourAverage{}, pattern().extent(), std::array<Image, 1>{pattern()}, nullptr).isNull());
}

TEST(GeneralKernels, SamplersInterpolateBetweenPixelCentres)
{
    const auto rule = [](std::size_t, const Rect& r) { return r.insetBy(-1, 0); };
    // The extent stops after column 7, because column 8 would be averaged with the transparency to
    // its right.
    const Image k = applyGeneralKernel(HalfwaySample{}, {0, 0, 8, 5}, std::array<Image, 1>{pattern()}, rule);
    expectImage(k, {0, 0, 8, 5}, [](int x, int y) { return (patternPixel(x, y) + patternPixel(x + 1, y)) * 0.5f; }, 1e-6f);
}

TEST(ColorFilters, MatchTheirFormulas)
{
    // Semi-transparent pixels show that colour filters work on unpremultiplied values.
    const Image image = imageOf(5, 3, [](int x, int y) {
        // Rows have alpha 0.25, 0.5 and 0.75, never zero, so the divisions below are defined.
        // Unpremultiplied red runs from -0.6 to 1.0 and blue is 1.7, so values on both sides of
        // the 0 to 1 range are covered.
        const float a = 0.25f + 0.25f * float(y);
        return Rgba{(float(x) - 1.5f) * 0.4f * a, 0.3f * a, 1.7f * a, a};
    });
    const auto source = [](int x, int y) {
        const float a = 0.25f + 0.25f * float(y);
        return Rgba{(float(x) - 1.5f) * 0.4f * a, 0.3f * a, 1.7f * a, a};
    };
    // Starts as the identity, so with only the red row and the red bias set the other channels
    // pass through.
    ColorMatrix matrix;
    matrix.red = {0.5f, 0.5f, 0, 0};
    matrix.bias = {0.1f, 0, 0, 0};
    expectImage(colorMatrix(image, matrix), {0, 0, 5, 3}, [&](int x, int y) {
        const Rgba s = source(x, y);
        // The bias is added before multiplying by alpha. At (0, 0) red is -0.6 and green 0.3,
        // which gives -0.05 unpremultiplied and -0.0125 stored; a bias added to premultiplied
        // values would be four times too strong there.
        return Rgba{(0.5f * s.r / s.a + 0.5f * s.g / s.a + 0.1f) * s.a, s.g, s.b, s.a};
    }, 1e-6f);
    expectImage(exposureAdjusted(image, 1.5f), {0, 0, 5, 3}, [&](int x, int y) {
        const Rgba s = source(x, y);
        // An exposure of 1.5 is a factor of 2 to the power 1.5, about 2.83. A plain factor gives
        // the same result on premultiplied values, so this formula needs no division by alpha.
        const float g = std::exp2(1.5f);
        return Rgba{s.r * g, s.g * g, s.b * g, s.a};
    }, 1e-5f);
    expectImage(linearToSRGB(image), {0, 0, 5, 3}, [&](int x, int y) {
        return unpremultipliedCurve(source(x, y), linearToSRGBValue);
    }, 1e-6f);
    expectImage(colorClamped(image), {0, 0, 5, 3}, [&](int x, int y) {
        const Rgba s = source(x, y);
        // Green is always 0.3 and within range, so it stays as it is. Blue is cut from 1.7 to 1,
        // which in the first row takes the stored value from 0.425 to 0.25.
        return Rgba{std::clamp(s.r / s.a, 0.0f, 1.0f) * s.a, s.g, std::min(s.b / s.a, 1.0f) * s.a, s.a};
    }, 1e-6f);
}

// Exposure scales whole spans at once: rows longer than a span, ending in a partial vector,
// match the per-pixel product exactly, alpha untouched.
TEST(ColorFilters, ExposureScalesEveryPixelOfLongRowsExactly)
{
    const auto source = [](int x, int y) {
        // The factor climbs from 2^-20 to 2^19 every 40 columns, so neighbouring pixels differ
        // widely in size and one taken from the wrong place cannot pass for the right one.
        const float v = patternPixel(x, y).r * std::exp2(float(x % 40) - 20.0f);
        return Rgba{v, -0.5f * v, 3e30f * float(y), 0.25f + 0.5f * float(x % 2)};
    };
    const Image image = imageOf(301, 2, source);
    const float g = std::exp2(-0.7f);
    expectImage(exposureAdjusted(image, -0.7f), {0, 0, 301, 2}, [&](int x, int y) {
        const Rgba s = source(x, y);
        return Rgba{s.r * g, s.g * g, s.b * g, s.a};
    }, 0.0f);
}

TEST(ColorFilters, TransferCurveKnownValuesAndRoundTrip)
{
    EXPECT_FLOAT_EQ(linearToSRGBValue(0), 0);
    EXPECT_FLOAT_EQ(linearToSRGBValue(1), 1);
    EXPECT_NEAR(linearToSRGBValue(0.18f), 0.4614f, 1e-4f);
    // Negative values follow the same curve mirrored through zero, so colours outside the gamut
    // keep their sign instead of becoming NaN in the power function.
    EXPECT_FLOAT_EQ(linearToSRGBValue(-0.18f), -linearToSRGBValue(0.18f));
    // The two small values lie on the curve's straight piece near zero, the others on its power
    // piece; -2 and 3 are outside the usual 0 to 1.
    for (const float v : {-2.0f, -0.001f, 0.002f, 0.5f, 3.0f}) {
        EXPECT_NEAR(sRGBToLinearValue(linearToSRGBValue(v)), v, 1e-5f * std::max(1.0f, std::abs(v)));
    }
}

TEST(ColorFilters, IdentitiesReturnTheImage)
{
    const Image image = pattern();
    EXPECT_EQ(colorMatrix(image, {}).node(), image.node());
    EXPECT_EQ(exposureAdjusted(image, 0).node(), image.node());
    // With an amount of 0 only the first image counts, even though the second one is infinite and
    // would otherwise widen the extent.
    EXPECT_EQ(dissolved(image, Image::constant({}), 0).node(), image.node());
}

TEST(Compositing, DissolveAndMaximumOverTheUnionOfExtents)
{
    const Image left = imageOf(3, 2, [](int x, int) { return Rgba{float(x), 1, 0, 1}; });
    // Shifted by one, the right image covers columns 1 to 3 and the left one 0 to 2: they share
    // two columns and each has one of its own.
    const Image right = imageOf(3, 2, [](int, int y) { return Rgba{1, float(y), 2, 1}; }).translated(1, 0);
    const Image fade = dissolved(left, right, 0.25f);
    EXPECT_EQ(fade.extent(), (Rect{0, 0, 4, 2}));
    expectImage(fade, {0, 0, 4, 2}, [](int x, int y) {
        const Rgba a = x < 3 ? Rgba{float(x), 1, 0, 1} : Rgba{};
        const Rgba b = x >= 1 ? Rgba{1, float(y), 2, 1} : Rgba{};
        // Where only one image has pixels, the other counts as transparent: alpha is 0.75 in
        // column 0, 1 in the shared columns and 0.25 in column 3.
        return a * 0.75f + b * 0.25f;
    }, 1e-6f);
    expectImage(maximumComposited(left, right), {0, 0, 4, 2}, [](int x, int y) {
        const Rgba a = x < 3 ? Rgba{float(x), 1, 0, 1} : Rgba{};
        const Rgba b = x >= 1 ? Rgba{1, float(y), 2, 1} : Rgba{};
        // The missing side is all zeros and no value here is negative, so a pixel present in one
        // image only comes through unchanged.
        return Rgba{std::max(a.r, b.r), std::max(a.g, b.g), std::max(a.b, b.b), std::max(a.a, b.a)};
    }, 0);
}
