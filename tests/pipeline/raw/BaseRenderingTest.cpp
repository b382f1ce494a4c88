// The decoder's base rendering against the formulas it follows, pixel by pixel.

#include "pipeline/kernels/RawDisplayTone.h"
#include "pipeline/raw/BaseRendering.h"

#include "RawTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace pipeline;

namespace {

float lumaAt(const Texture& t, int x, int y)
{
    const Rgba p = t.pixel(std::clamp(x, 0, t.width() - 1), std::clamp(y, 0, t.height() - 1));
    return 0.2126f * p.r + 0.7152f * p.g + 0.0722f * p.b;
}

/// Green, but at least a quarter of the luminance and 1e-9.
float ratioBase(Rgba p)
{
    return std::max({p.g, 0.25f * (0.2126f * p.r + 0.7152f * p.g + 0.0722f * p.b), 1e-9f});
}

/// Red or blue (`c`) minus green at (x, y), or (`ratio`) over `ratioBase`, rows repeated at the
/// top and bottom.
float chromaAt(const Texture& t, int x, int y, int c, bool ratio)
{
    const Rgba p = t.pixel(x, std::clamp(y, 0, t.height() - 1));
    const float v = c == 0 ? p.r : p.b;
    return ratio ? v / ratioBase(p) : v - p.g;
}

/// The 3 × 3 median of `chromaAt` around (x, y).
float medianAround(const Texture& t, int x, int y, int c, bool ratio)
{
    std::vector<float> around;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
            around.push_back(chromaAt(t, x + i, y + j, c, ratio));
    std::nth_element(around.begin(), around.begin() + 4, around.end());
    return around[4];
}

/// One pixel as the settings describe it: away from the left and right edges, red and blue are
/// green plus the smaller of two departures (the median of their 3 × 3 differences to green;
/// `ratioBase` times the median of their 3 × 3 ratios to it, less green), kept
/// whole below a 3 × 3 luminance contrast (hi − lo) / (hi + lo) of 0.5 and falling linearly to
/// 0.4 of itself at 0.8 and above; then the luminance high-pass (edges repeated), cored by 2 % of
/// the local blur and kept within the 3 × 3 luminance range (widened by 2 % of the range and
/// of the nearer extreme), applied by scaling the three channels alike (luminance kept
/// non-negative), the baseline gain, then the display tone.
Rgba expectedPixel(const Texture& linear, int x, int y, const BaseRenderSettings& s)
{
    float blurred = 0;
    float lo = lumaAt(linear, x, y);
    float hi = lo;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            const float v = lumaAt(linear, x + i, y + j);
            blurred += v * float((2 - std::abs(i)) * (2 - std::abs(j)));
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    blurred /= 16;
    const float centre = lumaAt(linear, x, y);
    const float raw = s.sharpnessAmount * (centre - blurred);
    const float floor = 0.02f * std::max(blurred, 0.0f);
    const float cored = raw > floor ? raw - floor : raw < -floor ? raw + floor : 0.0f;
    const float above = std::max(0.02f * std::min(hi - lo, hi), 0.0f);
    const float below = std::max(0.02f * std::min(hi - lo, lo), 0.0f);
    // A neighbourhood with no luminance at its darkest darkens nothing.
    const float lowest = lo > 0 ? lo - below : centre;
    const float detail = std::clamp(centre + cored, lowest, hi + above) - centre;
    Rgba p = linear.pixel(x, y);
    const float contrast = (hi - lo) / std::max(hi + lo, 1e-9f);
    const float kept = 1 - 0.6f * std::clamp((contrast - 0.5f) / 0.3f, 0.0f, 1.0f);
    if (x > 0 && x < linear.width() - 1) {
        const float base = ratioBase(p);
        for (const int c : {0, 2}) {
            const float difference = medianAround(linear, x, y, c, false);
            const float byRatio = base * medianAround(linear, x, y, c, true) - p.g;
            (c == 0 ? p.r : p.b) = p.g + kept * (std::abs(difference) <= std::abs(byRatio) ? difference : byRatio);
        }
        // Suppressed colour leaves no pixel more than a stop below the darkest luminance around it.
        const float lost = std::max(0.5f * lo - (0.2126f * p.r + 0.7152f * p.g + 0.0722f * p.b), 0.0f);
        p.r += lost;
        p.g += lost;
        p.b += lost;
    }
    const float factor = centre > 1e-9f ? std::max(centre + detail, 0.0f) / centre : 1.0f;
    const auto sharp = [&](float c) { return c * factor * s.baselineGain; };
    float r = sharp(p.r), g = sharp(p.g), b = sharp(p.b);
    kernels::rawDisplayTone(r, g, b);
    return Rgba{r, g, b, 1};
}

} // namespace

/// Every column, the two edges included, and rows longer than any span run follow the formulas;
/// the values are kept as the half-float target stores them.
TEST(BaseRendering, EveryPixelFollowsTheSharpeningGainAndDisplayTone)
{
    for (const int width : {1, 2, 3, 17, 301}) {
        SCOPED_TRACE(width);
        Texture linear(width, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < width; ++x)
                linear.setPixel(x, y, {float((x * 7 + y * 3) % 11) / 6.0f - 0.2f, float((x * x + y) % 5) / 3.0f,
                                       float((x + 2 * y) % 3) / 2.0f, 1});
        BaseRenderSettings settings;
        settings.sharpnessAmount = 0.8f;
        settings.baselineGain = 1.4f;
        Texture target(width, 5);
        renderBase(linear, settings, target);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < width; ++x) {
                const Rgba want = expectedPixel(linear, x, y, settings);
                const Rgba got = target.pixel(x, y);
                const float tolerance = 2e-3f * std::max(1.0f, std::abs(want.r) + std::abs(want.g) + std::abs(want.b));
                EXPECT_NEAR(got.r, want.r, tolerance) << x << ", " << y;
                EXPECT_NEAR(got.g, want.g, tolerance) << x << ", " << y;
                EXPECT_NEAR(got.b, want.b, tolerance) << x << ", " << y;
                EXPECT_EQ(got.a, 1.0f);
            }
        }
    }
}

namespace {

/// 8-bit sRGB of a display value.
double encoded(float linear)
{
    const double v = std::clamp(static_cast<double>(linear), 0.0, 1.0);
    return 255 * (v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055);
}

Texture rendered(const Texture& linear, float amount)
{
    BaseRenderSettings settings;
    settings.sharpnessAmount = amount;
    Texture target(linear.width(), linear.height());
    renderBase(linear, settings, target);
    return target;
}

} // namespace

/// A hard edge, dark to light and light to dark, at the default amount and the largest the
/// sharpness control reaches: the sides stay within 3 % of the step of their flat levels.
TEST(BaseRendering, SharpenedEdgesHaveNoHalos)
{
    for (const auto& [dark, light] : {std::pair{0.03f, 0.5f}, {0.1f, 0.9f}, {0.005f, 0.2f}}) {
        Texture edge(40, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 40; ++x)
                edge.setPixel(x, y, x < 20 ? Rgba{dark, dark, dark, 1} : Rgba{light, light, light, 1});
        for (const float amount : {0.5f, 1.5f}) {
            SCOPED_TRACE(testing::Message() << dark << " to " << light << ", amount " << amount);
            const Texture out = rendered(edge, amount);
            const double low = encoded(out.pixel(2, 4).g);
            const double high = encoded(out.pixel(37, 4).g);
            double under = 0;
            double over = 0;
            for (int x = 0; x < 40; ++x) {
                const double v = encoded(out.pixel(x, 4).g);
                under = std::max(under, low - v);
                over = std::max(over, v - high);
            }
            EXPECT_LE(under, 0.03 * (high - low));
            EXPECT_LE(over, 0.03 * (high - low));
        }
    }
}

/// A dim needle between a blue light's bright pixels, one beside it of no luminance (a blue
/// beyond what a light can be, as a reduced development leaves at the needle's edge): sharpening
/// at any amount leaves the needle lit, never scaled to black by that neighbour's floor.
TEST(BaseRendering, ANeighbourWithoutLuminanceSharpensNoPixelToBlack)
{
    constexpr Rgba kLight{0.6f, 0.65f, 1.0f, 1};
    constexpr Rgba kNeedle{0.004f, 0.004f, 0.03f, 1};
    constexpr Rgba kNone{-0.03f, -0.02f, 0.15f, 1}; // luminance below zero
    Texture scene(9, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            scene.setPixel(x, y, y != 4 ? kLight : x == 5 ? kNone : kNeedle);
    const float unsharpened = [&] {
        const Rgba p = rendered(scene, 0).pixel(4, 4);
        return 0.2126f * p.r + 0.7152f * p.g + 0.0722f * p.b;
    }();
    ASSERT_GT(unsharpened, 0.0f);
    for (const float amount : {0.5f, 1.5f}) {
        SCOPED_TRACE(amount);
        const Rgba p = rendered(scene, amount).pixel(4, 4);
        EXPECT_GE(0.2126f * p.r + 0.7152f * p.g + 0.0722f * p.b, 0.99f * unsharpened);
    }
}

/// Noise of a high-ISO grey: sharpening at the default amount adds almost no isolated dark
/// pixels (darker than all eight neighbours by 3 levels of 255) to the unsharpened rendering.
TEST(BaseRendering, SharpeningLeavesNoiseAlone)
{
    Texture noisy(200, 200);
    unsigned state = 12345;
    const auto uniform = [&] {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / float(1u << 24);
    };
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            // About 8 % noise on a dark grey, as a high ISO leaves it.
            const float v = 0.05f * (1 + 0.14f * (uniform() + uniform() + uniform() - 1.5f));
            noisy.setPixel(x, y, {v, v, v, 1});
        }
    }
    const auto isolatedDark = [](const Texture& t) {
        int count = 0;
        for (int y = 1; y < t.height() - 1; ++y) {
            for (int x = 1; x < t.width() - 1; ++x) {
                const double centre = encoded(t.pixel(x, y).g);
                bool isolated = true;
                for (int j = -1; j <= 1 && isolated; ++j)
                    for (int i = -1; i <= 1 && isolated; ++i)
                        if (i != 0 || j != 0)
                            isolated = encoded(t.pixel(x + i, y + j).g) - centre > 3;
                count += isolated;
            }
        }
        return count;
    };
    const int plain = isolatedDark(rendered(noisy, 0));
    const int sharpened = isolatedDark(rendered(noisy, 0.5f));
    EXPECT_GT(plain, 0);
    EXPECT_LE(sharpened, plain + plain / 4) << "unsharpened " << plain;
}

/// A coloured edge keeps its colour on both sides: sharpening steepens it by changing luminance
/// alone, and the false-colour median keeps each side's own colour (damped on the two pixels
/// across a strong edge). A neutral edge with a line of colour along it (what a demosaic
/// leaves) comes out neutral.
TEST(BaseRendering, SharpeningChangesLuminanceOnlyAndFalseColourGoes)
{
    // Read before the gain and the display tone (whose saturation follows luminance): the
    // colours the rendering starts from, and the factor that sharpens each pixel.
    Texture coloured(40, 8);
    Texture fringed(40, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 40; ++x) {
            const float v = x < 20 ? 0.03f : 0.3f;
            coloured.setPixel(x, y, {1.25f * v, v, 0.8f * v, 1});
            const float fringe = x == 19 ? 1.3f : 1.0f; // orange on the edge's dark side
            fringed.setPixel(x, y, {v * fringe, v, v / fringe, 1});
        }
    }
    CleanedLinear plain;
    CleanedLinear sharp;
    CleanedLinear cleaned;
    cleanBase(coloured, 0, plain);
    cleanBase(coloured, 1.5f, sharp);
    cleanBase(fringed, 0.5f, cleaned);
    const auto at = [](const CleanedLinear& c, int plane, int x) { return c.row(4)[plane * c.width() + x]; };
    bool steeper = false;
    for (int x = 1; x < 39; ++x) {
        steeper |= std::abs(at(sharp, 3, x) - 1) > 1e-3f;
        EXPECT_NEAR(at(sharp, 0, x) / at(sharp, 1, x), at(plain, 0, x) / at(plain, 1, x), 1e-5f) << x;
        EXPECT_NEAR(at(sharp, 2, x) / at(sharp, 1, x), at(plain, 2, x) / at(plain, 1, x), 1e-5f) << x;
        // The colour holds away from the edge; across it (a tenfold step) it is damped, never
        // turned.
        const bool acrossEdge = x == 19 || x == 20;
        const float red = at(plain, 0, x) / at(plain, 1, x);
        EXPECT_NEAR(red, acrossEdge ? 1 + 0.4f * 0.25f : 1.25f, 4e-3f) << x;
        const float blue = at(plain, 2, x) / at(plain, 1, x);
        EXPECT_NEAR(blue, acrossEdge ? 1 - 0.4f * 0.2f : 0.8f, 4e-3f) << x;
        EXPECT_NEAR(at(cleaned, 0, x) / at(cleaned, 1, x), 1.0f, 4e-3f) << x;
        EXPECT_NEAR(at(cleaned, 2, x) / at(cleaned, 1, x), 1.0f, 4e-3f) << x;
    }
    EXPECT_TRUE(steeper) << "the edge was sharpened";
}

/// Dark pits and seams between bright bluish-white lines (engraved metal): the false-colour
/// medians give a dark pixel its bright neighbours' tint, never their colour difference, which on
/// a pixel a tenth as bright is a vivid blue. A bright pixel among dark bluish ones keeps its
/// own small difference rather than their tint at its brightness, and a dark pixel among
/// pixels without green takes no colour from them.
TEST(BaseRendering, DarkPixelsAmongBrightOnesTakeTheirTintNotTheirDifference)
{
    constexpr Rgba kBright{0.8f, 0.85f, 1.0f, 1};
    constexpr Rgba kDark{0.06f, 0.06f, 0.06f, 1};
    // Read before the gain: how far a pixel's blue and red lie from its green, relative to it.
    const auto tintAt = [](const Texture& linear, int x, int y) {
        CleanedLinear cleaned;
        cleanBase(linear, 0, cleaned);
        const float* row = cleaned.row(y);
        const int w = cleaned.width();
        return std::pair{row[x] / row[w + x], row[2 * w + x] / row[w + x]};
    };
    {
        // Bright lines on every row but one dark seam, which also has a dark pit beside it: 5 of
        // the 9 neighbours are bright wherever the medians look.
        Texture lines(9, 9);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
                lines.setPixel(x, y, y == 4 || (y == 3 && x == 4) ? kDark : kBright);
        const auto [red, blue] = tintAt(lines, 4, 4);
        // Across so strong an edge what colour is left keeps 0.4 of itself. The difference's
        // median would make blue 1 + 0.4 · 0.15 / 0.06 = 2 times green.
        EXPECT_NEAR(blue, 1 + 0.4f * (kBright.b / kBright.g - 1), 0.005f);
        EXPECT_NEAR(red, 1 + 0.4f * (kBright.r / kBright.g - 1), 0.005f);
    }
    {
        // The reverse: a brighter grey pixel among dark bluish ones (no strong edge) keeps the
        // smaller departure, their difference.
        Texture spot(9, 9);
        constexpr Rgba kDarkBlue{0.05f, 0.05f, 0.1f, 1};
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
                spot.setPixel(x, y, x == 4 && y == 4 ? Rgba{0.12f, 0.12f, 0.12f, 1} : kDarkBlue);
        const auto [red, blue] = tintAt(spot, 4, 4);
        // Their ratio would make blue 2 times green.
        EXPECT_NEAR(blue, (0.12f + 0.05f) / 0.12f, 0.005f);
        EXPECT_NEAR(red, 1.0f, 0.005f);
    }
    {
        // Neighbours without green (a blue beyond what sRGB holds): their ratios are large, and
        // the grey among them takes their difference, as an isolated pixel of a coloured patch
        // should.
        Texture beyond(9, 9);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
                beyond.setPixel(x, y, x == 4 && y == 4 ? kDark : Rgba{0.0f, -0.01f, 0.4f, 1});
        CleanedLinear cleaned;
        cleanBase(beyond, 0, cleaned);
        const float* row = cleaned.row(4);
        EXPECT_NEAR(row[4], kDark.g + 0.01f, 1e-4f);
        EXPECT_NEAR(row[2 * 9 + 4], kDark.g + 0.41f, 1e-4f);
    }
}

/// Keeping the rendering before its gain changes no bit, and rendering from what was kept at
/// another gain, by a rendering or by itself, gives the bits of a rendering from the linear
/// image: across strips of rows, pieces of columns, both edges, turns and sharpening on or off.
TEST(BaseRendering, RenderingFromTheKeptPlanesAtAnotherGainIsExact)
{
    constexpr int kHeight = 70;
    for (const int width : {1, 2, 3, 301}) {
        Texture linear(width, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < width; ++x)
                linear.setPixel(x, y, {float((x * 7 + y * 3) % 11) / 6.0f - 0.2f, float((x * x + y) % 5) / 3.0f,
                                       float((x + 2 * y) % 3) / 2.0f, 1});
        for (const int orientation : {1, 6, 3}) {
            for (const float amount : {0.0f, 0.8f}) {
                SCOPED_TRACE(testing::Message() << "width " << width << " orientation " << orientation << " amount "
                                                << amount);
                BaseRenderSettings first;
                first.sharpnessAmount = amount;
                first.baselineGain = 1.4f;
                first.orientation = orientation;
                const PixelSize size = uprightSizeOf(linear, orientation);
                Texture plain(size.width, size.height);
                renderBase(linear, first, plain);
                CleanedLinear cleaned;
                Texture keeping(size.width, size.height);
                renderBase(linear, first, keeping, &cleaned);
                EXPECT_TRUE(raw_tests::sameBits(keeping, plain));
                CleanedLinear cleanedAlone;
                cleanBase(linear, amount, cleanedAlone);
                for (const float gain : {0.37f, 1.4f, 3.1f}) {
                    BaseRenderSettings next = first;
                    next.baselineGain = gain;
                    Texture fresh(size.width, size.height);
                    renderBase(linear, next, fresh);
                    Texture fromKept(size.width, size.height);
                    renderBaseFromCleaned(cleaned, next, fromKept);
                    EXPECT_TRUE(raw_tests::sameBits(fromKept, fresh)) << "gain " << gain;
                    Texture fromCleaned(size.width, size.height);
                    renderBaseFromCleaned(cleanedAlone, next, fromCleaned);
                    EXPECT_TRUE(raw_tests::sameBits(fromCleaned, fresh)) << "cleaned alone, gain " << gain;
                }
            }
        }
    }
}
