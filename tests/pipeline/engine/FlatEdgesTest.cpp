// Resamplings for display keep a flat photo flat up to its edges: no fade into the transparency
// beyond them, whether enlarged a hundredfold, reduced, or moved by a fraction of a pixel.

#include "EngineTestSupport.h"

#include "pipeline/engine/FlatEdges.h"

#include <cmath>

using namespace pipeline;
using engine_test::expectImage;
using engine_test::imageOf;

namespace {

// Opaque on purpose: any blend with the transparency beyond an edge lowers the alpha as well as
// the three colours, so even a slight fade shows in the comparison.
const Rgba kRed{0.8f, 0.1f, 0.05f, 1.0f};

Image flat(int width, int height)
{
    return imageOf(width, height, [](int, int) { return kRed; });
}

/// Every pixel the placed rectangle touches is the photo's colour, every other one transparent.
void expectFlatWithin(const Image& image, const Rect& placed)
{
    // The rounding goes outwards, so a pixel the rectangle covers only in part is still expected
    // at full colour. The 5 × 4 photo moved by (0.5, 0.25) covers x from 0.5 to 5.5 and y from
    // 0.25 to 4.25, hence 6 × 5 touched pixels, none of them faded.
    const IntRect touched = placed.integral();
    // Three more pixels on each side catch colour that spills past the touched ones.
    const IntRect around{touched.x - 3, touched.y - 3, touched.width + 6, touched.height + 6};
    expectImage(image, around, [&](int x, int y) {
        const bool in = x >= touched.x && x < touched.right() && y >= touched.y && y < touched.top();
        return in ? kRed : Rgba{};
    }, 1e-4f);
}

} // namespace

TEST(FlatEdges, EnlargedPhotosStayFlatUpToTheirEdges)
{
    struct Case {
        const char* name;
        int width, height;
        AffineTransform transform;
    } const cases[] = {
        {"1 x 1 a hundredfold", 1, 1, AffineTransform::scale(100, 100).then(AffineTransform::translation(7.3, 4.6))},
        {"64 x 48 sevenfold", 64, 48, AffineTransform::scale(7.2, 7.2).then(AffineTransform::translation(10.5, 3.25))},
        {"half a pixel along", 5, 4, AffineTransform::translation(0.5, 0.25)},
        {"stretched along one side", 3, 2, AffineTransform::scale(1, 13.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image photo = flat(c.width, c.height);
        const Image placed = transformedFlat(photo, c.transform);
        // The extent stays the exact, fractional rectangle; only the expected pixels are rounded.
        // The single pixel enlarged a hundredfold has an extent of 100 × 100 at (7.3, 4.6), yet
        // touches 101 × 101 pixels.
        EXPECT_EQ(placed.extent(), c.transform.mapBounds(photo.extent()));
        expectFlatWithin(placed, c.transform.mapBounds(photo.extent()));
    }
}

TEST(FlatEdges, LanczosResamplingsStayFlatUpToTheirEdges)
{
    struct Case {
        const char* name;
        int width, height;
        // The scale applies to both sides and the aspect multiplies the width only: 30 × 20 with
        // 0.6 and 1.3 becomes 23.4 × 12.
        double scale, aspect;
        AffineTransform then;
    } const cases[] = {
        {"reduced", 40, 30, 0.37, 1, {}},
        {"reduced and moved by a fraction", 40, 30, 0.5, 1, AffineTransform::translation(3.4, 1.7)},
        {"enlarged", 6, 4, 5.5, 1, {}},
        {"each side on its own", 30, 20, 0.6, 1.3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image photo = flat(c.width, c.height);
        const Image placed = lanczosScaledFlat(photo, c.scale, c.aspect, LanczosLobes::three, c.then);
        // The shift comes after the scaling, so it counts in output pixels and is not scaled
        // itself.
        const Rect expected = AffineTransform::scale(c.scale * c.aspect, c.scale).then(c.then).mapBounds(photo.extent());
        EXPECT_EQ(placed.extent(), expected);
        expectFlatWithin(placed, expected);
    }
}

TEST(FlatEdges, InsideThePhotoTheyResampleAsThePlainOperations)
{
    // Away from the edges nothing differs: the clamp only stands in for what lies beyond them.
    const Image photo = imageOf(24, 18, engine_test::patternPixel);
    const AffineTransform enlarge = AffineTransform::scale(2.5, 2.5).then(AffineTransform::translation(0.3, 0.6));
    const Image plain = photo.transformed(enlarge);
    const auto reference = engine_test::render(plain, {10, 10, 30, 20});
    // This window maps back to about x 4.1 to 15.7 and y 4.0 to 11.6 in the 24 × 18 photo, so no
    // bilinear tap meets an edge and the clamped and the plain version must agree.
    expectImage(transformedFlat(photo, enlarge), {10, 10, 30, 20},
                [&](int x, int y) { return reference[static_cast<std::size_t>((y - 10) * 30 + (x - 10))]; }, 1e-5f);

    const Image reduced = photo.lanczosScaled(0.5);
    // Output columns 3 to 7 have their centres at input 7 to 15 and rows 3 to 5 at input 7 to 11.
    // With a reach of 6 input pixels the taps stay within 1 to 21 and 1 to 17, still inside 24 ×
    // 18. A larger window would take in the edges, where the two versions differ.
    const auto reducedReference = engine_test::render(reduced, {3, 3, 5, 3});
    expectImage(lanczosScaledFlat(photo, 0.5), {3, 3, 5, 3},
                [&](int x, int y) { return reducedReference[static_cast<std::size_t>((y - 3) * 5 + (x - 3))]; }, 1e-5f);
}

TEST(FlatEdges, WholePixelShiftsAndNullImagesPassThrough)
{
    const Image photo = flat(3, 2);
    const Image moved = transformedFlat(photo, AffineTransform::translation(2, -1));
    EXPECT_EQ(moved.extent(), (Rect{2, -1, 3, 2}));
    expectFlatWithin(moved, moved.extent());
    EXPECT_TRUE(transformedFlat(Image(), AffineTransform::scale(2, 2)).isNull());
    EXPECT_TRUE(lanczosScaledFlat(Image(), 0.5).isNull());
    // A scale of zero flattens the photo to no width and cannot be inverted to find source pixels,
    // so the answer is a null image, as it is for a null input.
    EXPECT_TRUE(transformedFlat(photo, AffineTransform::scale(0, 1)).isNull());
}
