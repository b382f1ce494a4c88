// Region-of-interest maths of each node, on a 4 × 3 image.

#include "EngineTestSupport.h"

#include "pipeline/engine/ColorKernel.h"
#include "pipeline/engine/GeneralKernel.h"
#include "pipeline/engine/ImageNode.h"

using namespace pipeline;
using engine_test::imageOf;

namespace {

using engine_test::tiny;

// The request is in output pixels, the answer in pixels of the input chosen by the index. Nothing
// is rendered, so these tests check the arithmetic alone.
IntRect roiOf(const Image& image, const IntRect& output, std::size_t index = 0)
{
    return image.node()->regionOfInterest(index, output);
}

struct Empty {
    Rgba operator()(const Rgba& s) const { return s; }
};

} // namespace

TEST(RegionOfInterest, CropAsksOnlyForThePixelsItKeeps)
{
    const Image crop = tiny().cropped({1, 1, 2, 5});
    EXPECT_EQ(crop.extent(), (Rect{1, 1, 2, 2}));
    // The crop asks for rows 1 to 5, but the image ends after row 2, so two rows are left to read.
    EXPECT_EQ(roiOf(crop, {0, 0, 4, 3}), (IntRect{1, 1, 2, 2}));
    // Row 0 lies below the crop, so nothing at all is requested from the input.
    EXPECT_EQ(roiOf(crop, {2, 0, 1, 1}), (IntRect{}));
}

TEST(RegionOfInterest, ClampMapsEveryRequestIntoTheExtent)
{
    const Image clamped = tiny().clampedToExtent();
    EXPECT_TRUE(clamped.extent().isInfinite());
    // Far left and below reads only the corner pixel column and row.
    EXPECT_EQ(roiOf(clamped, {-10, -10, 5, 5}), (IntRect{0, 0, 1, 1}));
    // The request spans columns -2 to 7, wider than the image, and shrinks to its four columns;
    // row 1 exists and stays.
    EXPECT_EQ(roiOf(clamped, {-2, 1, 10, 1}), (IntRect{0, 1, 4, 1}));
    EXPECT_EQ(roiOf(clamped, {5, 5, 2, 2}), (IntRect{3, 2, 1, 1}));
}

TEST(RegionOfInterest, WholePixelShiftMovesTheRequestBack)
{
    const Image moved = tiny().translated(2, -1);
    EXPECT_EQ(moved.extent(), (Rect{2, -1, 4, 3}));
    EXPECT_EQ(roiOf(moved, {2, -1, 4, 3}), (IntRect{0, 0, 4, 3}));
}

TEST(RegionOfInterest, AffineAddsOnePixelForBilinearTaps)
{
    const Image moved = tiny().translated(0.5, 0);
    EXPECT_EQ(moved.extent(), (Rect{0.5, 0, 4, 3}));
    // Moved back by a half, columns 1 to 2 cover x 0.5 to 2.5, which rounds outwards to 0 to 3 and
    // grows by one on each side to -1 to 4. The result is not cut to the image's extent.
    EXPECT_EQ(roiOf(moved, {1, 0, 2, 3}), (IntRect{-1, -1, 5, 5}));
    const Image doubled = tiny().transformed(AffineTransform::scale(2, 2));
    EXPECT_EQ(doubled.extent(), (Rect{0, 0, 8, 6}));
    EXPECT_EQ(roiOf(doubled, {2, 2, 2, 2}), (IntRect{0, 0, 3, 3})); // centres map to 1.25 and 1.75
}

TEST(RegionOfInterest, BoxBlurGrowsByItsPixelRadius)
{
    const Image blurred = tiny().boxBlurred(1.4);
    EXPECT_EQ(blurred.extent(), (Rect{-1, -1, 6, 5}));
    // The radius of 1.4 acts as one whole pixel, both in the extent and in what is read.
    EXPECT_EQ(roiOf(blurred, {0, 0, 4, 3}), (IntRect{-1, -1, 6, 5}));
    EXPECT_EQ(roiOf(blurred, {3, 2, 1, 1}), (IntRect{2, 1, 3, 3}));
}

TEST(RegionOfInterest, LanczosReadsThreeLobesScaledByTheReduction)
{
    const Image half = tiny().lanczosScaled(0.5, 1.0);
    EXPECT_EQ(half.extent(), (Rect{0, 0, 2, 1.5}));
    // Output column 0 has its centre at input 1.0; the filter reaches 6 input pixels either way.
    const IntRect roi = roiOf(half, {0, 0, 1, 1});
    EXPECT_LE(roi.x, 1 - 6);
    EXPECT_GE(roi.right(), 1 + 6);
    // Twelve pixels are needed, from -5 to 7; the bound leaves room for one spare pixel on each
    // side but not for a wasteful request.
    EXPECT_LE(roi.width, 14);
    const Image twice = tiny().lanczosScaled(2.0, 1.0);
    EXPECT_EQ(twice.extent(), (Rect{0, 0, 8, 6}));
    const IntRect up = roiOf(twice, {2, 2, 1, 1}); // centre at input 1.25: taps 3 either way
    // When enlarging, the reach stays at 3 input pixels instead of shrinking with the scale: 1.25
    // ± 3 gives -1.75 to 4.25, rounded outwards to -2 and 5.
    EXPECT_EQ(up.x, -2);
    EXPECT_EQ(up.right(), 5);
}

TEST(RegionOfInterest, ColourKernelsAskForTheSameRegion)
{
    const Image k = applyColorKernel(Empty{}, tiny().extent(), std::array<Image, 1>{tiny()});
    EXPECT_EQ(roiOf(k, {1, 1, 2, 1}), (IntRect{1, 1, 2, 1}));
}

// Reads its first input in place and its second one column to the left, so the two need different
// regions and a mixed-up index would show.
struct ShiftedSum {
    template <class S>
    Rgba operator()(const S& a, const S& b, Vec2 p) const
    {
        return a.sample(p) + b.sample({p.x - 1, p.y});
    }
};

TEST(RegionOfInterest, GeneralKernelUsesTheCallersRule)
{
    // Mirrors the kernel's own reads: the shift by -1 belongs to the sample at p.x - 1. Were the
    // two to drift apart, the kernel would sample pixels nobody had asked for.
    const auto rule = [](std::size_t index, const Rect& r) { return index == 0 ? r : r.translated(-1, 0); };
    const Image k = applyGeneralKernel(ShiftedSum{}, tiny().extent(), std::array<Image, 2>{tiny(), tiny()}, rule);
    EXPECT_EQ(roiOf(k, {1, 0, 2, 2}, 0), (IntRect{1, 0, 2, 2}));
    EXPECT_EQ(roiOf(k, {1, 0, 2, 2}, 1), (IntRect{0, 0, 2, 2}));
}
