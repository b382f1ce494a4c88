/*
 * Checks the geometry of cropping: turning edge fractions into a pixel rectangle, rounding its
 * size, testing whether it lies inside a turned image, and shrinking it until it does. Rectangles
 * have their origin at the bottom left, so the bottom fraction sets y. The fitting tests compare
 * with a scale worked out directly in a helper and also pass results back through the fit test, so
 * both functions have to share one half-pixel tolerance.
 */
#include "core/CropGeometry.h"

#include "core/Adjustments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using core::Adjustments;
using core::Rect;

namespace {

constexpr double kWidth = 6000;
constexpr double kHeight = 4000;

double degrees(double value) { return value * std::numbers::pi / 180; }

// The largest centred rectangle of the image's own shape that the fit test accepts at `angle`,
// found directly: scale s with both extreme corners, turned back, at the tolerant edge.
double largestCentredScale(double width, double height, double angle)
{
    const double cx = width / 2;
    const double cy = height / 2;
    const double c = std::cos(angle);
    // The absolute value makes a turn to either side give the same scale, as the symmetry of a
    // centred rectangle demands.
    const double s = std::abs(std::sin(angle));
    return std::min((cx + 0.5) / (c * cx + s * cy), (cy + 0.5) / (c * cy + s * cx));
}

/// The crop rectangle of a `width` × `height` image with these edge fractions cut away.
Rect cropOf(double width, double height, double left, double right, double top, double bottom)
{
    Adjustments adjustments;
    adjustments.cropLeft = left;
    adjustments.cropRight = right;
    adjustments.cropTop = top;
    adjustments.cropBottom = bottom;
    return core::cropRect(adjustments, width, height);
}

// The tolerance absorbs the rounding of fractions such as 0.1 times the side, far below a visible
// pixel.
void expectRect(const Rect& rect, const Rect& expected)
{
    EXPECT_NEAR(rect.x, expected.x, 1e-9);
    EXPECT_NEAR(rect.y, expected.y, 1e-9);
    EXPECT_NEAR(rect.width, expected.width, 1e-9);
    EXPECT_NEAR(rect.height, expected.height, 1e-9);
}

} // namespace

TEST(CropRect, EdgeFractionsBecomePixels)
{
    // In the second case x is 0.1 * 6000 = 600, y is 0.25 * 4000 = 1000, and the height is what
    // 0.3 and 0.25 leave of 4000, which is 1800. Overlapping edges leave two percent of the side,
    // 120 px of 6000. When that would stick out, the origin moves back, as with x = 6000 - 120 =
    // 5880.
    struct Case {
        const char* name;
        double left, right, top, bottom;
        Rect expected;
    } const cases[] = {
        {"no crop", 0, 0, 0, 0, {0, 0, kWidth, kHeight}},
        {"bottom places y", 0.1, 0.2, 0.3, 0.25, {600, 1000, 4200, 1800}},
        {"opposite edges overlap", 0.6, 0.6, 0, 0, {3600, 0, 120, kHeight}},
        {"everything cut away", 1, 1, 1, 1, {5880, 3920, 120, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(cropOf(kWidth, kHeight, c.left, c.right, c.top, c.bottom), c.expected);
    }
}

// Two percent of a small image is less than a pixel: a crop then keeps one pixel (or the whole
// side of an image narrower than that), moved back inside the image where it was widened.
TEST(CropRect, KeepsAtLeastOnePixel)
{
    // For the sliver at the right edge, x would be 9.8 and the width 0.2. The width grows to 1 and
    // x moves back to 9. The image half a pixel wide cannot hold a whole pixel, so it keeps its
    // full 0.5 from x = 0.
    struct Case {
        const char* name;
        double width, height;
        double left, right, top, bottom;
        Rect expected;
    } const cases[] = {
        {"1 x 1, left edge in", 1, 1, 0.6, 0, 0, 0, {0, 0, 1, 1}},
        {"1 x 1, edges overlap", 1, 1, 0.7, 0.7, 0.7, 0.7, {0, 0, 1, 1}},
        {"10 x 10, a sliver at the left", 10, 10, 0.1, 0.85, 0, 0, {1, 0, 1, 10}},
        {"10 x 10, a sliver at the right edge", 10, 10, 0.98, 0, 0, 0.98, {9, 9, 1, 1}},
        {"half a pixel wide image", 0.5, 4, 0.5, 0.4, 0, 0, {0, 0, 0.5, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect rect = cropOf(c.width, c.height, c.left, c.right, c.top, c.bottom);
        expectRect(rect, c.expected);
        EXPECT_TRUE(core::cropRectFits(rect, c.width, c.height, 0));
    }
}

// Halves round up, so 3056.5 gives 3057. The origin plays no part, and zero, negative or NaN sides
// end at 1, so an output size is never empty.
TEST(CropPixelSize, RoundsEachSideToTheNearestPixelAndKeepsOne)
{
    struct Case {
        Rect crop;
        core::CropPixels expected;
    } const cases[] = {
        {{0.3, 0, 3056.4, 2030.4}, {3056, 2030}},
        {{0, 0.7, 3056.5, 2030.6}, {3057, 2031}},
        {{0, 0, 6000, 4000}, {6000, 4000}},
        {{0, 0, 0.4, 0}, {1, 1}},
        {{0, 0, std::nan(""), -3}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.crop.width << " x " << c.crop.height);
        EXPECT_EQ(core::cropPixelSize(c.crop), c.expected);
    }
}

TEST(CropRect, StraightenTurnsTheOtherWayInRadians)
{
    EXPECT_DOUBLE_EQ(core::cropRotationRadians(10), -10 * std::numbers::pi / 180);
    // Negating zero may give minus zero, which still compares equal to 0.
    EXPECT_EQ(core::cropRotationRadians(0), 0);
}

TEST(CropRectFits, HalfPixelToleranceAndRotation)
{
    // The tolerance applies to each edge: 0.4 px outside passes and 0.6 px does not. An empty,
    // inverted or NaN rectangle never fits. The centred square of 1000 px passes at 45 degrees
    // because its corners lie about 707 px from the centre, well within the 2000 px to the nearest
    // edge.
    struct Case {
        const char* name;
        Rect rect;
        double angle;
        bool fits;
    } const cases[] = {
        {"full image, straight", {0, 0, kWidth, kHeight}, 0, true},
        {"right edge 0.4 px out", {0.4, 0, kWidth, kHeight}, 0, true},
        {"right edge 0.6 px out", {0.6, 0, kWidth, kHeight}, 0, false},
        {"left edge 0.4 px out", {-0.4, 0, 100, 100}, 0, true},
        {"bottom edge 0.6 px out", {0, -0.6, 100, 100}, 0, false},
        {"top edge 0.6 px out", {0, 0.6, 100, kHeight}, 0, false},
        {"zero width", {10, 10, 0, 100}, 0, false},
        {"negative height", {10, 10, 100, -5}, 0, false},
        {"NaN origin", {std::nan(""), 0, 100, 100}, 0, false},
        {"full image, one degree", {0, 0, kWidth, kHeight}, degrees(1), false},
        {"full image, minus one degree", {0, 0, kWidth, kHeight}, degrees(-1), false},
        // A corner 3600 px from the centre moves about 0.036 px at 1e-5 rad.
        {"full image, hair of a turn", {0, 0, kWidth, kHeight}, 1e-5, true},
        {"small centred square, 45 degrees", {2500, 1500, 1000, 1000}, degrees(45), true},
        {"corner square, 10 degrees", {0, 0, 500, 500}, degrees(10), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::cropRectFits(c.rect, kWidth, kHeight, c.angle), c.fits);
    }
}

TEST(FitCropRect, FittingRectangleComesBackUnchanged)
{
    const Rect rect{100, 200, 3000, 2000};
    // Exact equality is meant: a rectangle that already fits must not pick up rounding from the
    // shrinking steps.
    EXPECT_EQ(core::fitCropRect(rect, kWidth, kHeight, degrees(2)), rect);
}

TEST(FitCropRect, FullImageShrinksToTheLargestCentredFit)
{
    struct Case {
        const char* name;
        double width, height, straightenDegrees;
    } const cases[] = {
        {"landscape, straighten 1", 6000, 4000, 1},
        {"landscape, straighten -1", 6000, 4000, -1},
        {"landscape, straighten 10", 6000, 4000, 10},
        {"landscape, straighten 45", 6000, 4000, 45},
        {"landscape, straighten -45", 6000, 4000, -45},
        {"portrait, straighten -7.5", 4000, 6000, -7.5},
        {"square, straighten 30", 1000, 1000, 30},
        {"small image, straighten 20", 40, 30, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Uses the same conversion as the crop code, so the sign of the angle is the opposite of
        // the straighten value.
        const double angle = core::cropRotationRadians(c.straightenDegrees);
        const Rect full{0, 0, c.width, c.height};
        const Rect fitted = core::fitCropRect(full, c.width, c.height, angle);

        EXPECT_TRUE(core::cropRectFits(fitted, c.width, c.height, angle));
        EXPECT_LT(fitted.width, c.width);
        EXPECT_NEAR(fitted.midX(), c.width / 2, 1e-6);
        EXPECT_NEAR(fitted.midY(), c.height / 2, 1e-6);
        // 24 bisection steps pin the shrink fraction to 2^-24, so the width to 2^-24 of the side
        // (the one-pixel floor aside).
        const double expectedWidth =
            std::max(largestCentredScale(c.width, c.height, angle) * c.width, 1.0);
        // Allows twice the bisection step, which for a side of 6000 px is about 0.0007 px.
        EXPECT_NEAR(fitted.width, expectedWidth, c.width * 0x1p-23);
        // Fitting a second time must change nothing, or a crop would creep smaller with each pass.
        EXPECT_EQ(core::fitCropRect(fitted, c.width, c.height, angle), fitted);
    }
}

TEST(FitCropRect, OffCentreRectangleMovesTowardTheCentreUntilItFits)
{
    // Spans x from 5000 to 6500 with its centre at (5750, 1500), while the image centre is (3000,
    // 2000). Fitting therefore has to pull it left and up.
    const Rect pastRightEdge{5000, 500, 1500, 2000}; // 500 px beyond the right edge
    const Rect fitted = core::fitCropRect(pastRightEdge, kWidth, kHeight, 0);
    EXPECT_TRUE(core::cropRectFits(fitted, kWidth, kHeight, 0));
    EXPECT_NEAR(fitted.maxX(), kWidth + 0.5, 0.01); // stops at the tolerant edge, no further
    EXPECT_LT(fitted.width, pastRightEdge.width);
    EXPECT_LT(fitted.midX(), pastRightEdge.midX());
    EXPECT_GT(fitted.midY(), pastRightEdge.midY()); // drawn toward y = 2000 as well
}

// NaN fails the fit test at every size, so shrinking can never succeed and the fallback has to
// answer. It is one pixel around the image centre, with its origin at (2999.5, 1999.5).
TEST(FitCropRect, WhenNothingFitsTheResultIsOnePixelAtTheCentre)
{
    const double nan = std::nan("");
    const Rect fitted = core::fitCropRect({nan, nan, nan, nan}, kWidth, kHeight, degrees(5));
    EXPECT_EQ(fitted, (Rect{kWidth / 2 - 0.5, kHeight / 2 - 0.5, 1, 1}));
}
