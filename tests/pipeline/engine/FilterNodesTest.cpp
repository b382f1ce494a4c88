// Box blur, Lanczos scaling and the reductions against obvious references.

#include "EngineTestSupport.h"

#include "pipeline/engine/AreaReductions.h"
#include "pipeline/engine/BoxBlurNode.h"
#include "pipeline/engine/ColorFilters.h"
#include "pipeline/engine/detail/SpanVariants.h"

#include <cmath>
#include <functional>
#include <numbers>

using namespace pipeline;
using engine_test::expectImage;
using engine_test::imageOf;
using engine_test::patternPixel;

namespace {

Rgba patternOrZero(int x, int y, int width, int height)
{
    return (x >= 0 && y >= 0 && x < width && y < height) ? patternPixel(x, y) : Rgba{};
}

// The blur straight from its definition: the mean of the (2n + 1)² square.
Rgba bruteForceBox(int x, int y, int n, int width, int height)
{
    Rgba sum{};
    for (int j = -n; j <= n; ++j) {
        for (int i = -n; i <= n; ++i) {
            sum = sum + patternOrZero(x + i, y + j, width, height);
        }
    }
    return sum * (1.0f / float((2 * n + 1) * (2 * n + 1)));
}

double lanczos(double t, int a)
{
    if (t == 0) {
        return 1;
    }
    if (std::abs(t) >= a) {
        return 0;
    }
    const double p = std::numbers::pi * t;
    return a * std::sin(p) * std::sin(p / a) / (p * p);
}

// Separable Lanczos straight from its definition, over every input pixel.
/// Output pixel (ox, oy) of the image scaled by `scale` and then moved by (dx, dy), with `lobes`.
Rgba bruteForceLanczos(int ox, int oy, double scale, int width, int height, double dx = 0, double dy = 0, int lobes = 3)
{
    const double stretch = std::min(scale, 1.0);
    const auto weights = [&](int o, int size, double shift) {
        std::vector<double> w(static_cast<std::size_t>(size));
        double sum = 0;
        const double centre = (o + 0.5 - shift) / scale;
        for (int j = 0; j < size; ++j) {
            w[static_cast<std::size_t>(j)] = lanczos((j + 0.5 - centre) * stretch, lobes);
            sum += w[static_cast<std::size_t>(j)];
        }
        // Normalised over the taps the filter reaches, which may lie beyond the image (zero).
        double reach = 0;
        for (int j = int(std::floor(centre - lobes / stretch)) - 1; j <= int(std::ceil(centre + lobes / stretch)) + 1; ++j) {
            reach += lanczos((j + 0.5 - centre) * stretch, lobes);
        }
        for (double& v : w) {
            v /= reach;
        }
        return w;
    };
    const auto wx = weights(ox, width, dx);
    const auto wy = weights(oy, height, dy);
    double r = 0, g = 0, b = 0, a = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double w = wx[static_cast<std::size_t>(x)] * wy[static_cast<std::size_t>(y)];
            const Rgba p = patternPixel(x, y);
            r += w * p.r;
            g += w * p.g;
            b += w * p.b;
            a += w * p.a;
        }
    }
    // Held near the range of the inputs under the main lobe (pixels beyond the image count as
    // zero): at least its foot, at most a tenth of the range above it; its luminance no lower
    // than the darkest input's, what is missing added as grey.
    const auto mainLobe = [&](int o, double shift) {
        const double u = (o + 0.5 - shift) / scale - 0.5;
        const int begin = int(std::floor(u - 1 / stretch)) + 1;
        return std::pair{begin, std::max(begin + 1, int(std::ceil(u + 1 / stretch)))};
    };
    const auto [x0, x1] = mainLobe(ox, dx);
    const auto [y0, y1] = mainLobe(oy, dy);
    const auto luma = [](double red, double green, double blue) { return 0.2126 * red + 0.7152 * green + 0.0722 * blue; };
    Rgba lo = patternOrZero(x0, y0, width, height), hi = lo;
    double lumaLo = luma(lo.r, lo.g, lo.b);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Rgba p = patternOrZero(x, y, width, height);
            lo = {std::min(lo.r, p.r), std::min(lo.g, p.g), std::min(lo.b, p.b), std::min(lo.a, p.a)};
            hi = {std::max(hi.r, p.r), std::max(hi.g, p.g), std::max(hi.b, p.b), std::max(hi.a, p.a)};
            lumaLo = std::min(lumaLo, luma(p.r, p.g, p.b));
        }
    }
    const auto held = [](double v, float low, float high) {
        return float(std::clamp(v, double(low), double(high + 0.1f * (high - low))));
    };
    const Rgba kept{held(r, lo.r, hi.r), held(g, lo.g, hi.g), held(b, lo.b, hi.b), held(a, lo.a, hi.a)};
    const auto missing = float(std::max(lumaLo - luma(kept.r, kept.g, kept.b), 0.0));
    return {kept.r + missing, kept.g + missing, kept.b + missing, kept.a};
}

} // namespace

TEST(BoxBlur, RadiusRoundsToTheNearestWholePixel)
{
    struct Case {
        double radius;
        int pixels;
    };
    for (const Case c : {Case{0, 0}, Case{0.49, 0}, Case{0.5, 1}, Case{1, 1}, Case{1.49, 1}, Case{2.5, 3}, Case{12, 12}}) {
        SCOPED_TRACE(c.radius);
        EXPECT_EQ(boxBlurPixelRadius(c.radius), c.pixels);
    }
}

TEST(BoxBlur, MatchesTheMeanOfTheSquare)
{
    constexpr int kWidth = 37, kHeight = 23;
    const Image image = imageOf(kWidth, kHeight, patternPixel);
    for (const double radius : {1.0, 2.6, 7.0}) {
        SCOPED_TRACE(radius);
        const int n = boxBlurPixelRadius(radius);
        const Image blurred = image.boxBlurred(radius);
        EXPECT_EQ(blurred.extent(), (Rect{double(-n), double(-n), double(kWidth + 2 * n), double(kHeight + 2 * n)}));
        expectImage(blurred, {-n - 1, -n - 1, kWidth + 2 * n + 2, kHeight + 2 * n + 2},
                    [&](int x, int y) { return bruteForceBox(x, y, n, kWidth, kHeight); }, 1e-5f);
    }
}

TEST(BoxBlur, LargeImagesSplitIntoTilesGiveTheSameResult)
{
    // Several tiles in both directions, so tile margins and seams are exercised.
    constexpr int kWidth = 1100, kHeight = 600;
    const Image blurred = imageOf(kWidth, kHeight, patternPixel).clampedToExtent().boxBlurred(12);
    const auto pixels = engine_test::render(blurred, {0, 0, kWidth, kHeight});
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{511, 255}, std::pair{512, 256}, std::pair{1099, 599}, std::pair{700, 300}}) {
        Rgba sum{};
        for (int j = -12; j <= 12; ++j) {
            for (int i = -12; i <= 12; ++i) {
                sum = sum + patternPixel(std::clamp(x + i, 0, kWidth - 1), std::clamp(y + j, 0, kHeight - 1));
            }
        }
        EXPECT_TRUE(engine_test::near(pixels[static_cast<std::size_t>(y * kWidth + x)], sum * (1.0f / 625), 1e-4f))
            << "at (" << x << ", " << y << ")";
    }
}

TEST(BoxBlur, InvalidRadiiGiveNoImageAndZeroGivesTheInput)
{
    const Image image = imageOf(4, 3, patternPixel);
    EXPECT_EQ(image.boxBlurred(0.2).node(), image.node());
    EXPECT_TRUE(image.boxBlurred(-1).isNull());
    EXPECT_TRUE(image.boxBlurred(std::nan("")).isNull());
    EXPECT_TRUE(image.boxBlurred(1e9).isNull());
}

TEST(LanczosScale, MatchesTheDirectFilter)
{
    constexpr int kWidth = 24, kHeight = 18;
    const Image image = imageOf(kWidth, kHeight, patternPixel);
    for (const auto& [lobes, a] : {std::pair{LanczosLobes::three, 3}, std::pair{LanczosLobes::two, 2}}) {
        for (const double scale : {0.5, 0.37, 0.97, 1.6}) {
            SCOPED_TRACE(testing::Message() << scale << " with " << a << " lobes");
            const Image scaled = image.lanczosScaled(scale, 1.0, lobes);
            const IntRect out = scaled.extent().integral();
            expectImage(scaled, out,
                        [&](int x, int y) { return bruteForceLanczos(x, y, scale, kWidth, kHeight, 0, 0, a); }, 2e-4f);
        }
    }
}

/// Dark needles between blue lights beyond the gamut (red or green negative in linear sRGB),
/// reduced at scales a fit gives: each channel's floor comes from another pixel, yet every
/// output keeps at least the luminance of the darkest input under its main lobe, so no needle
/// comes out with none (black once developed).
TEST(LanczosScale, ADarkLineBetweenLightsBeyondTheGamutKeepsItsLuminance)
{
    constexpr int kWidth = 42, kHeight = 12;
    const Rgba pattern[3] = {{0.15f, 0.25f, 1.3f, 1}, {0.002f, 0.002f, 0.004f, 1}, {-0.25f, -0.07f, 1.6f, 1}};
    const auto luma = [](const Rgba& p) { return 0.2126f * p.r + 0.7152f * p.g + 0.0722f * p.b; };
    const float darkest = luma(pattern[1]);
    const Image image = imageOf(kWidth, kHeight, [&](int x, int) { return pattern[x % 3]; });
    for (const double scale : {0.727, 0.557, 0.42}) {
        for (const auto lobes : {LanczosLobes::two, LanczosLobes::three, LanczosLobes::finalReduction}) {
            SCOPED_TRACE(testing::Message() << scale << " with lobes " << int(lobes));
            const Image scaled = image.clampedToExtent().lanczosScaled(scale, 1.0, lobes);
            const IntRect out{0, 0, int(kWidth * scale), int(kHeight * scale)};
            for (const Rgba& p : engine_test::render(scaled, out))
                EXPECT_GE(luma(p), darkest * 0.999f) << p.r << ", " << p.g << ", " << p.b;
        }
    }
}

TEST(LanczosScale, ALargeDownscaleRenderedInShortTilesMatchesTheDirectFilterAtTheSeams)
{
    // A frame-sized slight reduction: its margins are narrow, so it renders in short tiles.
    constexpr int kWidth = 1240, kHeight = 720;
    constexpr double kScale = 0.97;
    const Image scaled = imageOf(kWidth, kHeight, patternPixel).lanczosScaled(kScale);
    const IntRect out{0, 0, int(kWidth * kScale), int(kHeight * kScale)};
    const auto pixels = engine_test::render(scaled, out);
    for (const int y : {0, 63, 64, 127, 128, 255, 256, 511, 512, out.height - 1}) {
        for (const int x : {0, 511, 512, out.width - 1}) {
            EXPECT_TRUE(engine_test::near(pixels[static_cast<std::size_t>(y * out.width + x)],
                                          bruteForceLanczos(x, y, kScale, kWidth, kHeight), 2e-4f))
                << "at (" << x << ", " << y << ")";
        }
    }
}

/// A fractional move of a Lanczos resampling is the same filter centred where the moved pixels
/// fall: one resampling, not a bilinear pass over the first one's output.
TEST(LanczosScale, AMovedResamplingMatchesTheDirectFilterAtTheMovedCentres)
{
    constexpr int kWidth = 24, kHeight = 18;
    const Image image = imageOf(kWidth, kHeight, patternPixel);
    for (const auto& [dx, dy] : {std::pair{0.25, -0.5}, std::pair{3.7, 1.25}, std::pair{-2.4, 0.0}}) {
        SCOPED_TRACE(testing::Message() << dx << ", " << dy);
        const Image moved = image.lanczosScaled(0.8, 1.0).transformed(AffineTransform::translation(dx, dy));
        EXPECT_EQ(moved.extent(), (Rect{dx, dy, kWidth * 0.8, kHeight * 0.8}));
        expectImage(moved, moved.extent().integral(),
                    [&](int x, int y) { return bruteForceLanczos(x, y, 0.8, kWidth, kHeight, dx, dy); }, 2e-4f);
    }
    // The move keeps a shorter filter's reach.
    const Image moved = image.lanczosScaled(0.8, 1.0, LanczosLobes::two).transformed(AffineTransform::translation(0.25, -0.5));
    expectImage(moved, moved.extent().integral(),
                [&](int x, int y) { return bruteForceLanczos(x, y, 0.8, kWidth, kHeight, 0.25, -0.5, 2); }, 2e-4f);
}

TEST(LanczosScale, LargeDownscalesRenderedInPartsMatchTheDirectFilter)
{
    // The input of one output tile is far larger than a tile, so the engine fills the output
    // in parts, each from its own share of the input.
    constexpr int kWidth = 1400, kHeight = 1000;
    const Image image = imageOf(kWidth, kHeight, patternPixel);
    const double scale = 0.15;
    const std::vector<Rgba> pixels = engine_test::render(image.lanczosScaled(scale, 1.0), {0, 0, 210, 150});
    for (const auto& [x, y] : {std::pair{0, 0}, {17, 3}, {105, 75}, {127, 63}, {128, 64}, {209, 149}, {64, 140}}) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        EXPECT_TRUE(engine_test::near(pixels[static_cast<std::size_t>(y * 210 + x)], bruteForceLanczos(x, y, scale, kWidth, kHeight), 2e-4f));
    }
}

TEST(LanczosScale, KeepsAFlatImageFlatAndScalesTheExtentByAspect)
{
    const Image flat = Image::constant({0.25f, 0.5f, 2.0f, 1.0f}).cropped({0, 0, 40, 30}).clampedToExtent();
    const Image scaled = flat.lanczosScaled(0.3, 2.0);
    expectImage(scaled, {0, 0, 20, 9}, [](int, int) { return Rgba{0.25f, 0.5f, 2.0f, 1.0f}; }, 1e-5f);
    const Image sized = imageOf(40, 30, patternPixel).lanczosScaled(0.5, 1.5);
    EXPECT_EQ(sized.extent(), (Rect{0, 0, 30, 15}));
    EXPECT_TRUE(sized.lanczosScaled(0, 1).isNull());
    EXPECT_TRUE(sized.lanczosScaled(1, -1).isNull());
}

/// The colour matrix gives the same pixels, bit for bit, in every compiled form of its span loop,
/// translucent and transparent pixels included.
TEST(ColorMatrix, EveryVariantGivesThePixelsOfThePlainLoop)
{
    using detail::SpanVariant;
    ColorMatrix matrix;
    matrix.red = {1.7f, -0.4f, 0.1f, 0};
    matrix.green = {-0.2f, 1.3f, -0.1f, 0};
    matrix.blue = {0.05f, -0.3f, 1.25f, 0};
    matrix.bias = {0.01f, 0, -0.02f, 0};
    const Image image = imageOf(67, 9, [](int x, int y) {
        const Rgba p = patternPixel(x, y);
        const float a = float((x + 3 * y) % 5) / 4.0f;
        return Rgba{p.r * a, p.g * a, p.b * a, a};
    });
    const IntRect rect{0, 0, 67, 9};
    detail::capSpanVariants(SpanVariant::baseline);
    const std::vector<Rgba> plain = engine_test::render(colorMatrix(image, matrix), rect);
    for (const SpanVariant cap : {SpanVariant::avx2, SpanVariant::avx512}) {
        detail::capSpanVariants(cap);
        EXPECT_EQ(engine_test::render(colorMatrix(image, matrix), rect), plain);
    }
    detail::capSpanVariants(SpanVariant::avx512);
}

TEST(AreaReductions, HistogramCountsEachChannelIntoItsBins)
{
    // Four pixels: red 0, 0.3, 0.6, 1.0 (1.0 falls into the last bin); green all 0.5.
    const float reds[4] = {0.0f, 0.3f, 0.6f, 1.0f};
    const Image image = imageOf(4, 1, [&](int x, int) { return Rgba{reds[x], 0.5f, -1.0f, 1.0f}; });
    const Image histogram = areaHistogram(image, image.extent(), 4, 1.0f);
    EXPECT_EQ(histogram.extent(), (Rect{0, 0, 4, 1}));
    const auto bins = engine_test::render(histogram, {0, 0, 4, 1});
    EXPECT_TRUE(engine_test::near(bins[0], {0.25f, 0.0f, 1.0f, 0.0f}, 1e-6f));
    EXPECT_TRUE(engine_test::near(bins[1], {0.25f, 0.0f, 0.0f, 0.0f}, 1e-6f));
    EXPECT_TRUE(engine_test::near(bins[2], {0.25f, 1.0f, 0.0f, 0.0f}, 1e-6f));
    EXPECT_TRUE(engine_test::near(bins[3], {0.25f, 0.0f, 0.0f, 1.0f}, 1e-6f));
}

TEST(AreaReductions, AverageCountsPixelsOutsideTheImageAsTransparent)
{
    const Image image = imageOf(2, 1, [](int x, int) { return Rgba{float(x + 1), 2.0f, 0.0f, 1.0f}; });
    const auto inside = engine_test::render(areaAverage(image, image.extent()), {0, 0, 1, 1});
    EXPECT_TRUE(engine_test::near(inside[0], {1.5f, 2.0f, 0.0f, 1.0f}, 1e-6f));
    const auto wider = engine_test::render(areaAverage(image, {0, 0, 4, 1}), {0, 0, 1, 1});
    EXPECT_TRUE(engine_test::near(wider[0], {0.75f, 1.0f, 0.0f, 0.5f}, 1e-6f));
    EXPECT_TRUE(areaAverage(image, {}).isNull());
}

// Every kernel's negative lobes beside a light (a clipped line of tinsel or a window's pane,
// at or far beyond white in linear light, on a dark ground) would drive the ground below black;
// at every scale, reducing or enlarging, each output stays at or above the darkest input under
// its main lobe, channel by channel, while a colour beyond the gamut (a channel below zero)
// keeps it.
TEST(LanczosScale, NoKernelPutsAPixelBelowTheDarkestInputItAverages)
{
    constexpr int kSide = 120;
    constexpr float kGround = 0.02f;
    constexpr float kBlown = 20.0f;
    struct Case {
        const char* name;
        std::function<Rgba(int, int)> pixel;
        std::function<bool(double scale, int x, const Rgba&)> fits;
    };
    const auto aboveGround = [](double, int, const Rgba& p) { return p.r >= kGround && p.g >= kGround && p.b >= kGround; };
    const Case cases[] = {
        {"white thin lines on dark",
         [](int x, int y) {
             const float v = x % 9 == 4 || y == 31 ? 1.0f : kGround;
             return Rgba{v, v, v, 1};
         },
         aboveGround},
        {"grey thin lines on dark",
         [](int x, int y) {
             const float v = x % 9 == 4 || y == 31 ? 0.5f : kGround;
             return Rgba{v, v, v, 1};
         },
         aboveGround},
        {"blown panes with dark bars, channels blown unevenly",
         [](int x, int y) {
             if (x % 13 < 3 || y % 17 < 2)
                 return Rgba{kGround, kGround, kGround, 1};
             return Rgba{kBlown, 0.6f * kBlown, 0.3f * kBlown, 1};
         },
         aboveGround},
        {"colour beyond the gamut, graded", [](int x, int) { return Rgba{-0.05f - 0.002f * x, 0.3f, 0.2f, 1}; },
         // A symmetric kernel keeps a linear grade exactly.
         [](double scale, int x, const Rgba& p) {
             return engine_test::near(p, Rgba{-0.05f - 0.002f * static_cast<float>((x + 0.5) / scale - 0.5), 0.3f, 0.2f, 1},
                                      1e-4f);
         }},
    };
    for (const LanczosLobes lobes : {LanczosLobes::two, LanczosLobes::three, LanczosLobes::finalReduction}) {
        for (const double scale : {0.23, 0.53, 0.8, 1.7}) {
            for (const Case& c : cases) {
                const Image scaled = imageOf(kSide, kSide, c.pixel).lanczosScaled(scale, 1.0, lobes);
                // Beyond the reach of the edges, where the frame fades out.
                const int margin = static_cast<int>(std::ceil(7 * std::min(scale, 1.0) + 4));
                const int inside = static_cast<int>(kSide * scale) - 2 * margin;
                const IntRect area{margin, margin, inside, inside};
                const std::vector<Rgba> pixels = engine_test::render(scaled, area);
                for (std::size_t i = 0; i < pixels.size(); ++i) {
                    const int x = area.x + static_cast<int>(i % static_cast<std::size_t>(inside));
                    ASSERT_TRUE(c.fits(scale, x, pixels[i]))
                        << c.name << ", kernel " << static_cast<int>(lobes) << ", scale " << scale << ", at x " << x
                        << ": " << pixels[i].r << " " << pixels[i].g << " " << pixels[i].b;
                }
            }
        }
    }
}
