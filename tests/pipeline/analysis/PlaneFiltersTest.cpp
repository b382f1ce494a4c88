#include "pipeline/analysis/PlaneFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pipeline {
namespace {

Plane ramp(int width, int height)
{
    Plane plane(static_cast<std::size_t>(width * height));
    for (int i = 0; i < width * height; ++i)
        plane[static_cast<std::size_t>(i)] = std::sin(0.37f * static_cast<float>(i)) + 0.1f * static_cast<float>(i % 7);
    return plane;
}

// The obvious clipped-window mean, for comparison with the summed-area table.
float referenceMean(const Plane& plane, int width, int height, int x, int y, int r)
{
    double sum = 0;
    int count = 0;
    for (int j = std::max(y - r, 0); j <= std::min(y + r, height - 1); ++j) {
        for (int i = std::max(x - r, 0); i <= std::min(x + r, width - 1); ++i) {
            sum += plane[static_cast<std::size_t>(j * width + i)];
            ++count;
        }
    }
    return static_cast<float>(sum / count);
}

TEST(PlaneFilters, MinFilterWiderThanThePlaneGivesTheGlobalMinimum)
{
    const Plane plane = ramp(7, 5);
    const float minimum = *std::min_element(plane.begin(), plane.end());
    for (const float value : minFilter(plane, 7, 5, 20))
        EXPECT_EQ(value, minimum);
}

TEST(PlaneFilters, MinFilterIgnoresNaNAndClipsAtTheBorders)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 4 × 1: the NaN never wins; an all-NaN window keeps the largest finite float.
    EXPECT_EQ(minFilter({nan, 3, 1, 5}, 4, 1, 1), (Plane{3, 1, 1, 1}));
    EXPECT_EQ(minFilter({nan, nan}, 1, 2, 0), (Plane{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()}));
    // Columns after rows: the corner minimum reaches only its own window.
    EXPECT_EQ(minFilter({9, 9, 9, 9, 9, 9, 9, 9, 0}, 3, 3, 1), (Plane{9, 9, 9, 9, 0, 0, 9, 0, 0}));
    EXPECT_TRUE(minFilter({}, 0, 0, 3).empty());
}

TEST(PlaneFilters, BoxMeanMatchesTheClippedWindowMean)
{
    const int width = 9, height = 6;
    const Plane plane = ramp(width, height);
    EXPECT_EQ(boxMean(plane, width, height, 0), plane);
    for (const int r : {1, 2, 4, 30}) {
        SCOPED_TRACE(r);
        const Plane mean = boxMean(plane, width, height, r);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                EXPECT_NEAR(mean[static_cast<std::size_t>(y * width + x)], referenceMean(plane, width, height, x, y, r), 1e-6);
        }
    }
}

TEST(PlaneFilters, GuidedCoefficientsRecoverALinearRelation)
{
    const int width = 12, height = 8;
    const Plane guide = ramp(width, height);
    Plane p(guide.size());
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = 0.5f * guide[i] + 0.25f;
    const GuidedCoefficients fit = guidedFilterCoefficients(p, guide, width, height, 2, 1e-6f);
    for (std::size_t i = 0; i < p.size(); ++i) {
        EXPECT_NEAR(fit.a[i], 0.5f, 1e-3);
        EXPECT_NEAR(fit.b[i], 0.25f, 1e-3);
    }
    // A flat guide has no variance: the slope is 0 and the offset the mean of p.
    const Plane flat(p.size(), 0.3f);
    const GuidedCoefficients level = guidedFilterCoefficients(p, flat, width, height, 40, 0.001f);
    float meanP = 0;
    for (const float value : p)
        meanP += value;
    meanP /= static_cast<float>(p.size());
    EXPECT_NEAR(level.a[0], 0.0f, 1e-4);
    EXPECT_NEAR(level.b[0], meanP, 1e-4);
}

TEST(PlaneFilters, ReconstructionGrowsTheSeedAcrossThePlateauOnly)
{
    // A 6 × 4 mask: a plateau of 0.8 on the left, a wall of 0, a plateau of 0.9 on the right.
    const int width = 6, height = 4;
    Plane mask(24);
    Plane seed(24, 0.0f);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            mask[static_cast<std::size_t>(y * width + x)] = x < 3 ? 0.8f : (x == 3 ? 0.0f : 0.9f);
    }
    seed[static_cast<std::size_t>(2 * width + 1)] = 1.0f; // inside the left plateau, above the mask
    const Plane result = reconstructByDilation(seed, mask, width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float expected = x < 3 ? 0.8f : 0.0f;
            EXPECT_EQ(result[static_cast<std::size_t>(y * width + x)], expected) << x << "," << y;
        }
    }
    EXPECT_EQ(reconstructByDilation(mask, mask, width, height), mask);
}

} // namespace
} // namespace pipeline
