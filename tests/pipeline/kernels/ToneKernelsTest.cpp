/*
 * Checks the tone and guided-filter kernels against double-precision formulas written out here,
 * then through the engine, then in span form. The reference functions recompute a pixel from the
 * source, original and guide values, while FixedSampler feeds a kernel one pixel per input and
 * records the reads, so one call serves both value checks and checks of which inputs are touched.
 * The engine test and the span tests, apart from the zero-slider one, take the kernel's own
 * per-pixel operator as their reference. They therefore prove agreement with that operator, and
 * the formula tests have to hold for that to mean anything.
 */
#include "ReferenceMath.h"
#include "SpanAgreement.h"

#include "pipeline/engine/GeneralKernel.h"
#include "pipeline/engine/Image.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/kernels/GuidedFilter.h"
#include "pipeline/kernels/VellomarineTone.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

using namespace kernels_test;
using pipeline::Rgba;
using pipeline::Vec2;
namespace k = pipeline::kernels;

namespace {

// The offset keeps black finite, at log2(0.0005) ≈ −10.97, and flattens the logarithm in deep
// shadow.
double logLuma(const Rgba& s) { return std::log2(std::max(luminance(rgb(s)), 0.0) + 0.0005); }
// A hard floor rather than an offset: anything at or below 0.0000153 gives about −16 stops, and
// values above it are unchanged.
double logNorm(const Rgba& s) { return std::log2(std::max(norm(rgb(s)), 0.0000153)); }

// Applies clarity first and brightness second; the brightness step measures the luminance that
// clarity left, so swapping them changes the result.
D3 vellomarineToneRef(const Rgba& s, const Rgba& o, const Rgba& g, k::Vec4 p)
{
    D3 c = rgb(s);
    const double y = logLuma(s);
    const double originalY = logLuma(o);
    // The guide's line (slope in red, offset in green) models the original's log luminance, and
    // the source's shift from the original is added back. That shift cancels in the detail below,
    // which is therefore the original's own departure from its model. Without a guide the base
    // equals y and the detail is zero.
    const double base = p.z > 0.5 ? g.r * originalY + g.g + (y - originalY) : y;
    const double detail = y - base;
    // Capped at 1 before the 1/2.2 power, so bases brighter than white share white's mid-tone
    // weight.
    const double pb = std::pow(std::min(std::exp2(base), 1.0), 1 / 2.2);
    if (p.y != 0)
        c = c * std::exp2(p.y * 0.7 * softLimit(detail) * midTones(pb));
    if (p.x != 0) {
        const double L = std::max(luminance(c), 0.0);
        const double l = std::pow(L, 1 / 2.2);
        // The two powers cancel, so luminance L becomes L^(2^(−0.9·p.x)). With p.x = 0.5 the
        // exponent is about 0.732 and 0.18 becomes about 0.285, a gain of 1.58 shared by the three
        // channels. White is the curve's fixed point and anything brighter is left alone; the
        // lower bound keeps the division away from zero.
        if (L > 0.000001 && l < 1)
            c = c * (std::pow(std::pow(l, std::exp2(-0.9 * p.x)), 2.2) / L);
    }
    return c;
}

/// Stands in for the engine's sampler: a fixed pixel, and a record of where it was read.
struct FixedSampler {
    Rgba value;
    // Mutable because sample is const, as the kernels take samplers they may not change. The start
    // value is a position no test here passes, so a missing read shows.
    mutable Vec2 lastPosition{-1, -1};
    mutable int reads = 0;

    Rgba sample(Vec2 p) const
    {
        lastPosition = p;
        ++reads;
        return value;
    }
};

} // namespace

TEST(GuidedFilterSteps, MatchReferenceFormulas)
{
    for (const Sample& sample : colourTable()) {
        SCOPED_TRACE(sample.name);
        const double y = logLuma(sample.pixel);
        expectNear(k::qvLogLuma{}(sample.pixel), D3{y, y * y, 0}, 1, 1e-5);
        const double n = logNorm(sample.pixel);
        expectNear(k::rawLogNorm{}(sample.pixel), D3{n, n * n, 0}, 1, 1e-5);
    }
    // Blurred (mean, mean of squares) pairs: flat, textured, and one whose rounding left the
    // mean of squares below the squared mean.
    const Rgba moments[] = {{-3.0f, 9.0f, 0, 1}, {-3.0f, 9.8f, 0, 1}, {1.5f, 4.0f, 0, 1}, {-6.0f, 35.9f, 0, 1}};
    for (const Rgba& m : moments) {
        for (float eps : {0.12f, 0.01f, 1.0f}) {
            // Clamped because rounding can put the mean of squares below the squared mean: {−6,
            // 35.9} gives −0.1, hence a = 0 and an offset equal to the mean. For {−3, 9.8} with
            // eps 0.12 the variance is 0.8, so a ≈ 0.87 and the offset is about −0.39.
            const double variance = std::max(m.g - double(m.r) * m.r, 0.0);
            const double a = variance / (variance + eps);
            expectNear(k::qvGuideAB(eps)(m), D3{a, m.r - a * m.r, 0}, 1, 1e-6);
            expectNear(k::rawGuide(eps)(m), D3{a, m.r * (1 - a), 0}, 1, 1e-6);
        }
    }
    const Rgba y{-2.0f, 4.0f, 0, 1}, ab{0.7f, -0.4f, 0, 1};
    // The model applied to the value: −1.4 − 0.4 = −1.8, whose square 3.24 is expected beside it
    // for the next blur's moments.
    const double f = 0.7 * -2.0 - 0.4;
    expectNear(k::rawApplyAB{}(y, ab), D3{f, f * f, 0}, 1, 1e-6);
    // The model passes through unchanged and the third channel carries what it fails to explain:
    // −1 − (−1.1) = 0.1.
    expectNear(k::rawMidDetail{}(ab, Rgba{-1.0f, 0, 0, 1}), D3{0.7, -0.4, -1.0 - (0.7 * -1.0 - 0.4)}, 1, 1e-6);
}

TEST(VellomarineTone, MatchesReferenceForClarityAndBrightness)
{
    // Covers clarity alone, brightness alone, both together, and clarity with the guide switched
    // off.
    const k::Vec4 params[] = {{0, 0.6f, 1, 0}, {0, -0.8f, 1, 0}, {0.5f, 0, 0, 0}, {-0.7f, 0, 0, 0},
                              {0.4f, 1.0f, 1, 0}, {0, 1.0f, 0, 0}};
    // Guides: flattening (a < 1) and near-identity models; original a bit darker than src.
    const Rgba guides[] = {{0.3f, -2.0f, 0, 1}, {0.95f, 0.05f, 0, 1}};
    for (const k::Vec4& p : params) {
        const k::vellomarineTone kernel(p);
        for (const Rgba& g : guides) {
            for (const Sample& sample : colourTable()) {
                // Differs from the source so that a kernel reading the source's luminance where
                // the original's belongs would miss the reference.
                const Rgba o{sample.pixel.r * 0.8f, sample.pixel.g * 0.8f, sample.pixel.b * 0.8f, sample.pixel.a};
                SCOPED_TRACE(testing::Message() << sample.name << " brightness " << p.x << " clarity " << p.y);
                const Rgba result = kernel(FixedSampler{sample.pixel}, FixedSampler{o}, FixedSampler{g}, Vec2{3.5f, 7.5f});
                expectNear(result, vellomarineToneRef(sample.pixel, o, g, p), sample.pixel.a, 2e-5);
            }
        }
    }
}

TEST(VellomarineTone, WithoutAGuideClarityChangesNothing)
{
    const k::vellomarineTone kernel({0, 1.0f, 0, 0});
    for (const Sample& sample : colourTable()) {
        // The original and guide are far from the source on purpose: if either leaked into the
        // result, the tight tolerance would catch it.
        const Rgba result = kernel(FixedSampler{sample.pixel}, FixedSampler{{9, 9, 9, 1}}, FixedSampler{{0.1f, -5, 0, 1}}, {});
        expectNear(result, rgb(sample.pixel), sample.pixel.a, 1e-7);
    }
}

TEST(VellomarineTone, SamplesEveryInputAtTheOutputPositionAndAsksForTheSameRegion)
{
    // Both sliders are non-zero and the guide is on, since the kernel may skip inputs it doesn't
    // need.
    const k::vellomarineTone kernel({0.3f, 0.5f, 1, 0});
    const FixedSampler src{{0.3f, 0.2f, 0.1f, 1}}, original{{0.25f, 0.2f, 0.1f, 1}}, guide{{0.5f, -1, 0, 1}};
    const Vec2 p{12.5f, 40.5f};
    kernel(src, original, guide, p);
    for (const FixedSampler* sampler : {&src, &original, &guide}) {
        EXPECT_EQ(sampler->lastPosition, p);
        EXPECT_EQ(sampler->reads, 1);
    }

    // Reading each input just at the output position means a tile needs the same rectangle of
    // every input, with no margin.
    const pipeline::Rect tile{256, 128, 512, 384};
    for (std::size_t input = 0; input < k::vellomarineTone::kInputCount; ++input)
        EXPECT_EQ(k::vellomarineTone::regionOfInterest(input, tile), tile);
}

TEST(VellomarineTone, ZeroParametersReturnTheSampleExactlyAndSkipTheOtherInputs)
{
    // The guide flag stays on, so it alone must not trigger a read of the other inputs.
    const k::vellomarineTone kernel({0, 0, 1, 0});
    const FixedSampler original{{1, 1, 1, 1}}, guide{{1, 0, 0, 1}};
    for (const Sample& sample : colourTable())
        EXPECT_TRUE(isBitIdentical(kernel(FixedSampler{sample.pixel}, original, guide, {}), sample.pixel)) << sample.name;
    // These two samplers outlive the loop, so their counters cover the whole table.
    EXPECT_EQ(original.reads + guide.reads, 0);
}

TEST(VellomarineTone, RendersThroughTheEngineAsAGeneralKernel)
{
    // A 4 × 3 image, its darker original and a flattening guide: the engine's result must be the
    // kernel's own at every pixel centre.
    const int width = 4, height = 3;
    auto src = std::make_shared<std::vector<Rgba>>();
    // Red rises with every pixel, from 0.02 to 0.79, so a flipped, shifted or transposed result
    // cannot match.
    for (int i = 0; i < width * height; ++i)
        src->push_back({0.02f + 0.07f * float(i), 0.05f + 0.03f * float(i % 4), 0.1f, 1});
    auto original = std::make_shared<std::vector<Rgba>>(*src);
    for (Rgba& p : *original)
        p = {p.r * 0.7f, p.g * 0.7f, p.b * 0.7f, 1};
    const pipeline::Image srcImage = pipeline::Image::fromPixels(src, width, height);
    const pipeline::Image originalImage = pipeline::Image::fromPixels(original, width, height);
    const pipeline::Image guideImage = pipeline::Image::constant({0.4f, -1.5f, 0, 1});

    const k::vellomarineTone kernel({0.3f, 0.8f, 1, 0});
    const pipeline::Image toned = pipeline::applyGeneralKernel(
        kernel, srcImage.extent(), std::array<pipeline::Image, 3>{srcImage, originalImage, guideImage},
        &k::vellomarineTone::regionOfInterest);
    const auto context = pipeline::RenderContext::make({"kernels-test"});
    const std::vector<Rgba> pixels = context->renderPixels(toned, {0, 0, width, height});
    // Fatal on mismatch, because the loops below index the pixels by the source's size.
    ASSERT_EQ(pixels.size(), src->size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y * width + x);
            const Rgba expected = kernel(FixedSampler{(*src)[i]}, FixedSampler{(*original)[i]},
                                         FixedSampler{{0.4f, -1.5f, 0, 1}}, Vec2{float(x) + 0.5f, float(y) + 0.5f});
            expectNear(pixels[i], rgb(expected), 1, 1e-6);
        }
    }
}

TEST(VellomarineTone, SpanFormAgreesWithThePixelForm)
{
    // Different seeds but equal lengths, which expectSpanAgrees relies on when it takes its count
    // from the first input.
    const std::vector<Rgba> src = spanSamples(), original = spanSamples(1), awkwardGuide = spanSamples(2);
    // A plausible guide too: slopes in [0, 1], offsets near the log luminance they model.
    std::vector<Rgba> guide;
    // Periods 11 and 37 share no factor, so no slope and offset pair repeats within the 317
    // samples.
    for (std::size_t i = 0; i < src.size(); ++i)
        guide.push_back({float(i % 11) / 10.0f, -8.0f + float(i % 37) * 0.25f, 0, 1});
    const k::Vec4 params[] = {{0, 0.6f, 1, 0}, {0, -0.8f, 1, 0}, {0, 1.0f, 0, 0},   {0.5f, 0, 0, 0},
                              {-0.7f, 0, 0, 0}, {0.4f, 1.0f, 1, 0}, {-0.3f, -0.5f, 0, 0}};
    for (const k::Vec4& p : params) {
        const k::vellomarineTone kernel(p);
        for (const std::vector<Rgba>* g : std::array<const std::vector<Rgba>*, 2>{&guide, &awkwardGuide}) {
            SCOPED_TRACE(testing::Message() << "brightness " << p.x << " clarity " << p.y << " guide " << p.z);
            expectSpanAgrees(kernel, {src, original, *g}, [&](std::size_t i, Vec2 at) {
                return kernel(FixedSampler{src[i]}, FixedSampler{original[i]}, FixedSampler{(*g)[i]}, at);
            }, 2e-5f);
        }
    }
    // Zero sliders return every sample exactly.
    const k::vellomarineTone still({0, 0, 1, 0});
    // At zero tolerance the values must compare equal, with NaN accepted where the sample is NaN.
    expectSpanAgrees(still, {src, original, guide}, [&](std::size_t i, Vec2) { return src[i]; }, 0.0f);
}

TEST(GuidedFilterSteps, SpanFormsAgreeWithThePixelForms)
{
    const std::vector<Rgba> src = spanSamples(0);
    const std::vector<Rgba> other = spanSamples(3);
    // Blurred (mean, mean of squares) pairs as the guides meet them: log values from −16 (the
    // floor) to +4 stops over variances from slightly negative (rounding) to a few stops², where
    // the variance is a small difference of large squares; then the awkward samples.
    std::vector<Rgba> moments;
    for (int i = 0; i < 400; ++i) {
        const float mean = -16.0f + 20.0f * float(i) / 399.0f;
        // The factor runs from −1 to 5, zero included, and the power of two from 2^−10 to 4, so
        // both periods mix signs and scales.
        const float variance = float(i % 7 - 1) * std::exp2(float(i % 13) - 10.0f);
        moments.push_back({mean, mean * mean + variance, 0.0f, 1.0f});
    }
    moments.insert(moments.end(), src.begin(), src.end());
    // Reversed so that the awkward samples in one input meet ordinary log values in the other, and
    // a NaN on one side doesn't hide a fault on the other.
    const std::vector<Rgba> models(moments.rbegin(), moments.rend());
    const std::vector<Rgba> values(moments.begin(), moments.begin() + std::ptrdiff_t(models.size()));

    // The returned function holds references, so a temporary kernel is fine within the calling
    // statement, but the function must not be kept beyond it.
    const auto one = [](const auto& kernel, const std::vector<Rgba>& in) {
        return [&kernel, &in](std::size_t i, Vec2) { return kernel(in[i]); };
    };
    const auto two = [](const auto& kernel, const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
        return [&kernel, &a, &b](std::size_t i, Vec2) { return kernel(a[i], b[i]); };
    };
    expectSpanAgrees(k::qvLogLuma{}, {src}, one(k::qvLogLuma{}, src), 2e-6f);
    expectSpanAgrees(k::rawLogNorm{}, {other}, one(k::rawLogNorm{}, other), 2e-6f);
    for (float eps : {0.12f, 0.05f, 0.01f}) {
        SCOPED_TRACE(testing::Message() << "eps " << eps);
        const k::qvGuideAB display(eps);
        const k::rawGuide scene(eps);
        expectSpanAgrees(display, {moments}, one(display, moments), 1e-6f);
        expectSpanAgrees(scene, {moments}, one(scene, moments), 1e-6f);
    }
    // The value comes first and the model second; rawMidDetail below takes them the other way
    // round, and the spans must follow the same order as the operator.
    expectSpanAgrees(k::rawApplyAB{}, {values, models}, two(k::rawApplyAB{}, values, models), 1e-6f);
    expectSpanAgrees(k::rawMidDetail{}, {models, values}, two(k::rawMidDetail{}, models, values), 1e-6f);
}
