/*
 * Tests the colour kernels against plain double-precision versions of the same maths, and their
 * span forms against their one-pixel call operators. The references work in Oklab or Display P3
 * and find gamut edges by bisection or in closed form. Span tests share one sample set and run
 * over the processor variants supported, some within a tolerance and some demanding equal bits.
 * The final tests cover the vector cube root, arc tangent and power, including zeros, infinities
 * and NaN, since the span bisections match the scalar ones only while the two cube roots agree.
 */
#include "ReferenceMath.h"
#include "SpanAgreement.h"

#include "pipeline/kernels/Colour.h"
#include "pipeline/kernels/Gamut.h"
#include "pipeline/kernels/GamutEdge.h"
#include "pipeline/kernels/Mono.h"
#include "pipeline/kernels/OutputGamut.h"
#include "pipeline/kernels/detail/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using namespace kernels_test;
using pipeline::Rgba;
namespace k = pipeline::kernels;

namespace {

// The smallest Display P3 component of a linear sRGB colour. A negative value means outside P3; a
// component above 1 is not noticed here.
double p3Min(D3 c) { return minOf(apply(kToP3, c)); }

// Scales the Oklab opponent pair by k at fixed lightness, which changes chroma but not hue, and
// reports whether the result has left P3.
bool outsideP3(double L, double a, double b, double k) { return p3Min(toRgb(L, a * k, b * k)) < 0; }

// Reference for the hue, saturation and vibrance kernel. It turns the opponent pair by the angle,
// derives one chroma gain from the two amounts, and then limits that gain twice: a boost eases off
// towards the P3 edge, and a colour that began inside P3 is pulled back if the turn alone took it
// out.
D3 qvColourRef(const Rgba& s, double angle, double sat, double vib)
{
    const D3 lab = toLab(rgb(s));
    const double chroma = std::hypot(lab.y, lab.z);
    // Without chroma there is no hue to turn or scale, so such colours come back exactly as given;
    // so do those with no positive lightness.
    if (chroma < 0.000001 || lab.x <= 0)
        return rgb(s);
    const double L = lab.x;
    const double a = std::cos(angle) * lab.y - std::sin(angle) * lab.z;
    const double b = std::sin(angle) * lab.y + std::cos(angle) * lab.z;
    // Chroma relative to 0.3, capped at 1. The vibrance term fades to nothing there, so muted
    // colours gain most: with chroma 0.15 and vibrance 0.5, away from the skin hue, the gain is 1
    // + 0.5 · (1 - √0.5), about 1.146.
    const double c = std::min(chroma / 0.3, 1.0);
    const double h = std::atan2(b, a);
    // Only a positive vibrance spares skin. At hue 0.87 the shield is 0.65, leaving 35 % of the
    // boost, and it fades smoothly to both sides. The hue is taken after the turn.
    const double skin = vib > 0 ? 0.65 * std::exp(-(h - 0.87) * (h - 0.87) / 0.12) : 0.0;
    // The gain stops at 0, which is grey; a negative gain would flip colours to the opposite hue.
    double k = std::max(1 + sat + vib * (1 - std::pow(c, std::abs(vib))) * (1 - skin), 0.0);
    if (k > 1) {
        double lo = 1, hi = k;
        // A colour already outside P3 at its present chroma gets no boost at all: setting hi to 1
        // marks this for the check below.
        if (outsideP3(L, a, b, 1)) {
            hi = 1;
        } else if (outsideP3(L, a, b, k)) {
            for (int i = 0; i < 10; ++i) {
                // Keeps lo inside P3 and hi outside, so after ten halvings lo is a gain just short
                // of the edge.
                const double mid = (lo + hi) / 2;
                (outsideP3(L, a, b, mid) ? hi : lo) = mid;
            }
            // The first 80 % of the way to the edge is kept as asked and the rest is compressed.
            // With the edge at gain 2, soft is 1.8 and room 0.2, so a gain of 2.5 becomes about
            // 1.994. The floor in the divisor avoids dividing by zero when there is no room.
            const double soft = 1 + 0.8 * (lo - 1), room = lo - soft;
            if (k > soft)
                k = soft + room * (1 - std::exp(-(k - soft) / std::max(room, 0.000001)));
        }
        if (hi == 1)
            k = 1;
    }
    // A turn at constant chroma can leave P3 even without a boost, so this search starts from 0,
    // the grey of the same lightness. Colours that were outside P3 to begin with are exempt.
    if (p3Min(rgb(s)) >= 0 && outsideP3(L, a, b, k)) {
        double lo = 0, hi = k;
        for (int i = 0; i < 12; ++i) {
            const double mid = (lo + hi) / 2;
            (outsideP3(L, a, b, mid) ? hi : lo) = mid;
        }
        k = lo;
    }
    return toRgb(L, a * k, b * k);
}

// Reference for the P3 mapping: moves the colour in a straight line towards the grey of its own
// luminance, just far enough for the P3 components to fit in [0, 1]. The factor is found directly,
// without a search.
D3 qvGamutRef(const Rgba& s)
{
    const double L = clamp01(luminance(rgb(s)));
    const D3 d = apply(kToP3, rgb(s)) + (-L);
    // The factor is the tightest limit any component sets. With luminance 0.5 and a largest
    // component of 1.5, the distance is 1 and k is 0.5, which puts that component at exactly 1.
    double k = 1;
    if (maxOf(d) > 0)
        k = std::min(k, (1 - L) / maxOf(d));
    if (minOf(d) < 0)
        k = std::min(k, -L / minOf(d));
    // A colour that needs no change is returned as it came, because a trip through both matrices
    // would alter its last digits.
    return k >= 1 ? rgb(s) : apply(kFromP3, d * k + L);
}

// How far a colour exceeds the output's box, with 0.0005 of slack on both sides; zero or less
// counts as inside. A component of 1.0004 gives -0.0001, so it passes.
double outside(D3 c, const M3& rows)
{
    const D3 t = apply(rows, c);
    return std::max(-0.0005 - minOf(t), maxOf(t) - 1.0005);
}

// Reference for the output mapping: lowers Oklab chroma at fixed lightness and hue until the
// colour fits the box described by rows, the matrix from linear sRGB to the output's primaries.
D3 qvOutputGamutRef(const Rgba& s, const M3& rows)
{
    if (outside(rgb(s), rows) <= 0)
        return rgb(s);
    const D3 lab = toLab(rgb(s));
    // Lightness at or below 0 becomes black, and lightness of 1 or more is passed on unchanged,
    // even if outside. The search below therefore runs only between them, where the grey it starts
    // from lies inside the box.
    if (lab.x <= 0)
        return {};
    if (lab.x >= 1)
        return rgb(s);
    // Fourteen halvings place the chroma scale within 1/16384. Using lo, the end known to be
    // inside, keeps the result in the box.
    double lo = 0, hi = 1;
    for (int i = 0; i < 14; ++i) {
        const double mid = (lo + hi) / 2;
        (outside(toRgb(lab.x, lab.y * mid, lab.z * mid), rows) > 0 ? hi : lo) = mid;
    }
    return toRgb(lab.x, lab.y * lo, lab.z * lo);
}

k::Vec3 row(const D3& r) { return {float(r.x), float(r.y), float(r.z)}; }

/// The awkward span samples, the named colours, and a ring of vivid hues at several
/// brightnesses, many of them on or near the edge of Display P3 so that boosts and rotations
/// need the bisections.
std::vector<Rgba> colourSpanSamples()
{
    std::vector<Rgba> samples = spanSamples();
    for (const Sample& sample : colourTable())
        samples.push_back(sample.pixel);
    for (int i = 0; i < 240; ++i) {
        const float hue = 6.2831853f * float(i) / 240.0f;
        // Taking the index modulo 7 here and modulo 5 below pairs brightness and saturation in 35
        // ways around the ring. Channels run from about 0 up to at most 1.84, so values above 1
        // occur too.
        const float luma = 0.02f + 0.9f * float(i % 7) / 6.0f;
        const float saturation = 0.5f + 0.5f * float(i % 5) / 4.0f;
        samples.push_back({luma * (1 + saturation * std::cos(hue)), luma * (1 + saturation * std::cos(hue - 2.0944f)),
                           luma * (1 + saturation * std::cos(hue + 2.0944f)), 1});
    }
    return samples;
}

/// Expects the span form to return bit for bit, under every variant, every sample that the
/// call operator returns bit for bit.
template <class Kernel>
void expectSpanKeepsUnchangedColours(const Kernel& kernel, const std::vector<Rgba>& samples)
{
    for (const auto variant : kernels_test::supportedSpanVariants()) {
        // The cap holds for later calls as well, so it is set anew for each variant and put back
        // after the loop.
        pipeline::detail::capSpanVariants(variant);
        std::vector<Rgba> out(samples.size());
        for (std::size_t x = 0; x < samples.size(); x += 128) {
            const Rgba* span = samples.data() + x;
            // The kernel takes an array of input spans, here just one, hence the address of the
            // pointer. Spans are 128 pixels long and the last one may be shorter.
            kernel.applySpan(&span, {0.5f, 0.5f}, int(std::min<std::size_t>(128, samples.size() - x)), out.data() + x);
        }
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // The pixel form decides which samples count. Those it changes are skipped here and
            // left to the comparison within a tolerance.
            if (isBitIdentical(kernel(samples[i]), samples[i])) {
                EXPECT_TRUE(isBitIdentical(out[i], samples[i]))
                    << kernels_test::spanVariantName(variant) << " variant, sample " << i << ": " << samples[i].r << " "
                    << samples[i].g << " " << samples[i].b;
            }
        }
    }
    // Restores the cap to avx512, so that tests run afterwards are not held to the last variant
    // tried.
    pipeline::detail::capSpanVariants(pipeline::detail::SpanVariant::avx512);
}

} // namespace

TEST(QvColour, MatchesReferenceForHueSaturationAndVibrance)
{
    struct Params {
        float angle, sat, vib;
    };
    const float quarter = std::numbers::pi_v<float> / 2;
    // Tries each control alone, then together. A saturation of -1 gives gain 0 and so grey; a
    // saturation of 2 asks for gain 3, which vivid colours can reach only as far as the P3 limit
    // lets them.
    const Params params[] = {{0, 0.5f, 0}, {0, -0.6f, 0}, {0, 0, 0.8f}, {0, 0, -0.7f}, {quarter * 0.3f, 0, 0},
                             {-quarter, 0.4f, 0.4f}, {quarter, 1.0f, 1.0f}, {0, -1.0f, 0}, {0, 2.0f, 0}};
    for (const Params& p : params) {
        const k::qvColour kernel(p.angle, p.sat, p.vib);
        for (const Sample& sample : colourTable()) {
            SCOPED_TRACE(testing::Message() << sample.name << " angle " << p.angle << " sat " << p.sat << " vib " << p.vib);
            expectNear(kernel(sample.pixel), qvColourRef(sample.pixel, p.angle, p.sat, p.vib), sample.pixel.a, 5e-4);
        }
    }
}

TEST(QvColour, BoostsStayInsideDisplayP3AndRotationsAreBroughtBack)
{
    const float quarter = std::numbers::pi_v<float> / 2;
    for (const k::qvColour& kernel : {k::qvColour(0, 2.0f, 0), k::qvColour(0, 0, 1.0f), k::qvColour(quarter, 0, 0),
                                      k::qvColour(-quarter, 0.8f, 0.5f)}) {
        for (const Sample& sample : colourTable()) {
            // The promise covers colours that start inside P3. One that starts outside is neither
            // boosted nor brought back.
            if (p3Min(rgb(sample.pixel)) < 0)
                continue;
            EXPECT_GE(p3Min(rgb(kernel(sample.pixel))), -2e-4) << sample.name;
        }
    }
}

TEST(QvColour, GreysAndBlackPassUnchanged)
{
    // The turn and both boosts are active, so a grey can come back bit for bit only if it skips
    // the conversion to Oklab and back.
    const k::qvColour kernel(0.5f, 1.0f, 1.0f);
    for (const Rgba& s : {Rgba{0, 0, 0, 1}, Rgba{0.18f, 0.18f, 0.18f, 1}, Rgba{-0.1f, -0.1f, -0.1f, 1}, Rgba{3, 3, 3, 1}})
        EXPECT_TRUE(isBitIdentical(kernel(s), s)) << s.r;
}

TEST(QvColour, SpanFormAgreesWithThePixelForm)
{
    const std::vector<Rgba> samples = colourSpanSamples();
    const float quarter = std::numbers::pi_v<float> / 2;
    // The settings mix kernels with and without a turn, boosts with and without limits,
    // reductions, and the fall to grey, so that spans take the different paths.
    const k::qvColour kernels[] = {k::qvColour(0, 0.3f, 0.4f),       k::qvColour(0.4f, 0.3f, 0.4f),
                                   k::qvColour(0, 2.0f, 0),          k::qvColour(0, -0.6f, -0.7f),
                                   k::qvColour(quarter, 0, 0),       k::qvColour(-quarter, 1.0f, 1.0f),
                                   k::qvColour(0, -1.0f, 0)};
    for (const k::qvColour& kernel : kernels) {
        expectSpanAgrees(kernel, {samples}, [&](std::size_t i, pipeline::Vec2) { return kernel(samples[i]); }, 2e-5f);
    }
}

TEST(QvColour, SpanFormAgreesAroundTheHueCircle)
{
    // Oklab colours every 0.001 rad, the skin hue (0.87) and its opposite among them, at chromas
    // from muted to beyond Display P3: the span form's skin shield works from the opponent pair.
    std::vector<double> hues{0.87, 0.87 - std::numbers::pi};
    // Runs from -3.142 to 3.142, slightly past half a turn both ways, so the jump of the arc
    // tangent at the negative axis is included.
    for (int i = -3142; i <= 3142; ++i)
        hues.push_back(0.001 * i);
    std::vector<Rgba> samples;
    for (const double chroma : {0.002, 0.05, 0.12, 0.25}) {
        for (const double hue : hues) {
            const D3 c = toRgb(0.65, chroma * std::cos(hue), chroma * std::sin(hue));
            samples.push_back({float(c.x), float(c.y), float(c.z), 1});
        }
    }
    // Both kernels have a positive vibrance, since the skin shield plays no part otherwise.
    for (const k::qvColour& kernel : {k::qvColour(0, 0.12f, 0.25f), k::qvColour(0.3f, 0, 1.0f)})
        expectSpanAgrees(kernel, {samples}, [&](std::size_t i, pipeline::Vec2) { return kernel(samples[i]); }, 2e-5f);
}

// Oklab lightness of a grey is the cube root of its linear value, so the cube gives a grey back:
// 0.18 stays 0.18.
TEST(QvMono, IsTheCubeOfOklabLightness)
{
    for (const Sample& sample : colourTable()) {
        const double L = toLab(rgb(sample.pixel)).x;
        expectNear(k::qvMono{}(sample.pixel), D3{L * L * L, L * L * L, L * L * L}, sample.pixel.a, 1e-5);
    }
}

TEST(QvGamut, LeavesColoursInsideDisplayP3BitForBit)
{
    // Pure white sits on P3's boundary, and the seven-digit matrix puts it a hair outside.
    const Rgba inside[] = {{0, 0, 0, 1}, {0.18f, 0.18f, 0.18f, 1}, {0.99f, 0.99f, 0.99f, 1}, {0.9f, 0.02f, 0.01f, 1},
                           {-0.08f, 0.6f, 0.55f, 1}, {0.2f, 0.1f, 0.05f, 0.5f}, {0.45f, 0.25f, 0.16f, 1}};
    for (const Rgba& s : inside) {
        // Guards the table itself: a sample outside P3 would make the next check meaningless. One
        // sample has a negative sRGB red and still lies inside P3.
        ASSERT_GE(p3Min(rgb(s)), 0.0);
        EXPECT_TRUE(isBitIdentical(k::qvGamut{}(s), s)) << s.r << " " << s.g << " " << s.b;
    }
}

TEST(QvGamut, BringsOutsideColoursIntoP3AtConstantLuminance)
{
    // Includes a colour brighter than white and one whose luminance is below 0. With the luminance
    // held to [0, 1], the reference turns these into white and black.
    const Rgba outside[] = {{-0.2f, 0.9f, -0.05f, 1}, {1.8f, 1.6f, 1.4f, 1}, {0.05f, -0.1f, 0.9f, 1},
                            {1.2f, 0.1f, 0.05f, 1}, {-0.05f, 0.0f, 0.01f, 1}};
    for (const Rgba& s : outside) {
        SCOPED_TRACE(testing::Message() << s.r << " " << s.g << " " << s.b);
        const Rgba result = k::qvGamut{}(s);
        expectNear(result, qvGamutRef(s), s.a, 1e-5);
        const D3 p3 = apply(kToP3, rgb(result));
        EXPECT_GE(minOf(p3), -1e-5);
        EXPECT_LE(maxOf(p3), 1 + 1e-5);
        // Luminance is kept only where it lies within [0, 1]; beyond that it is clamped, so there
        // is nothing to compare.
        if (luminance(rgb(s)) >= 0 && luminance(rgb(s)) <= 1) {
            EXPECT_NEAR(luminance(rgb(result)), luminance(rgb(s)), 1e-5);
        }
    }
}

TEST(QvGamut, SpanFormAgreesAndKeepsColoursInsideBitForBit)
{
    const std::vector<Rgba> samples = colourSpanSamples();
    const k::qvGamut kernel;
    // Changed colours may differ slightly between the two forms; the next call is the stricter
    // one, for colours that must not change at all.
    expectSpanAgrees(kernel, {samples}, [&](std::size_t i, pipeline::Vec2) { return kernel(samples[i]); }, 1e-5f);
    expectSpanKeepsUnchangedColours(kernel, samples);
}

TEST(QvOutputGamut, MatchesReferenceInSrgbAndDisplayP3)
{
    for (const M3& rows : {kIdentity3, kToP3}) {
        const k::qvOutputGamut kernel(row(rows[0]), row(rows[1]), row(rows[2]));
        for (const Sample& sample : colourTable()) {
            SCOPED_TRACE(testing::Message() << sample.name << (&rows == &kIdentity3 ? " sRGB" : " P3"));
            const Rgba result = kernel(sample.pixel);
            expectNear(result, qvOutputGamutRef(sample.pixel, rows), sample.pixel.a, 5e-4);
            // From lightness 1 upwards the kernel hands colours on unchanged, so being inside the
            // box can be demanded only below it.
            if (toLab(rgb(sample.pixel)).x < 1) {
                EXPECT_LE(outside(rgb(result), rows), 1e-4);
            }
        }
    }
}

TEST(QvOutputGamut, EdgesOfLightness)
{
    const k::qvOutputGamut srgb({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    struct Case {
        const char* name;
        Rgba in;
        bool unchanged;
    };
    // The second row exceeds the box by 0.0004 on either side, less than the 0.0005 allowed. The
    // third is brighter than white and passes although it is outside. The last becomes black but
    // keeps its alpha of 0.7.
    const Case cases[] = {
        {"inside", {0.5f, 0.2f, 0.9f, 1}, true},
        {"within the tolerance", {1.0004f, -0.0004f, 0.5f, 1}, true},
        {"above white and outside", {2.0f, 1.5f, 0.9f, 1}, true},
        {"non-positive lightness", {-0.1f, -0.05f, -0.02f, 0.7f}, false},
    };
    for (const Case& c : cases) {
        const Rgba result = srgb(c.in);
        if (c.unchanged) {
            EXPECT_TRUE(isBitIdentical(result, c.in)) << c.name;
        } else {
            EXPECT_EQ(result, (Rgba{0, 0, 0, 0.7f})) << c.name;
        }
    }
}

TEST(QvOutputGamut, SpanFormMapsAsThePixelFormAndKeepsColoursInsideBitForBit)
{
    // The bisection runs vectorised without fused multiply-adds, so its lanes round as the
    // scalar code does in every variant: the results are equal, not merely close.
    const std::vector<Rgba> samples = colourSpanSamples();
    for (const M3& rows : {kIdentity3, kToP3}) {
        // The number of halvings is set per kernel. Both forms must stop after the same count, or
        // their results would differ in more than rounding.
        for (const int steps :
             {k::qvOutputGamut::kFullSteps, k::qvOutputGamut::kEightBitSteps, k::qvOutputGamut::kDraftSteps}) {
            SCOPED_TRACE(testing::Message() << (&rows == &kIdentity3 ? "sRGB" : "P3") << ", " << steps << " steps");
            const k::qvOutputGamut kernel(row(rows[0]), row(rows[1]), row(rows[2]), steps);
            expectSpanAgrees(kernel, {samples}, [&](std::size_t i, pipeline::Vec2) { return kernel(samples[i]); },
                             0.0f);
            expectSpanKeepsUnchangedColours(kernel, samples);
        }
    }
}

TEST(QvOutputGamut, TheEightBitSearchStaysInsideAndWithinHalfACodeOfTheFullOne)
{
    // Encodes a linear value with the sRGB curve on a scale of 0 to 255 without rounding to a
    // whole code, so half a code can be measured. Linear 0.5 gives about 187.5. Values out of
    // range are clamped first, as they would be on output.
    const auto code = [](float linear) {
        const double v = std::clamp(double(linear), 0.0, 1.0);
        return 255.0 * (v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055);
    };
    const k::qvOutputGamut full({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    const k::qvOutputGamut eightBit({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, k::qvOutputGamut::kEightBitSteps);
    for (const Rgba& sample : colourSpanSamples()) {
        // Infinite and NaN samples are left out, because differences between them are not
        // meaningful numbers.
        if (!std::isfinite(sample.r) || !std::isfinite(sample.g) || !std::isfinite(sample.b))
            continue;
        const Rgba a = full(sample);
        const Rgba b = eightBit(sample);
        SCOPED_TRACE(testing::Message() << sample.r << ", " << sample.g << ", " << sample.b);
        if (toLab(rgb(sample)).x < 1) {
            EXPECT_LE(outside(rgb(b), kIdentity3), 1e-4);
        }
        EXPECT_LE(std::abs(code(a.r) - code(b.r)), 0.5);
        EXPECT_LE(std::abs(code(a.g) - code(b.g)), 0.5);
        EXPECT_LE(std::abs(code(a.b) - code(b.b)), 0.5);
    }
}

// A shorter search may stop earlier on the inside of the edge, so it can lose chroma but must not
// keep more than the full search. Seven halvings leave an interval of 1/128, which sets the loss
// allowed.
TEST(QvOutputGamut, TheDraftSearchStaysInsideAndLosesAtMostA128thOfTheChroma)
{
    const auto chroma = [](const Rgba& c) {
        const D3 lab = toLab(rgb(c));
        return std::hypot(lab.y, lab.z);
    };
    for (const M3& rows : {kIdentity3, kToP3}) {
        const k::qvOutputGamut full(row(rows[0]), row(rows[1]), row(rows[2]));
        const k::qvOutputGamut draft(row(rows[0]), row(rows[1]), row(rows[2]), k::qvOutputGamut::kDraftSteps);
        for (const Rgba& sample : colourSpanSamples()) {
            if (!std::isfinite(sample.r) || !std::isfinite(sample.g) || !std::isfinite(sample.b))
                continue;
            const double lightness = toLab(rgb(sample)).x;
            // Outside these limits no search takes place. Written as a negation, the test also
            // skips a NaN lightness.
            if (!(lightness > 0 && lightness < 1))
                continue;
            SCOPED_TRACE(testing::Message() << sample.r << ", " << sample.g << ", " << sample.b);
            const Rgba a = full(sample);
            const Rgba b = draft(sample);
            EXPECT_LE(outside(rgb(b), rows), 1e-4);
            EXPECT_LE(chroma(b), chroma(a) + 1e-5);
            // The loss is measured against the chroma of the sample, since the search finds a
            // fraction of that. A sample with chroma 0.256 may end 0.002 below the full result.
            EXPECT_GE(chroma(b), chroma(a) - chroma(sample) / 128 - 1e-5);
        }
    }
}

// The edge kernel handles colours slightly outside the box by clipping, and leaves strong excesses
// for the mapping that keeps hue. It takes the matrix to the output's primaries and the one back.
TEST(GamutEdge, ClipsColoursJustOutsideAndLeavesTheRestAsTheyAre)
{
    const k::gamutEdge srgb(pipeline::kernels::detail::kIdentity, pipeline::kernels::detail::kIdentity);
    const k::gamutEdge p3(pipeline::kernels::detail::kP3FromSrgb, pipeline::kernels::detail::kSrgbFromP3);
    // Display P3's green at 0.3 and a noisy sRGB blue: inside P3, outside sRGB.
    const Rgba p3Green{-0.0674f, 0.3126f, -0.0236f, 1};
    const Rgba noisyBlue{-0.01f, -0.006f, 0.5f, 1};
    EXPECT_TRUE(isBitIdentical(p3(p3Green), p3Green)) << "inside the output's own box";
    EXPECT_TRUE(isBitIdentical(srgb({0.5f, 0.2f, 0.9f, 1}), Rgba{0.5f, 0.2f, 0.9f, 1}));
    EXPECT_TRUE(isBitIdentical(srgb({1.0004f, -0.0004f, 0.5f, 0.6f}), Rgba{1.0004f, -0.0004f, 0.5f, 0.6f}))
        << "within the tolerance";
    EXPECT_EQ(srgb(noisyBlue), (Rgba{0, 0, 0.5f, 1})) << "a small excess is clipped";
    EXPECT_EQ(srgb({0, 0.2f, 1.05f, 0.5f}), (Rgba{0, 0.2f, 1, 0.5f})) << "above one too, alpha kept";
    const Rgba vivid{-0.3f, 0.6f, 0.1f, 1};
    EXPECT_TRUE(isBitIdentical(srgb(vivid), vivid)) << "far outside: left to the hue-keeping mapping";

    // Between the two, the excess shrinks steadily as it grows: no colour overtakes another.
    float previous = 0;
    // Walks red from -0.01 to -0.60 with the other channels fixed. The result must not rise again
    // as the input falls, and must not end further outside than it began; the small slack is for
    // rounding.
    for (int i = 1; i <= 60; ++i) {
        const float red = -0.01f * float(i);
        const float moved = srgb({red, 0.3f, 0.5f, 1}).r;
        EXPECT_LE(moved, previous + 1e-6f) << red;
        EXPECT_GE(moved, red);
        previous = moved;
    }
}

TEST(GamutEdge, SpanFormAgreesAndKeepsColoursInsideBitForBit)
{
    const std::vector<Rgba> samples = colourSpanSamples();
    for (const bool p3 : {false, true}) {
        namespace d = pipeline::kernels::detail;
        const k::gamutEdge kernel(p3 ? d::kP3FromSrgb : d::kIdentity, p3 ? d::kSrgbFromP3 : d::kIdentity);
        // A tolerance of 0 asks for equal results from the span and pixel forms, also for the
        // colours that are clipped.
        expectSpanAgrees(kernel, {samples}, [&](std::size_t i, pipeline::Vec2) { return kernel(samples[i]); }, 0.0f);
        expectSpanKeepsUnchangedColours(kernel, samples);
    }
}

TEST(EdgedOutputGamut, IsTheEdgeThenTheMappingBitForBit)
{
    // Spans of every length from 1 to 128, so that some hold only colours inside the box.
    const std::vector<Rgba> samples = colourSpanSamples();
    for (const bool p3 : {false, true}) {
        namespace d = pipeline::kernels::detail;
        const k::Mat3& to = p3 ? d::kP3FromSrgb : d::kIdentity;
        const k::Mat3& from = p3 ? d::kSrgbFromP3 : d::kIdentity;
        for (const int steps :
             {k::qvOutputGamut::kFullSteps, k::qvOutputGamut::kEightBitSteps, k::qvOutputGamut::kDraftSteps}) {
            SCOPED_TRACE(testing::Message() << (p3 ? "P3" : "sRGB") << ", " << steps << " steps");
            const k::gamutEdge edge(to, from);
            // The mapping needs just the rows of the matrix to the output, while the edge also
            // needs the way back.
            const k::qvOutputGamut mapping(to.r0, to.r1, to.r2, steps);
            const k::edgedOutputGamut kernel(to, from, steps);
            // The expected value applies the two kernels one after the other. The order matters: a
            // small excess is clipped first, and the mapping then sees a colour already inside.
            expectSpanAgrees(kernel, {samples}, [&](std::size_t i, pipeline::Vec2) { return mapping(edge(samples[i])); },
                             0.0f);
            expectSpanKeepsUnchangedColours(kernel, samples);
        }
    }
}

TEST(QvCbrt, MatchesTheSignedCubeRootAcrossMagnitudes)
{
    using pipeline::kernels::detail::qvCbrt;
    for (double magnitude = 1e-30; magnitude < 1e30; magnitude *= 1.7) {
        for (double sign : {1.0, -1.0}) {
            const float x = float(sign * magnitude);
            // The allowance scales with the root, so tiny and huge inputs are judged by the same
            // relative error.
            EXPECT_NEAR(qvCbrt(x), std::cbrt(double(x)), 1e-6 * std::cbrt(magnitude)) << x;
        }
    }
    EXPECT_EQ(qvCbrt(0.0f), 0.0f);
    // The sign must survive, since Oklab conversion takes roots of negative values for colours
    // outside the gamut.
    EXPECT_EQ(qvCbrt(-27.0f), -3.0f);
    EXPECT_EQ(qvCbrt(INFINITY), INFINITY);
    EXPECT_EQ(qvCbrt(-INFINITY), -INFINITY);
    EXPECT_TRUE(std::isnan(qvCbrt(NAN)));
}

TEST(VectorMath, CubeRootMatchesTheSignedCubeRootAcrossMagnitudes)
{
    using pipeline::kernels::detail::vcbrt;
    // The range begins among the subnormal floats, below about 1.2e-38, and runs close to the
    // largest one.
    for (double magnitude = 1e-44; magnitude < 3e38; magnitude *= 1.7) {
        for (double sign : {1.0, -1.0}) {
            const float x = float(sign * magnitude);
            // The root is taken of x and not of magnitude: near 1e-44 rounding to float moves the
            // value by some percent, which is no error of the function.
            EXPECT_NEAR(vcbrt(x), std::cbrt(double(x)), 2e-7 * std::cbrt(double(std::abs(x)))) << x;
        }
    }
    constexpr float kMax = std::numeric_limits<float>::max();
    // The steps of the loop do not land on the largest float, so it is checked by itself, with a
    // wider allowance.
    EXPECT_NEAR(vcbrt(kMax), std::cbrt(double(kMax)), 1e-6 * std::cbrt(double(kMax)));
    EXPECT_EQ(vcbrt(0.0f), 0.0f);
    EXPECT_EQ(vcbrt(-27.0f), -3.0f);
    EXPECT_EQ(vcbrt(INFINITY), INFINITY);
    EXPECT_EQ(vcbrt(-INFINITY), -INFINITY);
    EXPECT_TRUE(std::isnan(vcbrt(NAN)));
}

TEST(VectorMath, CubeRootGivesTheBitsOfTheScalarOneWhereSpansRelyOnIt)
{
    // The output gamut and colour spans redo their bisections in vectors and match the call
    // operators bit for bit only while the two cube roots agree exactly.
    using pipeline::kernels::detail::qvCbrt;
    using pipeline::kernels::detail::vcbrt;
    // Equal bits are asked for within this narrower range of magnitudes; beyond it the tests above
    // ask just for closeness.
    for (double magnitude = 2e-24; magnitude < 5e23; magnitude *= 1.37) {
        for (float x : {float(magnitude), -float(magnitude)})
            EXPECT_EQ(vcbrt(x), qvCbrt(x)) << x;
    }
}

TEST(VectorMath, Atan2MatchesLibmAroundTheCircle)
{
    using pipeline::kernels::detail::vatan2;
    // The squares of the extreme radii do not fit in a float: 1e-30 would underflow to 0 and 1e20
    // overflow. The angle has to come out right all the same.
    for (double radius : {1e-30, 1e-6, 0.3, 1.0, 7.0, 1e20}) {
        for (int i = -1000; i <= 1000; ++i) {
            const double angle = 3.14159265358979 * i / 1000.0;
            const float y = float(radius * std::sin(angle));
            const float x = float(radius * std::cos(angle));
            // The reference is computed from the rounded floats and not from angle, so rounding
            // the inputs does not count against the function.
            EXPECT_NEAR(vatan2(y, x), std::atan2(double(y), double(x)), 4e-7) << "y " << y << " x " << x;
        }
    }
    EXPECT_EQ(vatan2(0.0f, 0.0f), 0.0f);
    EXPECT_NEAR(vatan2(1.0f, 0.0f), std::numbers::pi / 2, 2e-7);
    EXPECT_NEAR(vatan2(-1.0f, -1e-30f), -std::numbers::pi / 2, 2e-7);
    // On the negative x axis the sign of a zero y chooses the side: +0 gives π and -0 gives -π.
    EXPECT_NEAR(vatan2(0.0f, -2.0f), std::numbers::pi, 2e-7);
    EXPECT_NEAR(vatan2(-0.0f, -2.0f), -std::numbers::pi, 2e-7);
    EXPECT_TRUE(std::isnan(vatan2(NAN, 1.0f)));
    EXPECT_TRUE(std::isnan(vatan2(1.0f, NAN)));
}

TEST(VectorMath, PowAtZeroFollowsTheExponentsSign)
{
    using pipeline::kernels::detail::vpow;
    EXPECT_EQ(vpow(0.0f, 0.4f), 0.0f);
    // A tiny positive exponent still gives 0, while exactly 0 gives 1. Going through the
    // logarithm, the latter would be 0 times minus infinity, which is NaN, so it has to be
    // handled.
    EXPECT_EQ(vpow(0.0f, 1e-30f), 0.0f);
    EXPECT_EQ(vpow(0.0f, 0.0f), 1.0f);
    EXPECT_EQ(vpow(0.0f, -2.0f), INFINITY);
    EXPECT_NEAR(vpow(0.25f, 0.5f), 0.5f, 1e-7);
    EXPECT_TRUE(std::isnan(vpow(-1.0f, 0.5f)));
}
