// The span loops' logarithm against libm, over every binade and at its edges.

#include "pipeline/kernels/detail/VectorMath.h"
#include "pipeline/kernels/detail/VectorToneMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

using pipeline::kernels::detail::vlog2;

// Covers the normal floats; zero, subnormals, infinities and NaN have their own test. The fixed
// seed makes a failure repeatable.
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
            // Absolute near x = 1, where the logarithm passes through zero and a relative bound
            // would shrink to nothing, and relative once the logarithm exceeds 1 in size: about
            // 3e-5 at 2^100.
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
    // Subnormals are held to a range, not to libm: the true logarithm of the smallest is −149, yet
    // the result must lie between −127 and −126. Code that needs accuracy down there cannot use
    // vlog2.
    for (const float subnormal : {std::numeric_limits<float>::denorm_min(), 1e-40f, 1e-39f}) {
        EXPECT_GE(vlog2(subnormal), -127.0f);
        EXPECT_LE(vlog2(subnormal), -126.0f);
    }
}

TEST(VectorToneMath, TanhMatchesLibmOverTheClampedRange)
{
    using pipeline::kernels::detail::tanhSpan;
    // Even steps over [−9, 9], then a geometric run down to tiny arguments, where tanh x ≈ x.
    for (int i = -90000; i <= 90000; ++i) {
        const float x = float(i) * 1e-4f;
        const double expected = std::tanh(double(x));
        // Purely relative, so at x = 0 the tolerance is zero and the result must be exactly zero.
        ASSERT_NEAR(tanhSpan(x), expected, 5e-7 * std::abs(expected)) << "x = " << x;
    }
    // Scaled by x because an absolute bound would accept a result of zero for these tiny
    // arguments. The sign check is exact: tanhSpan must be odd to the last bit.
    for (float x = 1e-30f; x < 0.01f; x *= 1.5f) {
        ASSERT_NEAR(tanhSpan(x), std::tanh(double(x)), 5e-7 * x) << "x = " << x;
        ASSERT_EQ(tanhSpan(-x), -tanhSpan(x));
    }
    EXPECT_EQ(tanhSpan(0.0f), 0.0f);
    EXPECT_TRUE(std::isnan(tanhSpan(std::numeric_limits<float>::quiet_NaN())));
}

// Equal bits let the accuracy shown for vlog2 carry over to this form. Zero, negative and
// subnormal inputs are not compared, so nothing here promises a match for them.
TEST(VectorToneMath, FlooredLog2GivesVlog2sBits)
{
    using pipeline::kernels::detail::vlog2AboveFloor;
    constexpr float kInf = std::numeric_limits<float>::infinity();
    std::mt19937 random(11);
    std::uniform_real_distribution<float> mantissa(1.0f, 2.0f);
    for (int exponent = -126; exponent < 128; ++exponent) {
        const float x = std::ldexp(mantissa(random), exponent);
        // Compares bit patterns because float equality would let 0 and −0 pass as the same.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(vlog2AboveFloor(x)), std::bit_cast<std::uint32_t>(vlog2(x))) << x;
    }
    EXPECT_EQ(vlog2AboveFloor(kInf), kInf);
    EXPECT_TRUE(std::isnan(vlog2AboveFloor(std::numeric_limits<float>::quiet_NaN())));
}
