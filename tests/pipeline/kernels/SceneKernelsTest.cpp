/*
 * Checks scene-referred pixel kernels in two steps: the call operator against double-precision
 * formulas written out here, then the span form against the call operator. The reference functions
 * take the same float pixels as the kernels, so rounding of the input is common to both sides and
 * only the kernel's own arithmetic is measured. Cases where a kernel must not touch a pixel are
 * compared bit for bit. The last test compares a chain that fuses several stages with the same
 * stages run one by one, in the order expand, gain, tone, compress, under each supported span
 * variant.
 */
#include "ReferenceMath.h"
#include "SpanAgreement.h"

#include "pipeline/kernels/RawColour.h"
#include "pipeline/kernels/RawGain.h"
#include "pipeline/kernels/SceneHaze.h"
#include "pipeline/kernels/SceneShoulder.h"
#include "pipeline/kernels/SceneTone.h"
#include "pipeline/kernels/SceneToneChain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace kernels_test;
using pipeline::Rgba;
namespace k = pipeline::kernels;

namespace {

// About -2.474. Subtracting it from a log2 level gives stops from middle grey, the unit of every d
// below.
const double kGreyStops = std::log2(0.18);

// Shadow slider to stops, in three lines that meet at 0 and at 1: -0.8 gives -1.2, 1 gives 3.3 and
// 1.6 gives 4.14.
double shadowEV(double sh) { return sh > 1 ? 3.3 + 1.4 * (sh - 1) : (sh > 0 ? sh * 3.3 : sh * 1.5); }

double rawGainStopsRef(double d, double sh, double hi)
{
    const double deep = 0.6 + 0.4 * smoothstep(-10.5, -7.5, d);
    const double shadow = (1 - smoothstep(-7.0, 0.0, d)) * deep * shadowEV(sh);
    return shadow + smoothstep(0.0, 4.0, d) * hi * (hi < 0 ? 1.75 : 0.8);
}

D3 rawGainRef(const Rgba& s, const Rgba& g, double sh, double hi, double shift)
{
    // The floor keeps the logarithm finite for black; it lies near -16 stops.
    const double y = std::log2(std::max(norm(rgb(s)), 0.0000153));
    // The guide is a linear model of the log level: slope in r, offset in g. With slope 1 the
    // shift drops out, and the flatter the model, the more the shift counts.
    const double d = g.r * y + g.g + (1 - g.r) * shift - kGreyStops;
    const double deep = 0.6 + 0.4 * smoothstep(-10.5, -7.5, d);
    const double shadow = (1 - smoothstep(-7.0, 0.0, d)) * deep * shadowEV(sh);
    const double highlight = smoothstep(0.0, 4.0, d) * hi * (hi < 0 ? 1.75 : 0.8);
    // Compresses the guide's detail so that it stays within ±1/0.6: 2.0 becomes 0.909 and -0.5
    // becomes -0.385.
    const double mid = g.b / (1 + std::abs(g.b) * 0.6);
    // Only a positive shadow lift brings detail with it; with a darkening shadow slider this term
    // is zero.
    const double structure = std::max(shadow, 0.0) * 0.4 * mid;
    return rgb(s) * std::exp2(shadow + highlight + structure);
}

// Contrast around grey: the slope is k at d = 0 and returns to 1 far from it, where the curve runs
// parallel to the input at an offset of (k - 1) * 1.6 stops. It rises for any k above 0, and k = 1
// leaves d as it is.
double sceneCurveRef(double d, double k) { return d + (k - 1) * 1.6 * std::tanh(std::clamp(d / 1.6, -9.0, 9.0)); }

// Works on log luminance and applies the outcome as one gain to all channels, which keeps their
// ratios. In e, x and y are the dark and bright ends in stops from grey, z is the width of the
// range above the dark end and w the width of the range below the bright end.
D3 sceneToneRef(const Rgba& s, double contrast, double whites, double blacks, k::Vec4 e)
{
    const double Y = luminance(rgb(s));
    if (Y <= 0)
        return rgb(s);
    const double y = std::log2(std::max(Y, 0.0000001));
    const double kk = contrast > 0 ? std::exp2(contrast * 0.75) : std::exp2(contrast * 0.6);
    const double d = sceneCurveRef(y - kGreyStops, kk);
    // The range limits pass through the same contrast curve as the pixel, so the black and white
    // ranges cover the same pixels whatever the contrast.
    const double lo = sceneCurveRef(e.x, kk), blackTop = sceneCurveRef(e.x + e.z, kk);
    const double hi = sceneCurveRef(e.y, kk), whiteBottom = sceneCurveRef(e.y - e.w, kk);
    const double dark = 1 - smoothstep(lo, blackTop, d);
    const double bright = smoothstep(whiteBottom, hi, d);
    // Lifting blacks flattens the tone across the black range. A smoothstep's steepest slope is
    // 1.5 over its width, so limiting the lift to half the width takes at most 0.75 off the slope
    // of 1 for sliders up to 1, and tones keep their order. Lowering whites is limited likewise on
    // the next line; the opposite directions steepen the tone and need no such limit.
    const double gb = blacks > 0 ? blacks * std::min(1.5, 0.5 * (blackTop - lo)) : blacks * 2.5;
    const double gw = whites < 0 ? whites * std::min(1.5, 0.5 * (hi - whiteBottom)) : whites * 1.25;
    return rgb(s) * std::exp2(kGreyStops + d - y + gb * dark + gw * bright);
}

// Expands display norms to scene norms and scales all channels by the same ratio, which keeps the
// colour's proportions.
D3 bitmapToSceneRef(const Rgba& s)
{
    const double n = norm(rgb(s));
    if (n <= 0.36)
        return rgb(s);
    // The curve leaves the knee at 0.36 with slope 1, and a norm of 0.68 maps to 1.0. It would
    // divide by zero at n = 1, so from 0.98 a straight line through the origin takes over; both
    // forms give 20.2 there.
    const double x = n <= 0.98 ? 0.36 + 0.64 * (n - 0.36) / (1 - n) : 20.2 * n / 0.98;
    return rgb(s) * (x / n);
}

// Estimates a haze depth from 0 to 1, then either removes that much of the air colour or mixes
// some in. In the model, r is the slope over the pixel's brightness relative to the air, g the
// offset and b the upper limit of the depth.
D3 sceneHazeRef(const Rgba& s, const Rgba& model, double amount, D3 air)
{
    D3 c = rgb(s);
    // Only the divisions use this floored copy, so a zero air channel stays finite; the mixing
    // below uses air itself.
    const D3 safeAir{std::max(air.x, 1e-6), std::max(air.y, 1e-6), std::max(air.z, 1e-6)};
    const D3 rel{std::max(c.x, 0.0) / safeAir.x, std::max(c.y, 0.0) / safeAir.y, std::max(c.z, 0.0) / safeAir.z};
    const double guide = std::min((rel.x + rel.y + rel.z) / 3, 1.5);
    const double depth = clamp01(std::min(model.r * guide + model.g, double(model.b)));
    if (amount > 0) {
        // The smallest t at which the darkest channel, relative to the air, lands on zero rather
        // than below it. A channel already negative raises this to 1, and t = 1 leaves the pixel
        // as it came.
        const double floor = clamp01(1 - std::min({c.x / safeAir.x, c.y / safeAir.y, c.z / safeAir.z}));
        const double t = std::max(std::max(1 - 0.85 * amount * depth, 0.2), floor);
        c = (c - air) * (1 / t) + air;
        return luminance(c) < 0 ? D3{} : c;
    }
    // Here amount is zero or negative and squaring drops the sign: -1 at full depth mixes in 0.35
    // of the air, -0.5 only 0.0875. At zero the veil vanishes and the pixel is returned as it is.
    const double veil = 0.35 * amount * amount * depth;
    return c + (air - c) * veil;
}

// Pulls a brightened shadow back towards the colour of its reference without changing its
// luminance: both ends of the blend have the luminance of s.
D3 rawColourRef(const Rgba& s, const Rgba& ref)
{
    const double before = luminance(rgb(ref));
    const double after = luminance(rgb(s));
    // Written as a negated conjunction so that NaN, for which every comparison is false, also
    // returns the sample.
    if (!(before > 0.00001 && before < 0.18 && after > before))
        return rgb(s);
    const double lift = std::log2(after) - std::log2(before);
    // Three ramps multiply: the pull grows over the first half stop of lift, fades out as the
    // reference nears 0.18 and fades in just above black. From luminance 0.04 to 0.08, one stop,
    // all three are 1 and the result is the reference doubled.
    const double weight = smoothstep(0, 0.5, lift) * (1 - smoothstep(0.09, 0.18, before)) * smoothstep(0.00001, 0.0001, before);
    const D3 stable = rgb(ref) * (after / before);
    return rgb(s) + (stable - rgb(s)) * weight;
}

// Guides: identity base (a = 1, b = 0), a flattening model, and a strong one with detail.
const Rgba kGuides[] = {{1, 0, 0, 1}, {0.6f, -1.2f, 0.3f, 1}, {0.2f, -3.0f, -0.5f, 1}, {0.9f, 0.4f, 2.0f, 1}};

} // namespace

TEST(RawGain, MatchesReferenceAcrossColoursGuidesAndSliders)
{
    struct Params {
        float sh, hi, shift;
    };
    // The shadow values reach each piece of shadowEV, including its joints at 0 and 1, and the
    // highlight values take both signs.
    const Params params[] = {{0.5f, 0, 0}, {1.0f, -0.5f, 0.4f}, {1.6f, 0.7f, -1.0f}, {-0.8f, -1.0f, 0}, {0, 1.0f, 2.0f}};
    for (const Params& p : params) {
        const k::rawGain kernel(p.sh, p.hi, p.shift);
        for (const Rgba& guide : kGuides) {
            for (const Sample& sample : colourTable()) {
                SCOPED_TRACE(testing::Message() << sample.name << " sh " << p.sh << " hi " << p.hi << " guide a " << guide.r);
                expectNear(kernel(sample.pixel, guide), rawGainRef(sample.pixel, guide, p.sh, p.hi, p.shift), sample.pixel.a, 1e-5);
            }
        }
    }
}

TEST(RawGain, ToneStopsAreTheShadowAndHighlightTerms)
{
    const float sliders[][2] = {{0.5f, -0.5f}, {1.5f, 0.8f}, {-1.0f, -1.0f}};
    for (const auto& [sh, hi] : sliders) {
        const k::rawGain kernel(sh, hi, 0);
        // The levels fall on each part of the curve: below the deep ramp (-12), halfway along it
        // (-9), in the shadow falloff, at grey, where both terms vanish, in the highlight ramp and
        // past its end (6).
        for (double d : {-12.0, -9.0, -6.0, -2.5, 0.0, 1.0, 3.0, 6.0})
            EXPECT_NEAR(kernel.toneStops(float(d)), rawGainStopsRef(d, sh, hi), 1e-5) << "d " << d << " sh " << sh;
    }
}

TEST(SceneTone, MatchesReferenceAcrossColoursAndSliders)
{
    struct Params {
        float contrast, whites, blacks;
        k::Vec4 e;
    };
    // In the third set the black and white ranges meet at -1 stop, and both sliders push in the
    // direction where the width limits the gain.
    const Params params[] = {
        {0.5f, 0.3f, -0.4f, {-6.0f, 2.5f, 3.0f, 2.0f}},
        {-0.6f, -0.5f, 0.5f, {-5.0f, 3.0f, 2.0f, 1.5f}},
        {1.0f, -1.0f, 1.0f, {-2.5f, 0.5f, 1.5f, 1.5f}},
        {0, 0.8f, -0.2f, {-8.0f, 4.0f, 3.0f, 3.0f}},
    };
    for (const Params& p : params) {
        const k::sceneTone kernel(p.contrast, p.whites, p.blacks, p.e);
        for (const Sample& sample : colourTable()) {
            SCOPED_TRACE(testing::Message() << sample.name << " contrast " << p.contrast);
            expectNear(kernel(sample.pixel), sceneToneRef(sample.pixel, p.contrast, p.whites, p.blacks, p.e),
                       sample.pixel.a, 2e-5);
        }
    }
}

TEST(SceneTone, NonPositiveLuminancePassesUnchanged)
{
    const k::sceneTone kernel(0.7f, 0.4f, -0.3f, {-6.0f, 2.5f, 3.0f, 2.0f});
    // The second pixel has positive green and blue, yet its luminance is about -0.024. There is no
    // logarithm to take, so the pixel must come back with the same bits.
    for (const Rgba& s : {Rgba{0, 0, 0, 1}, Rgba{-0.3f, 0.05f, 0.05f, 1}, Rgba{0, 0, 0, 0}})
        EXPECT_TRUE(isBitIdentical(kernel(s), s));
}

TEST(SceneShoulder, MatchesReferenceAndRoundTripsAcrossTheJoin)
{
    const k::bitmapToScene toScene;
    const k::sceneToBitmap toBitmap;
    // Display norms either side of the knee (0.36) and of the join (0.98 ↔ 20.2), on a grey
    // and on a coloured axis.
    for (double n : {0.3, 0.37, 0.5, 0.8, 0.97, 0.979, 0.98, 0.981, 0.99, 1.0, 1.2, 2.0, 5.0}) {
        for (D3 direction : {D3{1, 1, 1}, D3{1.3, 0.9, 0.55}}) {
            // Dividing by the direction's own norm gives the pixel norm n on both axes, so each
            // listed value meets the same branch in grey and in colour.
            const D3 c = direction * (n / norm(direction));
            const Rgba s{float(c.x), float(c.y), float(c.z), 1};
            SCOPED_TRACE(testing::Message() << "n " << n << " red " << c.x);
            const Rgba scene = toScene(s);
            expectNear(scene, bitmapToSceneRef(s), 1, 1e-5);
            expectNear(toBitmap(scene), rgb(s), 1, 1e-5);
        }
    }
    // Scene norms either side of 20.2 come back from display values.
    for (double x : {0.5, 4.0, 20.0, 20.19, 20.2, 20.21, 40.0, 300.0}) {
        // The norm of this pixel is about 1.0033 times x, so 20 gives 20.07, still below the join,
        // and 20.19 already gives 20.26. Just below the join the expansion has a slope near 1024,
        // which magnifies the rounding of the display value about fifty times in relative terms;
        // hence a wider tolerance than above.
        const Rgba s{float(x * 1.1), float(x), float(x * 0.9), 1};
        SCOPED_TRACE(testing::Message() << "x " << x);
        expectNear(toScene(toBitmap(s)), rgb(s), 1, 3e-5);
    }
}

TEST(SceneShoulder, NormsAtOrBelowTheKneeAreUntouchedByBoth)
{
    const k::bitmapToScene toScene;
    const k::sceneToBitmap toBitmap;
    // The norm decides, not the largest channel: the second pixel has red at 0.6 but a norm of
    // only 0.352.
    for (const Rgba& s : {Rgba{0.35f, 0.35f, 0.35f, 1}, Rgba{0.6f, 0.1f, 0.05f, 1}, Rgba{0, 0, 0, 0},
                          Rgba{-0.2f, 0.3f, 0.1f, 0.5f}, Rgba{0.1f, 0.1f, 0.1f, 1}}) {
        EXPECT_TRUE(isBitIdentical(toScene(s), s));
        EXPECT_TRUE(isBitIdentical(toBitmap(s), s));
    }
}

TEST(SceneHaze, MatchesReferenceForDehazeAndAddedHaze)
{
    const D3 air{0.9, 0.92, 0.95};
    // The last model has slope 0 with offset and limit 1, so its depth is 1 for every pixel.
    const Rgba models[] = {{0.6f, 0.1f, 0.9f, 1}, {1.2f, -0.3f, 0.5f, 1}, {0.0f, 1.0f, 1.0f, 1}};
    for (float amount : {1.0f, 0.8f, 0.3f, -0.5f, -1.0f}) {
        const k::sceneHaze kernel(amount, {float(air.x), float(air.y), float(air.z)});
        for (const Rgba& model : models) {
            for (const Sample& sample : colourTable()) {
                SCOPED_TRACE(testing::Message() << sample.name << " amount " << amount << " model slope " << model.r);
                expectNear(kernel(sample.pixel, model), sceneHazeRef(sample.pixel, model, amount, air), sample.pixel.a, 2e-5);
            }
        }
    }
}

TEST(SceneHaze, AmountZeroReturnsEveryPixelUnchanged)
{
    const k::sceneHaze kernel(0.0f, {0.9f, 0.92f, 0.95f});
    for (const Sample& sample : colourTable())
        EXPECT_TRUE(isBitIdentical(kernel(sample.pixel, {0.6f, 0.1f, 0.9f, 1}), sample.pixel)) << sample.name;
}

TEST(SceneHaze, NegativeLuminanceBecomesBlackWhileANegativeChannelIsKept)
{
    const k::sceneHaze kernel(1.0f, {0.9f, 0.92f, 0.95f});
    const Rgba fullHaze{0.0f, 1.0f, 1.0f, 1};
    // The negative red forces t to 1, so the pixel reaches the luminance check unchanged, with
    // about -0.024, and turns black. Alpha is kept.
    const Rgba negativeLuminance{-0.3f, 0.05f, 0.05f, 1};
    EXPECT_EQ(kernel(negativeLuminance, fullHaze), (Rgba{0, 0, 0, 1}));

    const Rgba wideGamut{-0.02f, 0.5f, 0.45f, 1};
    const Rgba kept = kernel(wideGamut, fullHaze);
    EXPECT_LT(kept.r, 0.0f);
    expectNear(kept, sceneHazeRef(wideGamut, fullHaze, 1.0, {0.9, 0.92, 0.95}), 1, 1e-6);
}

TEST(SceneHaze, StrongDehazeTakesDarkDetailToBlackNotPastIt)
{
    const k::sceneHaze kernel(1.0f, {0.8f, 0.8f, 0.8f});
    // By depth alone t would be 0.2 and red would end at -2.7. The floor is 1 - 0.1 / 0.8 = 0.875,
    // which puts red at zero and leaves green near 0.23 and blue near 0.46. Red may miss zero by
    // rounding, so it alone gets a small allowance.
    const Rgba result = kernel({0.1f, 0.3f, 0.5f, 1}, {0.0f, 1.0f, 1.0f, 1});
    EXPECT_GE(result.r, -1e-6f);
    EXPECT_GE(result.g, 0.0f);
    EXPECT_GE(result.b, 0.0f);
}

TEST(RawColour, MatchesReferenceForLiftedShadows)
{
    // The luminances are about 0.0012 and 0.021, where the reference counts in full, 0.12 in the
    // upper fade and 0.00002 in the lower one.
    const Rgba references[] = {{0.002f, 0.001f, 0.0008f, 1}, {0.03f, 0.02f, 0.01f, 1}, {0.1f, 0.12f, 0.2f, 1},
                               {0.00003f, 0.00002f, 0.00001f, 1}};
    for (const Rgba& ref : references) {
        for (float lift : {1.0f, 1.2f, 1.5f, 3.0f, 16.0f}) {
            // The uneven factors shift the colour away from the reference, so there is something
            // to pull back. Lifts of 1.2 and 1.5 fall within and just past the half-stop ramp.
            const Rgba s{ref.r * lift * 1.1f, ref.g * lift * 0.95f, ref.b * lift, 1};
            SCOPED_TRACE(testing::Message() << "ref red " << ref.r << " lift " << lift);
            expectNear(k::rawColour{}(s, ref), rawColourRef(s, ref), 1, 1e-5);
        }
    }
}

TEST(RawColour, PassesTheSampleThroughForUnusableReferences)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Rgba s{0.05f, 0.04f, 0.03f, 1};
    struct Case {
        const char* name;
        Rgba ref;
    };
    const Case cases[] = {
        {"NaN", {nan, nan, nan, 1}},
        {"zero", {0, 0, 0, 1}},
        {"at 0.18", {0.18f, 0.18f, 0.18f, 1}},
        {"above 0.18", {0.3f, 0.3f, 0.3f, 1}},
        {"brighter than the sample", {0.06f, 0.05f, 0.04f, 1}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(isBitIdentical(k::rawColour{}(s, c.ref), s)) << c.name;
}

TEST(SceneTone, SpanFormAgreesWithThePixelForm)
{
    const std::vector<Rgba> photo = spanSamples();
    // The two kernels have opposite signs for contrast, whites and blacks, so both branches of
    // each slider are run.
    for (const k::sceneTone& kernel : {k::sceneTone(0.3f, 0.2f, -0.2f, {-6.0f, 2.5f, 3.0f, 2.0f}),
                                       k::sceneTone(-0.5f, -0.4f, 0.6f, {-5.0f, 3.0f, 2.0f, 1.5f})}) {
        expectSpanAgrees(kernel, {photo}, [&](std::size_t i, pipeline::Vec2) { return kernel(photo[i]); }, 2e-5f);
    }
}

TEST(SceneShoulder, SpanFormsAgreeWithThePixelForms)
{
    // The awkward pixels, then norms swept across the knee, the shoulder's end and beyond.
    std::vector<Rgba> photo = spanSamples();
    for (int i = 0; i < 200; ++i) {
        // The first pixel's norm runs from about 0.29 to 1.08, across 0.36 and 0.98; the second's
        // from about 6 to 21.9, across 20.2, where the compression changes form.
        const float n = 0.3f + 0.004f * float(i);
        photo.push_back({n * 1.2f, n * 0.9f, n * 0.8f, 1});
        photo.push_back({n * 21.0f, n * 20.0f, n * 19.0f, 1});
    }
    const k::bitmapToScene expand;
    expectSpanAgrees(expand, {photo}, [&](std::size_t i, pipeline::Vec2) { return expand(photo[i]); }, 1e-5f);
    const k::sceneToBitmap compress;
    expectSpanAgrees(compress, {photo}, [&](std::size_t i, pipeline::Vec2) { return compress(photo[i]); }, 1e-5f);
}

namespace {

/// Expects a two-input kernel's span form to agree with its call operator over `photo` and
/// each of `seconds` (the second input's samples, as many as the photo's).
template <class Kernel>
void expectSpanAgreesOverSecondInputs(const Kernel& kernel, const std::vector<Rgba>& photo,
                                      const std::vector<std::vector<Rgba>>& seconds, float tolerance)
{
    for (const std::vector<Rgba>& second : seconds) {
        expectSpanAgrees(kernel, {photo, second},
                         [&](std::size_t i, pipeline::Vec2) { return kernel(photo[i], second[i]); }, tolerance);
    }
}

} // namespace

TEST(RawGain, SpanFormAgreesWithThePixelForm)
{
    const std::vector<Rgba> photo = spanSamples();
    std::vector<Rgba> guide;
    // Neighbouring pixels get different guides, so a span mixes them instead of holding one guide
    // throughout.
    for (std::size_t i = 0; i < photo.size(); ++i)
        guide.push_back(kGuides[i % std::size(kGuides)]);
    for (const k::rawGain& kernel :
         {k::rawGain(0.5f, -0.3f, 0), k::rawGain(1.6f, 0.7f, -1.0f), k::rawGain(-0.8f, -1.0f, 0.4f)}) {
        expectSpanAgreesOverSecondInputs(kernel, photo, {guide, spanSamples(3)}, 2e-5f);
    }
}

TEST(SceneHaze, SpanFormAgreesWithThePixelForm)
{
    const std::vector<Rgba> photo = spanSamples();
    std::vector<Rgba> model;
    // Slopes run from 0 to 1.6, offsets from 0.5 down to -0.7 and limits from 0.3 to 1. The
    // periods 9, 13 and 8 share no factor, so a combination returns only after 936 pixels, and
    // some depths are negative before clamping.
    for (std::size_t i = 0; i < photo.size(); ++i)
        model.push_back({0.2f * float(i % 9), 0.5f - 0.1f * float(i % 13), 0.3f + 0.1f * float(i % 8), 1});
    for (float amount : {1.0f, 0.4f, -0.6f, 0.0f}) {
        SCOPED_TRACE(testing::Message() << "amount " << amount);
        // Amount 0 must leave every pixel exactly as it was.
        expectSpanAgreesOverSecondInputs(k::sceneHaze(amount, {0.9f, 0.92f, 0.95f}), photo, {model, spanSamples(4)},
                                         amount == 0.0f ? 0.0f : 2e-5f);
    }
}

TEST(RawColour, SpanFormAgreesWithThePixelForm)
{
    // References darker than the photo by a quarter to four stops, so that most pixels are pulled,
    // then the awkward pixels as references.
    const std::vector<Rgba> photo = spanSamples();
    std::vector<Rgba> darker;
    for (std::size_t i = 0; i < photo.size(); ++i) {
        const float scale = std::exp2(-0.25f - 0.25f * float(i % 16));
        // The channels are rotated to give the reference another colour. A merely scaled copy
        // would lead back to the photo's own pixel, and a missing pull would go unnoticed.
        darker.push_back({photo[i].g * scale, photo[i].b * scale, photo[i].r * scale, 1});
    }
    expectSpanAgreesOverSecondInputs(k::rawColour{}, photo, {darker, spanSamples(5)}, 2e-5f);

    // Unusable references (NaN, black, at or above 0.18) pass every pixel through exactly.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The last one counts as too bright by its luminance, about 0.257, although its blue is below
    // 0.18.
    const Rgba unusable[] = {{nan, nan, nan, 1}, {0, 0, 0, 1}, {0.18f, 0.18f, 0.18f, 1}, {0.5f, 0.2f, 0.1f, 1}};
    std::vector<Rgba> references;
    for (std::size_t i = 0; i < photo.size(); ++i)
        references.push_back(unusable[i % std::size(unusable)]);
    expectSpanAgreesOverSecondInputs(k::rawColour{}, photo, {references}, 0.0f);
}

// The chain adds its stages' stops and applies one gain, so it rounds once where the stages
// round at each step: within 4e-6 of them (the tone curve's slope carries the rounding of the
// log luminance), with NaN where they give NaN. Without stages it copies bit for bit.
TEST(SceneToneChain, SpanGivesTheStagesSpansAppliedOneAfterAnotherUpToRounding)
{
    const std::vector<Rgba> photo = spanSamples();
    std::vector<Rgba> guide;
    for (std::size_t i = 0; i < photo.size(); ++i)
        guide.push_back(kGuides[i % std::size(kGuides)]);
    const k::rawGain gain(0.6f, -0.4f, 0.2f);
    const k::sceneTone tone(0.35f, 0.2f, -0.3f, {-6.0f, 2.5f, 2.0f, 1.5f});
    struct Case {
        bool fromBitmap;
        bool gains;
        bool tones;
        bool toBitmap;
    };
    // Leaving out the gain or the tone shows that the chain works without that stage; the last
    // case has no stage and must copy.
    const Case cases[] = {{true, true, true, true}, {true, false, true, true}, {true, true, false, true},
                          {false, true, true, false}, {false, false, false, false}};
    // Feeds the photo to apply in runs of up to 128 pixels, the last one shorter if need be, and
    // collects the output. Chain and stages both go through it, so they see the same runs.
    const auto runSpans = [&](auto apply) {
        std::vector<Rgba> out(photo.size());
        for (std::size_t x = 0; x < photo.size(); x += 128)
            apply(x, int(std::min<std::size_t>(128, photo.size() - x)), out.data() + x);
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fromBitmap << c.gains << c.tones << c.toBitmap);
        k::sceneToneChain::Stages stages;
        stages.fromBitmap = c.fromBitmap;
        stages.toBitmap = c.toBitmap;
        if (c.gains)
            stages.gain = gain;
        if (c.tones)
            stages.tone = tone;
        const k::sceneToneChain chain(stages);
        for (const auto variant : supportedSpanVariants()) {
            pipeline::detail::capSpanVariants(variant);
            const std::vector<Rgba> fused = runSpans([&](std::size_t x, int n, Rgba* out) {
                const Rgba* spans[] = {photo.data() + x, guide.data() + x};
                chain.applySpan(spans, {0.5f, 0.5f}, n, out);
            });
            const std::vector<Rgba> staged = runSpans([&](std::size_t x, int n, Rgba* out) {
                std::copy_n(photo.data() + x, n, out);
                const auto step = [&](const auto& kernel, const Rgba* second) {
                    // Each stage reads what the previous one wrote, so its input is copied first;
                    // it then never reads from the buffer it is writing to.
                    std::vector<Rgba> in(out, out + n);
                    const Rgba* spans[] = {in.data(), second};
                    kernel.applySpan(spans, {0.5f, 0.5f}, n, out);
                };
                if (c.fromBitmap)
                    step(k::bitmapToScene{}, nullptr);
                if (c.gains)
                    step(gain, guide.data() + x);
                if (c.tones)
                    step(tone, nullptr);
                if (c.toBitmap)
                    step(k::sceneToBitmap{}, nullptr);
            });
            const bool anyStage = c.fromBitmap || c.gains || c.tones || c.toBitmap;
            for (std::size_t i = 0; i < photo.size(); ++i) {
                // With no stages the staged output is the plain copy of the photo, so this demands
                // its exact bits, NaN and signed zeros included.
                if (!anyStage) {
                    EXPECT_EQ(std::memcmp(&fused[i], &staged[i], sizeof(Rgba)), 0)
                        << spanVariantName(variant) << " variant, pixel " << i;
                    continue;
                }
                const std::array<float, 4> f{fused[i].r, fused[i].g, fused[i].b, fused[i].a};
                const std::array<float, 4> s{staged[i].r, staged[i].g, staged[i].b, staged[i].a};
                for (std::size_t ch = 0; ch < 4; ++ch) {
                    // NaN must meet NaN. The equality test comes before the difference because
                    // equal infinities would subtract to NaN. Otherwise the error is relative at
                    // any size, with no absolute floor: around 0.5 it may reach 2e-6.
                    const bool agree = std::isnan(f[ch]) || std::isnan(s[ch])
                        ? std::isnan(f[ch]) && std::isnan(s[ch])
                        : f[ch] == s[ch] || std::abs(f[ch] - s[ch]) <= 4e-6f * std::max(std::abs(f[ch]), std::abs(s[ch]));
                    EXPECT_TRUE(agree) << spanVariantName(variant) << " variant, pixel " << i << " channel " << ch
                                       << ": chain " << f[ch] << ", stages " << s[ch];
                }
            }
        }
        // The cap set in the loop would otherwise stay in force for the comparison below and for
        // later tests. The loop's checks use EXPECT, which does not return early, so a mismatch
        // still reaches this line.
        pipeline::detail::capSpanVariants(pipeline::detail::SpanVariant::avx512);
        expectSpanAgreesOverSecondInputs(chain, photo, {guide}, 2e-5f);
    }
}
