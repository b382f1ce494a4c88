#include "ReferenceMath.h"
#include "SpanAgreement.h"

#include "pipeline/kernels/Local.h"
#include "pipeline/kernels/Marks.h"
#include "pipeline/kernels/Masks.h"

#include <cmath>
#include <limits>

using namespace kernels_test;
using pipeline::Rgba;
using pipeline::Vec2;
namespace k = pipeline::kernels;

namespace {

double linearRef(Vec2 P, k::Vec4 line, double invert)
{
    const double dx = line.z - line.x, dy = line.w - line.y;
    const double t = ((P.x - line.x) * dx + (P.y - line.y) * dy) / std::max(dx * dx + dy * dy, 0.000001);
    const double w = 1 - smoothstep(0, 1, t);
    return mix(w, 1 - w, invert);
}

double radialRef(Vec2 P, k::Vec4 e, k::Vec4 r)
{
    const double px = P.x - e.x, py = P.y - e.y;
    const double qx = (r.x * px + r.y * py) / std::max(e.z, 0.001f);
    const double qy = (-r.y * px + r.x * py) / std::max(e.w, 0.001f);
    const double w = 1 - smoothstep(1 - std::max(r.z, 0.002f), 1, std::hypot(qx, qy));
    return mix(w, 1 - w, r.w);
}

D3 localRef(const Rgba& s, const Rgba& m, const Rgba& g, const Rgba& o, k::Vec4 p, k::Vec4 q)
{
    const double w = clamp01(m.r);
    if (w <= 0)
        return rgb(s);
    D3 c = rgb(s) * std::exp2(p.x * w);
    if (p.y != 0 || p.z != 0) {
        const double before = luminance(c);
        c = {c.x * std::exp2(0.35 * p.y * w), c.y * std::exp2(-0.25 * p.z * w), c.z * std::exp2(-0.35 * p.y * w)};
        const double after = luminance(c);
        if (after > 0.000001)
            c = c * (before / after);
    }
    if (q.x != 0 || q.y != 0) {
        const double l = std::pow(std::max(luminance(c), 0.0), 1 / 2.2);
        const double hi = smoothstep(0.35, 1.0, l), sh = 1 - smoothstep(0.0, 0.55, l);
        c = c * std::exp2(w * (q.x * (q.x < 0 ? 1.2 : 0.8) * hi + q.y * 1.4 * sh));
    }
    if (q.z != 0) {
        const double y0 = std::log2(std::max(luminance(rgb(o)), 0.0) + 0.0005);
        const double detail = (1 - g.r) * y0 - g.g;
        const double b = std::pow(clamp01(std::exp2(g.r * y0 + g.g)), 1 / 2.2);
        c = c * std::exp2(q.z * w * 0.7 * softLimit(detail) * midTones(b));
    }
    if (p.w != 0) {
        const double L = std::max(luminance(c), 0.0), l = std::pow(L, 1 / 2.2);
        if (L > 0.000001 && l < 1) {
            const double kk = std::exp2(p.w * w * 1.2);
            double n;
            if (l < 0.46) {
                const double t = l / 0.46;
                n = 0.46 * t / (kk + (1 - kk) * t);
            } else {
                const double t = (1 - l) / (1 - 0.46);
                n = 1 - (1 - 0.46) * t / (kk + (1 - kk) * t);
            }
            c = c * std::min(std::pow(n, 2.2) / L, 64.0);
        }
    }
    if (q.w != 0) {
        const double Y = luminance(c), f = std::max(1 + q.w * w, 0.0);
        c = {std::max(Y + (c.x - Y) * f, 0.0), std::max(Y + (c.y - Y) * f, 0.0), std::max(Y + (c.z - Y) * f, 0.0)};
    }
    return c;
}

void expectCoverage(const Rgba& actual, double w, double tolerance)
{
    expectNear(actual, D3{w, w, w}, 1, tolerance);
}

} // namespace

TEST(QvMaskLinear, MatchesReferenceAlongAndAcrossTheLine)
{
    const k::Vec4 lines[] = {{100, 100, 300, 100}, {50, 400, 250, 0}, {10, 10, 10, 10}};
    for (const k::Vec4& line : lines) {
        for (float invert : {0.0f, 1.0f, 0.25f}) {
            const k::qvMaskLinear kernel(line, invert);
            for (Vec2 P : {Vec2{0.5f, 0.5f}, Vec2{100.5f, 100.5f}, Vec2{180.5f, 300.5f}, Vec2{299.5f, 50.5f}, Vec2{500.5f, 20.5f}}) {
                SCOPED_TRACE(testing::Message() << "line " << line.x << "," << line.y << " at " << P.x << "," << P.y);
                expectCoverage(kernel(P), linearRef(P, line, invert), 1e-5);
            }
        }
    }
    // Before the start full coverage, past the end none.
    const k::qvMaskLinear kernel({100, 100, 300, 100}, 0);
    EXPECT_EQ(kernel({50.5f, 700.5f}).r, 1.0f);
    EXPECT_EQ(kernel({350.5f, 0.5f}).r, 0.0f);
}

TEST(QvMaskRadial, MatchesReferenceForRotatedFeatheredEllipses)
{
    const double turn = 0.6;
    const k::Vec4 r{float(std::cos(turn)), float(std::sin(turn)), 0.3f, 0};
    const k::Vec4 ellipses[] = {{500, 400, 200, 100}, {0, 0, 1000, 1000}};
    for (const k::Vec4& e : ellipses) {
        for (float invert : {0.0f, 1.0f}) {
            const k::Vec4 rr{r.x, r.y, r.z, invert};
            const k::qvMaskRadial kernel(e, rr);
            for (Vec2 P : {Vec2{500.5f, 400.5f}, Vec2{620.5f, 480.5f}, Vec2{650.5f, 300.5f}, Vec2{900.5f, 900.5f}, Vec2{10.5f, 5.5f}}) {
                SCOPED_TRACE(testing::Message() << "ellipse " << e.z << " at " << P.x << "," << P.y);
                expectCoverage(kernel(P), radialRef(P, e, rr), 1e-5);
            }
        }
    }
}

TEST(QvMaskRadial, MinimumFeatherAndRadiusKeepASoftEdge)
{
    // Feather 0 behaves as 0.002 of the normalised radius: a circle of radius 1000 has an edge
    // two pixels wide, not a hard step.
    const k::qvMaskRadial circle({0, 0, 1000, 1000}, {1, 0, 0, 0});
    EXPECT_EQ(circle({997.0f, 0}).r, 1.0f);
    const float mid = circle({999.0f, 0}).r;
    EXPECT_GT(mid, 0.4f);
    EXPECT_LT(mid, 0.6f);
    EXPECT_EQ(circle({1000.5f, 0}).r, 0.0f);
    EXPECT_EQ(k::qvMaskRadial({0, 0, 1000, 1000}, {1, 0, -0.5f, 0})({999.0f, 0}).r, mid);

    // Radii of 0 count as 0.001: the centre pixel stays finite and covered, its neighbour not.
    const k::qvMaskRadial point({10, 10, 0, 0}, {1, 0, 0, 0});
    expectCoverage(point({10.0f, 10.0f}), 1, 0);
    expectCoverage(point({10.0005f, 10.0f}), radialRef({10.0005f, 10.0f}, {10, 10, 0, 0}, {1, 0, 0, 0}), 1e-3);
    expectCoverage(point({11.0f, 10.0f}), 0, 0);
}

TEST(QvMaskCombineAndFinish, FollowTheirModes)
{
    const Rgba a{0.7f, 0.7f, 0.7f, 1}, b{0.4f, 0.4f, 0.4f, 1};
    expectCoverage(k::qvMaskCombine(0)(a, b), 0.7, 1e-7);
    expectCoverage(k::qvMaskCombine(1)(a, b), 0.7 * 0.6, 1e-7);
    expectCoverage(k::qvMaskCombine(2)(a, b), 0.7 * 0.4, 1e-7);
    expectCoverage(k::qvMaskFinish(0, 0.5f)(a), 0.35, 1e-7);
    expectCoverage(k::qvMaskFinish(1, 1)(a), 0.3, 1e-7);
    expectCoverage(k::qvMaskFinish(0, 1)({1.4f, 0, 0, 1}), 1.0, 0);
    expectCoverage(k::qvMaskFinish(1, 0.8f)({1.4f, 0, 0, 1}), 0.0, 0);
}

TEST(QvMaskShapes, SpanFormsAgreeWithThePixelForms)
{
    // Generators read no input: the photo only sets the span's length.
    const std::vector<Rgba> photo = spanSamples();
    const auto atPosition = [](const auto& kernel) { return [&kernel](std::size_t, Vec2 P) { return kernel(P); }; };
    for (const k::Vec4& line : {k::Vec4{100, 100, 300, 100}, k::Vec4{50, 400, 250, 0}, k::Vec4{10, 10, 10, 10}}) {
        for (float invert : {0.0f, 1.0f, 0.25f}) {
            const k::qvMaskLinear kernel(line, invert);
            expectSpanAgrees(kernel, {photo}, atPosition(kernel), 1e-5f, {-20.5f, 90.5f});
        }
    }
    const k::Vec4 ellipses[] = {{100, 90, 200, 100}, {150, 80, 0, 0}, {0, 0, 1000, 1000}};
    for (const k::Vec4& e : ellipses) {
        for (const k::Vec4& r : {k::Vec4{0.8253356f, 0.5646425f, 0.3f, 0}, k::Vec4{1, 0, 0, 1}}) {
            const k::qvMaskRadial kernel(e, r);
            expectSpanAgrees(kernel, {photo}, atPosition(kernel), 1e-5f, {-20.5f, 80.5f});
        }
    }
}

TEST(QvMaskCombineAndFinish, SpanFormsAgreeWithThePixelForms)
{
    const std::vector<Rgba> a = spanSamples(0), b = spanSamples(1);
    for (float mode : {0.0f, 1.0f, 2.0f}) {
        const k::qvMaskCombine kernel(mode);
        expectSpanAgrees(kernel, {a, b}, [&](std::size_t i, Vec2) { return kernel(a[i], b[i]); }, 1e-6f);
    }
    for (const auto& [invert, amount] : {std::pair{0.0f, 1.0f}, std::pair{1.0f, 0.8f}, std::pair{0.3f, 0.5f}}) {
        const k::qvMaskFinish kernel(invert, amount);
        expectSpanAgrees(kernel, {a}, [&](std::size_t i, Vec2) { return kernel(a[i]); }, 1e-6f);
    }
}

TEST(QvLocal, MatchesReferenceForEachControlAndAllTogether)
{
    struct Params {
        const char* name;
        k::Vec4 p, q;
    };
    const Params params[] = {
        {"exposure", {1.5f, 0, 0, 0}, {0, 0, 0, 0}},
        {"warm, magenta", {0, 0.6f, -0.4f, 0}, {0, 0, 0, 0}},
        {"highlights down, shadows up", {0, 0, 0, 0}, {-0.7f, 0.8f, 0, 0}},
        {"highlights up", {0, 0, 0, 0}, {0.5f, 0, 0, 0}},
        {"clarity", {0, 0, 0, 0}, {0, 0, 0.9f, 0}},
        {"contrast up", {0, 0, 0, 0.8f}, {0, 0, 0, 0}},
        {"contrast down", {0, 0, 0, -0.9f}, {0, 0, 0, 0}},
        {"saturation", {0, 0, 0, 0}, {0, 0, 0, 0.7f}},
        {"desaturate", {0, 0, 0, 0}, {0, 0, 0, -1.0f}},
        {"everything", {-0.5f, -0.3f, 0.2f, 0.4f}, {0.3f, -0.4f, -0.5f, 0.3f}},
    };
    const Rgba guide{0.4f, -1.5f, 0, 1};
    for (const Params& p : params) {
        const k::qvLocal kernel(p.p, p.q);
        for (float coverage : {1.0f, 0.6f, 1.7f}) {
            const Rgba m{coverage, coverage, coverage, 1};
            for (const Sample& sample : colourTable()) {
                const Rgba o{sample.pixel.r * 1.2f, sample.pixel.g * 1.2f, sample.pixel.b * 1.2f, sample.pixel.a};
                SCOPED_TRACE(testing::Message() << sample.name << ", " << p.name << ", coverage " << coverage);
                expectNear(kernel(sample.pixel, m, guide, o), localRef(sample.pixel, m, guide, o, p.p, p.q), sample.pixel.a, 2e-5);
            }
        }
    }
}

TEST(QvLocal, NoCoverageReturnsTheSampleUnchanged)
{
    const k::qvLocal kernel({1.0f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f});
    for (float coverage : {0.0f, -0.3f, NAN}) {
        for (const Sample& sample : colourTable()) {
            const Rgba result = kernel(sample.pixel, {coverage, 0, 0, 1}, {0.5f, -1, 0, 1}, {0.2f, 0.2f, 0.2f, 1});
            EXPECT_TRUE(isBitIdentical(result, sample.pixel)) << sample.name << " coverage " << coverage;
        }
    }
}

TEST(QvLocal, SpanFormAgreesWithThePixelFormAndLeavesUncoveredPixelsExact)
{
    const std::vector<Rgba> photo = spanSamples(0), original = spanSamples(1);
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float coverages[] = {0.0f, 0.6f, -0.3f, 1.0f, kNaN, 0.05f, 1.7f, 0.3f, -0.0f, 0.9f};
    std::vector<Rgba> mask, guide;
    for (std::size_t i = 0; i < photo.size(); ++i) {
        const float w = coverages[i % std::size(coverages)];
        mask.push_back({w, w, w, 1});
        guide.push_back({0.1f + 0.8f * float(i % 13) / 12.0f, -3.0f + 3.0f * float(i % 7) / 6.0f, 0, 1});
    }
    const std::pair<k::Vec4, k::Vec4> params[] = {
        {{1.5f, 0, 0, 0}, {0, 0, 0, 0}},
        {{0, 0.6f, -0.4f, 0}, {0, 0, 0, 0}},
        {{0.4f, -0.5f, 0, 0.3f}, {0, 0, -0.4f, 0}},
        {{0, 0, 0.7f, 0}, {0, 0.5f, 0.3f, 0}},
        {{0, 0, 0, 0}, {-0.7f, 0.8f, 0, 0}},
        {{0, 0, 0, 0}, {0, 0, 0.9f, 0}},
        {{0, 0, 0, 0.8f}, {0, 0, 0, 0}},
        {{0, 0, 0, -0.9f}, {0, 0, 0, -1.0f}},
        {{-0.5f, -0.3f, 0.2f, 0.4f}, {0.3f, -0.4f, -0.5f, 0.3f}},
    };
    for (const auto& [p, q] : params) {
        const k::qvLocal kernel(p, q);
        SCOPED_TRACE(testing::Message() << "exposure " << p.x << " contrast " << p.w << " clarity " << q.z);
        expectSpanAgrees(kernel, {photo, mask, guide, original},
                         [&](std::size_t i, Vec2) { return kernel(photo[i], mask[i], guide[i], original[i]); }, 2e-5f);

        std::vector<Rgba> out(photo.size());
        const Rgba* spans[] = {photo.data(), mask.data(), guide.data(), original.data()};
        for (std::size_t x = 0; x < photo.size(); x += 128) {
            const Rgba* at[] = {spans[0] + x, spans[1] + x, spans[2] + x, spans[3] + x};
            kernel.applySpan(at, {0.5f, 0.5f}, int(std::min<std::size_t>(128, photo.size() - x)), out.data() + x);
        }
        for (std::size_t i = 0; i < photo.size(); ++i) {
            if (mask[i].r > 0.0f)
                continue;
            EXPECT_TRUE(isBitIdentical(out[i], photo[i])) << "pixel " << i << " coverage " << mask[i].r;
        }
    }
}

TEST(QvMaskOverlay, TintsByCoverageAndKeepsAlpha)
{
    for (const Sample& sample : colourTable()) {
        for (float coverage : {0.0f, 0.5f, 1.0f, 2.0f}) {
            const Rgba s = sample.pixel;
            const double a = 0.55 * clamp01(coverage) * s.a;
            const D3 expected{mix(s.r, 1.0 * s.a, a), mix(s.g, 0.17 * s.a, a), mix(s.b, 0.0, a)};
            expectNear(k::qvMaskOverlay{}(s, {coverage, 0, 0, 1}), expected, s.a, 1e-6);
        }
    }
}

TEST(QvClipping, MarksClippedOpaquePixelsInTheDisplaySpace)
{
    const Rgba red{1, 0.02f, 0.02f, 1}, blue{0, 0.25f, 1, 1};
    struct Case {
        const char* name;
        Rgba in;
        Rgba inP3, inSrgb;
    };
    const Rgba mid{0.4f, 0.3f, 0.2f, 1};
    // Pure sRGB red is inside P3 (0.82 there) but at the top of sRGB.
    const Rgba srgbRed{1.0f, 0.3f, 0.2f, 1};
    const Case cases[] = {
        {"mid-tone", mid, mid, mid},
        {"above white", {1.2f, 1.1f, 1.0f, 1}, red, red},
        {"sRGB red", srgbRed, srgbRed, red},
        {"black", {0, 0, 0, 1}, blue, blue},
        {"just above black", {0.001f, 0.001f, 0.001f, 1}, {0.001f, 0.001f, 0.001f, 1}, {0.001f, 0.001f, 0.001f, 1}},
        {"translucent white", {2, 2, 2, 0.998f}, {2, 2, 2, 0.998f}, {2, 2, 2, 0.998f}},
        {"transparent", {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    const auto p3 = k::qvClipping::forDisplayP3();
    const auto srgb = k::qvClipping::forSrgb();
    for (const Case& c : cases) {
        EXPECT_TRUE(isBitIdentical(p3(c.in), c.inP3)) << c.name << " (P3)";
        EXPECT_TRUE(isBitIdentical(srgb(c.in), c.inSrgb)) << c.name << " (sRGB)";
    }
}

TEST(QvMarks, SpanFormsAgreeWithThePixelForms)
{
    const std::vector<Rgba> photo = spanSamples(0);
    const std::vector<Rgba> mask = spanSamples(5);
    const k::qvMaskOverlay overlay;
    expectSpanAgrees(overlay, {photo, mask}, [&](std::size_t i, Vec2) { return overlay(photo[i], mask[i]); }, 1e-6f);

    // Marks are constants and unmarked pixels are their samples, so the forms agree exactly; the
    // field crosses both thresholds, and the alpha cut-off is met from either side.
    std::vector<Rgba> pixels = photo;
    for (float alpha : {0.999f, 0.9989999f, 1.5f, -1.0f})
        for (float v : {1.2f, 0.5f, 0.0001f})
            pixels.push_back({v, v, v, alpha});
    for (const auto& kernel : {k::qvClipping::forSrgb(), k::qvClipping::forDisplayP3()})
        expectSpanAgrees(kernel, {pixels}, [&](std::size_t i, Vec2) { return kernel(pixels[i]); }, 0.0f);
}
