// The span loops' logarithm against libm, over every binade and at its edges.

#include "pipeline/kernels/detail/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using pipeline::kernels::detail::vlog2;

TEST(VectorMath, Log2MatchesLibmAcrossEveryBinade)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> mantissa(1.0f, 2.0f);
    for (int exponent = -126; exponent <= 127; ++exponent) {
        for (int i = 0; i < 64; ++i) {
            // Both ends of the binade and the centring boundary at √2 are among the samples.
            const float m = i == 0 ? 1.0f : i == 1 ? std::nextafter(2.0f, 1.0f) : i == 2 ? 1.41421356f : mantissa(random);
            const float x = std::ldexp(m, exponent);
            const float expected = std::log2(x);
            ASSERT_NEAR(vlog2(x), expected, 3e-7f * std::max(1.0f, std::abs(expected))) << "x = " << x;
        }
    }
}

TEST(VectorMath, Log2Edges)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(vlog2(0.0f), -kInf);
    EXPECT_EQ(vlog2(-0.0f), -kInf);
    EXPECT_EQ(vlog2(kInf), kInf);
    EXPECT_TRUE(std::isnan(vlog2(-1.0f)));
    EXPECT_TRUE(std::isnan(vlog2(-kInf)));
    EXPECT_TRUE(std::isnan(vlog2(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ(vlog2(1.0f), 0.0f);
    for (const float subnormal : {std::numeric_limits<float>::denorm_min(), 1e-40f, 1e-39f}) {
        EXPECT_GE(vlog2(subnormal), -127.0f);
        EXPECT_LE(vlog2(subnormal), -126.0f);
    }
}
