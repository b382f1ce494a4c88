#include "ReferenceMath.h"
#include "SpanAgreement.h"

#include "pipeline/kernels/Gamut.h"
#include "pipeline/kernels/Grain.h"
#include "pipeline/kernels/Mono.h"
#include "pipeline/kernels/Vignette.h"
#include "pipeline/kernels/detail/VectorNoise.h"

#include <cmath>
#include <utility>
#include <vector>

using namespace kernels_test;
using pipeline::Rgba;
using pipeline::Vec2;
namespace k = pipeline::kernels;

namespace {

D3 vignetteRef(const Rgba& s, Vec2 P, Vec2 centre, k::Vec4 crop, double angle, double amount)
{
    const double dx = P.x - centre.x, dy = P.y - centre.y;
    const double qx = std::cos(angle) * dx - std::sin(angle) * dy - crop.x;
    const double qy = std::sin(angle) * dx + std::cos(angle) * dy - crop.y;
    const double px = qx / std::max(crop.z, 1.0f), py = qy / std::max(crop.w, 1.0f);
    const double radius = std::hypot(px, py) / std::sqrt(2.0);
    const double t = clamp01((radius - 0.35) / 0.65);
    const double mask = t * t * t * (t * (6 * t - 15) + 10);
    double gain = std::exp2(2 * amount * mask);
    if (amount > 0) {
        const double y = std::max(luminance(rgb(s)), 0.0);
        gain = std::max(1.0, gain / (1 + y * (gain - 1)));
    }
    return rgb(s) * gain;
}

// The grain's hash is defined by float arithmetic (its pattern is the rounding of products), so
// the reference computes the hash itself in float, and everything around it in double.
float hashRef(float px, float py)
{
    float x = px * 0.1031f, y = py * 0.1030f;
    x -= std::floor(x);
    y -= std::floor(y);
    const float d = x * (y + 33.33f) + y * (x + 33.33f);
    x += d;
    y += d;
    const float h = (x + y) * x;
    return h - std::floor(h);
}

double noiseRef(double px, double py)
{
    const double ix = std::floor(px), iy = std::floor(py);
    double fx = px - ix, fy = py - iy;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    const auto h = [](double x, double y) { return double(hashRef(float(x), float(y))); };
    return mix(mix(h(ix, iy), h(ix + 1, iy), fx), mix(h(ix, iy + 1), h(ix + 1, iy + 1), fx), fy) - 0.5;
}

D3 grainRef(const Rgba& s, Vec2 P, k::Vec4 g, D3 m)
{
    const double x = P.x / g.z, y = P.y / g.z;
    const double fine = noiseRef(x / g.y, y / g.y) * std::min(1.0, double(g.y) * g.z);
    const double medium = noiseRef(x / (2 * g.y) + 41, y / (2 * g.y) + 17) * std::min(1.0, 2.0 * g.y * g.z);
    const double coarse = noiseRef(x / (4 * g.y) - 23, y / (4 * g.y) + 59) * std::min(1.0, 4.0 * g.y * g.z);
    const double n = 1.4 * (m.x * fine + m.y * medium + m.z * coarse);
    const double L = luminance(rgb(s));
    const double l = std::pow(std::max(L, 0.0) + 0.000001, 1 / 2.2);
    const double strength = 0.3 + 2.4 * clamp01(l) * (1 - clamp01(l));
    const double ln = std::max(l + n * g.x * 0.14 * strength, 0.0);
    const double Ln = std::pow(ln, 2.2);
    D3 c = rgb(s) * std::min(Ln / std::max(L, 0.000001), 64.0);
    return c + std::max(Ln - luminance(c), 0.0);
}

const Vec2 kPositions[] = {{0.5f, 0.5f}, {100.5f, 37.5f}, {999.5f, 1499.5f}, {2047.5f, 3.5f}, {1280.5f, 800.5f}, {5999.5f, 3999.5f}};

} // namespace

TEST(QvVignette, MatchesReferenceAcrossPositionsCropsAndAngles)
{
    struct Params {
        Vec2 centre;
        k::Vec4 crop;
        double angle, amount;
    };
    const Params params[] = {
        {{1000, 750}, {0, 0, 1000, 750}, 0, -0.6},
        {{1000, 750}, {120, -80, 600, 400}, 0.2, -1.0},
        {{3000, 2000}, {-500, 300, 1500, 1200}, -0.35, 0.8},
        {{1000, 750}, {0, 0, 1000, 750}, 0, 1.0},
        {{10, 10}, {0, 0, 0.2f, 0.5f}, 0.1, -0.3},  // half sizes below a pixel count as 1
    };
    for (const Params& p : params) {
        const k::qvVignette kernel(p.centre, p.crop, {float(std::cos(p.angle)), float(std::sin(p.angle))}, float(p.amount));
        for (Vec2 P : kPositions) {
            for (const Sample& sample : colourTable()) {
                SCOPED_TRACE(testing::Message() << sample.name << " at " << P.x << "," << P.y << " amount " << p.amount);
                expectNear(kernel(sample.pixel, P), vignetteRef(sample.pixel, P, p.centre, p.crop, p.angle, p.amount),
                           sample.pixel.a, 2e-5);
            }
        }
    }
}

TEST(QvVignette, BrighteningNeverDarkensAboveWhiteAndTheCentreIsUntouched)
{
    const k::qvVignette kernel({1000, 750}, {0, 0, 1000, 750}, {1, 0}, 1.0f);
    const Rgba bright{4.0f, 3.0f, 2.0f, 1};
    const Rgba corner = kernel(bright, {0.5f, 0.5f});
    EXPECT_GE(corner.r, bright.r);
    EXPECT_GE(corner.b, bright.b);
    EXPECT_EQ(kernel(bright, {1000.0f, 750.0f}), bright);
}

TEST(QvVignette, SpanFormAgreesWithThePixelForm)
{
    // Spans from inside the clear centre out past the crop's corner; amounts far beyond any
    // slider's take the span form that guards 2^x at its ends.
    const std::vector<Rgba> photo = spanSamples();
    const std::pair<Vec2, float> centresAndAmounts[] = {
        {{100, 40}, -0.6f}, {{200, 60}, 1.0f}, {{150, -30}, 0.4f}, {{100, 40}, -80.0f}, {{200, 60}, 80.0f}};
    for (const auto& [centre, amount] : centresAndAmounts) {
        const k::qvVignette kernel(centre, {10, -5, 160, 90}, {0.9553365f, 0.2955202f}, amount);
        SCOPED_TRACE(testing::Message() << "amount " << amount);
        expectSpanAgrees(kernel, {photo}, [&](std::size_t i, Vec2 P) { return kernel(photo[i], P); }, 2e-5f, {-20.5f, 30.5f});
    }
}

TEST(VignetteThenGamut, IsTheVignetteThenTheGamutBitForBit)
{
    // Rows through the clear centre and rows past it, spans of every length from 1 to 128,
    // and colours outside Display P3 among them.
    const std::vector<Rgba> photo = spanSamples();
    const int count = int(photo.size());
    for (const auto& [centre, amount] :
         {std::pair<Vec2, float>{{100, 40}, -0.6f}, {{200, 60}, 1.0f}, {{100, 40}, -80.0f}}) {
        const k::qvVignette vignette(centre, {10, -5, 160, 90}, {0.9553365f, 0.2955202f}, amount);
        const k::vignetteThenGamut kernel(vignette);
        for (const float row : {40.5f, -20.5f}) {
            for (const SpanVariant variant : supportedSpanVariants()) {
                SCOPED_TRACE(testing::Message() << "amount " << amount << ", row " << row << ", "
                                                << spanVariantName(variant));
                pipeline::detail::capSpanVariants(variant);
                std::vector<Rgba> vignetted(photo.size()), inTurn(photo.size()), fused(photo.size());
                int length = 1;
                for (int x = 0; x < count; x += length, length = (length + 36) % 128 + 1) {
                    const int n = std::min(length, count - x);
                    const Vec2 first{40.5f + float(x), row};
                    const Rgba* in = photo.data() + x;
                    const Rgba* mid = vignetted.data() + x;
                    vignette.applySpan(&in, first, n, vignetted.data() + x);
                    k::qvGamut{}.applySpan(&mid, first, n, inTurn.data() + x);
                    kernel.applySpan(&in, first, n, fused.data() + x);
                }
                for (std::size_t i = 0; i < photo.size(); ++i)
                    EXPECT_TRUE(isBitIdentical(fused[i], inTurn[i])) << "pixel " << i;
            }
        }
    }
    pipeline::detail::capSpanVariants(SpanVariant::avx512);
}

TEST(VellomarineGrain, MatchesReferenceAtExactGrainSizesAndScales)
{
    // Power-of-two sizes and scales keep the noise lattice coordinates exact in float.
    struct Params {
        k::Vec4 g;
        D3 weights;
    };
    const Params params[] = {
        {{0.5f, 1.0f, 1.0f, 0}, {0.2, 0.95, 0.2}},
        {{1.0f, 0.5f, 1.0f, 0}, {0.6, 0.6, 0.5}},
        {{0.8f, 2.0f, 0.25f, 0}, {0.1, 0.4, 0.9}},
        {{0.3f, 0.5f, 0.5f, 0}, {0.7, 0.7, 0.1}},
    };
    for (const Params& p : params) {
        const k::vellomarineGrain kernel(p.g, {float(p.weights.x), float(p.weights.y), float(p.weights.z)});
        for (Vec2 P : kPositions) {
            for (const Sample& sample : colourTable()) {
                SCOPED_TRACE(testing::Message() << sample.name << " at " << P.x << "," << P.y << " size " << p.g.y);
                expectNear(kernel(sample.pixel, P), grainRef(sample.pixel, P, p.g, p.weights), sample.pixel.a, 2e-5);
            }
        }
    }
}

TEST(VellomarineGrain, NoiseHelpersStayInTheirRanges)
{
    using namespace pipeline::kernels::detail;
    for (float x : {-2.5f, -1.0f, -0.0f, 0.0f, 0.75f, 12345.5f, -8388607.5f, 8388607.5f, 4194305.0f, -4194304.5f, 8388608.0f, 3e9f, -3e9f,
                    INFINITY, -INFINITY}) {
        EXPECT_EQ(floorFast(x), std::floor(x)) << x;
        EXPECT_EQ(vfloor(x), std::floor(x)) << x;
    }
    EXPECT_TRUE(std::isnan(floorFast(NAN)));
    EXPECT_TRUE(std::isnan(vfloor(NAN)));
    for (float x : {0.0f, 0.25f, 0.5f, 1.0f, 2.5f, 3.5f, 9716.99f, 4194304.5f, 8388607.5f, 8388608.0f})
        EXPECT_EQ(PortableFloor::floorSmallNonNegative(x), std::floor(x)) << x;
    EXPECT_TRUE(std::isnan(PortableFloor::floorSmallNonNegative(NAN)));
    for (int i = 0; i < 4000; ++i) {
        const float x = float(i) * 1.37f - 900.0f, y = float(i % 97) * 3.11f + float(i) * 0.5f;
        const float h = qvHash(std::floor(x), std::floor(y));
        ASSERT_GE(h, 0.0f);
        ASSERT_LT(h, 1.0f);
        const float n = qvValueNoise(x, y);
        ASSERT_GE(n, -0.5f);
        ASSERT_LE(n, 0.5f);
    }
}

TEST(VellomarineGrain, SpanNoiseIsThePixelNoiseBitForBit)
{
    using namespace pipeline::kernels::detail;
    for (int i = 0; i < 4000; ++i) {
        const float x = float(i) * 1.37f - 900.0f, y = float(i % 97) * 3.11f - float(i) * 0.5f;
        ASSERT_EQ(vvalueNoise<PortableFloor>(x, noiseRow(y)), qvValueNoise(x, y)) << x << "," << y;
        ASSERT_EQ(vvalueNoise<RoundingFloor>(x, noiseRow(y)), qvValueNoise(x, y)) << x << "," << y;
    }
}

TEST(VellomarineGrain, SpanFormAgreesWithThePixelForm)
{
    // Any grain size and scale: the span form must draw the same pattern, not just a similar one.
    struct Params {
        k::Vec4 g;
        k::Vec3 weights;
        Vec2 origin;
    };
    const Params params[] = {
        {{1.0f, 0.6f, 1.0f, 0}, {0.2425f, 0.9354f, 0.2425f}, {10.5f, 20.5f}},
        {{0.8f, 1.7f, 0.35f, 0}, {0.6f, 0.6f, 0.5f}, {4093.5f, 2711.5f}},
        {{-1.0f, 0.5f, 0.5f, 0}, {0.1f, 0.4f, 0.9f}, {-300.5f, -77.5f}},
    };
    const std::vector<Rgba> photo = spanSamples();
    for (const Params& p : params) {
        const k::vellomarineGrain kernel(p.g, p.weights);
        SCOPED_TRACE(testing::Message() << "size " << p.g.y << " scale " << p.g.z);
        expectSpanAgrees(kernel, {photo}, [&](std::size_t i, Vec2 P) { return kernel(photo[i], P); }, 2e-5f, p.origin);
    }
}

TEST(QvMono, SpanFormAgreesWithThePixelForm)
{
    const std::vector<Rgba> photo = spanSamples();
    const k::qvMono kernel;
    expectSpanAgrees(kernel, {photo}, [&](std::size_t i, Vec2) { return kernel(photo[i]); }, 2e-5f);
}
