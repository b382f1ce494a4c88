#include "ColourDifference.h"
#include "RawTestFiles.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>

using namespace pipeline;
using raw_tests::deltaE;
using raw_tests::labOf;
using raw_tests::openGenerated;
using testing_support::DngSpec;
using testing_support::SceneColour;
using testing_support::TempFolder;

namespace {

double luminance(double r, double g, double b)
{
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

double luminance(const Rgba& p)
{
    return luminance(p.r, p.g, p.b);
}

/// Pixels darker than 0.7 × the darkest of their eight neighbours: dots no edge explains.
int isolatedDarkPixels(const Texture& image)
{
    int dots = 0;
    for (int y = 1; y + 1 < image.height(); ++y) {
        for (int x = 1; x + 1 < image.width(); ++x) {
            double darkestNeighbour = 1e9;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (dx || dy)
                        darkestNeighbour = std::min(darkestNeighbour, luminance(image.pixel(x + dx, y + dy)));
            dots += luminance(image.pixel(x, y)) < 0.7 * darkestNeighbour;
        }
    }
    return dots;
}

/// The linear development at full size (stored frame, row 0 at the bottom).
std::shared_ptr<const Texture> linearAtFullSize(RawDecoder& decoder)
{
    auto linear = decoder.linearTexture();
    EXPECT_TRUE(linear.has_value());
    return linear ? *linear : std::make_shared<Texture>(1, 1);
}

/// An 8-bit sRGB code as linear light, spread by `dither` (within ±½ code).
double srgbToLinear(int code, double dither)
{
    const double v = std::clamp((code + dither) / 255.0, 0.0, 1.0);
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

/// A 512 × 384 crop from the middle of a real photo, as linear sRGB scene colours. The 8-bit
/// codes are dithered, so that the raw data are continuous as a sensor's are, not 256 levels.
struct PhotoCrop {
    QImage pixels;
    SceneColour at(int x, int y) const
    {
        const QRgb p = pixels.pixel(x, y);
        const auto dither = [&](int channel) {
            const unsigned hash = (static_cast<unsigned>(x) * 73856093u) ^ (static_cast<unsigned>(y) * 19349663u)
                ^ (static_cast<unsigned>(channel) * 83492791u);
            return (hash % 1024) / 1024.0 - 0.5;
        };
        return {srgbToLinear(qRed(p), dither(0)), srgbToLinear(qGreen(p), dither(1)), srgbToLinear(qBlue(p), dither(2))};
    }
};

PhotoCrop photoCrop(const char* file)
{
    const QImage photo(QString::fromStdString((std::filesystem::path("../shared/testdata/jpeg") / file).string()));
    EXPECT_FALSE(photo.isNull()) << file;
    return {photo.copy(photo.width() / 2 - 256, photo.height() / 2 - 192, 512, 384).convertToFormat(QImage::Format_RGB32)};
}

/// Mean CIE 1976 difference between the development and its scene, four pixels in from the edges.
double meanDifference(const Texture& linear, const PhotoCrop& crop)
{
    double sum = 0;
    int count = 0;
    for (int y = 4; y + 4 < linear.height(); ++y) {
        for (int x = 4; x + 4 < linear.width(); ++x) {
            const SceneColour s = crop.at(x, y);
            sum += deltaE(labOf(linear.pixel(x, linear.height() - 1 - y)), labOf(s.r, s.g, s.b));
            ++count;
        }
    }
    return sum / count;
}

} // namespace

TEST(Demosaic, WarmEdgesHaveNoIsolatedDarkPixels)
{
    // A red-orange disc and stripes at several angles on a dark ground, under tungsten light:
    // the red photosites dominate every edge.
    TempFolder folder;
    DngSpec spec;
    spec.width = 512;
    spec.height = 512;
    spec.illuminantKelvin = 2856;
    spec.scene = [](int x, int y) {
        const double dx = x - 256.0;
        const double dy = y - 256.0;
        const bool disc = dx * dx + dy * dy < 150.0 * 150.0;
        const bool stripe = std::fmod(std::abs(0.8 * x + 0.35 * y), 48.0) < 14.0 && y > 420;
        const bool band = std::fmod(std::abs(0.3 * x - 0.9 * y), 40.0) < 12.0 && y < 90;
        return disc || stripe || band ? SceneColour{0.6, 0.1, 0.03} : SceneColour{0.03, 0.02, 0.02};
    };
    auto decoder = openGenerated(folder, spec);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(isolatedDarkPixels(*linearAtFullSize(*decoder)), 0);
}

TEST(Demosaic, StraightEdgesHaveNoZipper)
{
    // Warm and neutral edges along a column and a row, each on both parities of the filter
    // pattern. Along an edge the scene is constant, so every step between neighbouring pixels
    // there is an artefact.
    struct Case {
        const char* name;
        SceneColour inside;
        SceneColour outside;
    };
    for (const Case& c : {Case{"warm on dark", {0.6, 0.1, 0.03}, {0.03, 0.02, 0.02}},
                          Case{"grey on white", {0.1, 0.1, 0.1}, {0.8, 0.8, 0.8}}}) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        DngSpec spec;
        spec.width = 128;
        spec.height = 128;
        spec.illuminantKelvin = 2856;
        // A square over [40, 91): edges on an even and an odd photosite.
        spec.scene = [&](int x, int y) { return x >= 40 && x < 91 && y >= 40 && y < 91 ? c.inside : c.outside; };
        auto decoder = openGenerated(folder, spec);
        ASSERT_TRUE(decoder);
        const auto linear = linearAtFullSize(*decoder);
        const double contrast = std::abs(luminance(c.inside.r, c.inside.g, c.inside.b)
                                         - luminance(c.outside.r, c.outside.g, c.outside.b));
        double worst = 0;
        for (int across = 36; across < 95; ++across) {
            for (int along = 50; along < 80; ++along) {
                // Steps along the vertical edges, then along the horizontal ones (the square is
                // symmetric, so the texture's bottom-up rows need no turning).
                const Rgba a = linear->pixel(across, along);
                const Rgba b = linear->pixel(across, along + 1);
                const Rgba d = linear->pixel(along, across);
                const Rgba e = linear->pixel(along + 1, across);
                worst = std::max({worst, std::abs(luminance(a) - luminance(b)), std::abs(luminance(d) - luminance(e))});
            }
        }
        EXPECT_LT(worst, 0.01 * contrast);
    }
}

TEST(Demosaic, RealPhotosStayAsCloseToTheirSourceAsTheGradientCorrectedDemosaic)
{
    // Bounds: the mean difference the gradient-corrected (Malvar–He–Cutler) demosaic reached on
    // these crops under neutral light. Text on a screen with its pixel grid, foliage, trees
    // against the sky, a plain scene.
    struct Case {
        const char* file;
        double bound;
    };
    for (const Case& c : {Case{"pentax_ist_d.jpg", 10.20}, Case{"fujifilm_finepix_f40fd.jpg", 6.91},
                          Case{"htc_g1_tahoe_gps.jpg", 4.90}, Case{"sony_dsc_h9.jpg", 1.17}}) {
        const PhotoCrop crop = photoCrop(c.file);
        for (double kelvin : {5500.0, 2856.0}) {
            SCOPED_TRACE(testing::Message() << c.file << " at " << kelvin << " K");
            TempFolder folder;
            DngSpec spec;
            spec.width = 512;
            spec.height = 384;
            spec.illuminantKelvin = kelvin;
            spec.scene = [&](int x, int y) { return crop.at(x, y); };
            auto decoder = openGenerated(folder, spec);
            ASSERT_TRUE(decoder);
            EXPECT_LE(meanDifference(*linearAtFullSize(*decoder), crop), c.bound);
        }
    }
}

TEST(Demosaic, ClippedEdgesLeaveTheDarkSideItsOwnColour)
{
    // A blown daylight window (channels clipping apart, red last) against a dark warm wall under
    // tungsten light, the edge along a column, a row, a diagonal and an anti-diagonal, each on
    // both phases of the filter pattern across it. No photosite of the wall may take the window's
    // colour: along the edge the wall keeps, channel by channel, the level it has farther off,
    // and no pixel beside the edge is much darker than the wall. Filter cells the edge splits
    // are left out (highlights are rebuilt a cell at a time).
    struct Edge {
        const char* name;
        int dx, dy; ///< the window is where dx · x + dy · y ≥ the edge's offset
    };
    constexpr int kSide = 128;
    for (const Edge& edge : {Edge{"column", 1, 0}, Edge{"row", 0, 1}, Edge{"diagonal", 1, 1}, Edge{"anti-diagonal", 1, -1}}) {
        for (int phase = 0; phase < 2; ++phase) {
            SCOPED_TRACE(testing::Message() << edge.name << " edge, phase " << phase);
            const int offset = (edge.dx + edge.dy) * kSide / 2 + phase;
            const auto across = [&](int x, int y) { return edge.dx * x + edge.dy * y - offset; };
            const auto wallCell = [&](int x, int y) {
                const int cx = x & ~1, cy = y & ~1;
                return across(cx, cy) < 0 && across(cx + 1, cy) < 0 && across(cx, cy + 1) < 0 && across(cx + 1, cy + 1) < 0;
            };
            TempFolder folder;
            DngSpec spec;
            spec.width = kSide;
            spec.height = kSide;
            spec.illuminantKelvin = 3000;
            spec.channelSaturation = std::array<std::uint16_t, 3>{16000, 15200, 14500};
            spec.electronsAtWhite = 30000;
            spec.scene = [&](int x, int y) {
                return across(x, y) >= 0 ? SceneColour{1.6, 2.8, 4.0} : SceneColour{0.006, 0.005, 0.004};
            };
            auto decoder = openGenerated(folder, spec);
            ASSERT_TRUE(decoder);
            const auto linear = linearAtFullSize(*decoder);
            // Means of the two photosites next to the edge and of a band of wall farther off.
            Rgba beside, wall;
            int besideCount = 0, wallCount = 0;
            double darkest = 1;
            for (int y = 8; y < kSide - 8; ++y) {
                for (int x = 8; x < kSide - 8; ++x) {
                    const int d = across(x, y);
                    if (!wallCell(x, y) || d < -14)
                        continue;
                    const Rgba p = linear->pixel(x, kSide - 1 - y);
                    if (d >= -2) {
                        beside = beside + p;
                        ++besideCount;
                        darkest = std::min(darkest, luminance(p));
                    } else if (d <= -8) {
                        wall = wall + p;
                        ++wallCount;
                    }
                }
            }
            ASSERT_GT(besideCount, 0);
            ASSERT_GT(wallCount, 0);
            double worst = 1;
            for (const auto& [ours, far] : {std::pair{beside.r / besideCount, wall.r / wallCount},
                                            std::pair{beside.g / besideCount, wall.g / wallCount},
                                            std::pair{beside.b / besideCount, wall.b / wallCount}})
                worst = std::max(worst, ours > 0 ? std::max(ours / far, far / ours) : HUGE_VAL);
            const double wallLuminance = luminance(wall.r / wallCount, wall.g / wallCount, wall.b / wallCount);
            std::printf("[ measure  ] %s edge, phase %d: beside the edge a channel %.2f times off the wall's, darkest "
                        "pixel %.2f of its luminance\n",
                        edge.name, phase, worst, darkest / wallLuminance);
            EXPECT_LT(worst, 1.25);
            EXPECT_GT(darkest, 0.5 * wallLuminance);
        }
    }
}
