#include "RawColourFigures.h"
#include "SavedCrops.h"

#include "pipeline/raw/RawDecoder.h"
#include "pipeline/raw/RawMosaic.h"
#include "support/DngWriter.h"
#include "support/TempFolder.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// Bright speculars on coloured metal, where green and blue clip and red does not (a steel flint
// wheel under bluish light): they develop at least as light as their unclipped surround, never
// as dark blots of their hue, and no channel of them is cut to 0. On a generated DNG and on a
// real Canon CRW, whose crops go to the build's artifacts folder.

namespace {

using namespace export_tests;
using testing_support::DngSpec;
using testing_support::SceneColour;
using testing_support::TempFolder;

// The generated specular: a Gaussian highlight on blue steel, light blue at its peak, whose green
// and blue pass their clip levels (each its own) while red stays well below its own. Under a
// warm light, as in the real file, blue's clip lies well above green's once balanced.
constexpr int kSpecularSide = 192;
constexpr double kCentre = kSpecularSide / 2.0;
constexpr double kSpread = 14;
constexpr SceneColour kSteel{0.05, 0.30, 0.80};
constexpr SceneColour kShine{0.10, 1.20, 2.00};

double shineAt(double radius)
{
    return std::exp(-radius * radius / (2 * kSpread * kSpread));
}

SceneColour specularScene(int x, int y)
{
    const double f = shineAt(std::hypot(x + 0.5 - kCentre, y + 0.5 - kCentre));
    return {kSteel.r + f * kShine.r, kSteel.g + f * kShine.g, kSteel.b + f * kShine.b};
}

} // namespace

TEST(RawExportSpeculars, SpecularsClippedInGreenAndBlueAreNoDarkerThanTheirSurround)
{
    TempFolder temp;
    DngSpec spec;
    spec.width = kSpecularSide;
    spec.height = kSpecularSide;
    spec.illuminantKelvin = 5000;
    spec.channelSaturation = std::array<std::uint16_t, 3>{16000, 15300, 14600};
    spec.electronsAtWhite = 30000;
    spec.scene = &specularScene;
    ASSERT_TRUE(testing_support::writeBayerDng(temp / "specular.dng", spec));

    // The fixture does what the real file does: at the peak green and blue sit at their clip
    // levels, red well below its own.
    {
        auto decoder = pipeline::RawDecoder::open(temp / "specular.dng");
        ASSERT_TRUE(decoder.has_value());
        const pipeline::RawMosaic& m = (*decoder)->mosaic();
        const int c = static_cast<int>(kCentre) & ~1;
        float fraction[3] = {};
        for (int y = c; y < c + 2; ++y)
            for (int x = c; x < c + 2; ++x) {
                const int colour = m.colourAt(x, y);
                fraction[colour] = std::max(fraction[colour], (m.row(y)[x] - m.blackAt(x, y))
                                                                  / (m.saturationLevel(colour) - m.blackAt(x, y)));
            }
        ASSERT_GE(fraction[1], 0.98f);
        ASSERT_GE(fraction[2], 0.98f);
        ASSERT_LE(fraction[0], 0.8f);
    }

    const QImage image = exported(temp / "specular.dng", temp / "specular.png", std::nullopt);
    ASSERT_FALSE(image.isNull());
    // The surround: a ring where nothing clips but the shine has begun; the partly clipped core:
    // where green passes its clip.
    double surround = 0;
    int ringPixels = 0;
    double darkestCore = 100;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const double radius = std::hypot(x + 0.5 - kCentre, y + 0.5 - kCentre);
            const double lightness = labOfPixel(image.pixel(x, y))[0];
            if (radius > 24 && radius < 28) {
                surround += lightness;
                ++ringPixels;
            }
            if (radius < 12)
                darkestCore = std::min(darkestCore, lightness);
        }
    }
    surround /= ringPixels;
    const QRgb peak = image.pixel(int(kCentre), int(kCentre));
    std::printf("[ measure  ] specular core's darkest L* %.1f, its surround %.1f; peak %d/%d/%d\n", darkestCore, surround,
                qRed(peak), qGreen(peak), qBlue(peak));
    EXPECT_GE(darkestCore, surround) << "a partly clipped highlight is darker than what surrounds it";
    EXPECT_GE(labOfPixel(peak)[0], 85) << "the specular's peak is a blot of its hue, not a highlight";
    const int clipping = 20; // beyond it the shine adds too little to clip
    EXPECT_EQ(zeroedPixels(image, QRect(int(kCentre) - clipping, int(kCentre) - clipping, 2 * clipping, 2 * clipping)), 0);
    saveCrop(QStringLiteral("specular-green-blue-clipped-x4"), image, QRect(kSpecularSide / 4, kSpecularSide / 4, kSpecularSide / 2, kSpecularSide / 2), 4);
}

namespace {

/// How the full-size export of the real CRW treats its partly clipped highlights: of the cells
/// where green and blue clip and red does not, the share that came out darker (by more than
/// 3 L*) than the unclipped pixels around them (within 4 px, when at least 10 are).
struct PartlyClippedFigures {
    int cells = 0;
    double darkerShare = 0;
    double meanLightness = 0;
    double vividShare = 0; ///< of the cells, those of chroma above 40: blots of the metal's hue
};

PartlyClippedFigures partlyClippedFigures(const pipeline::RawMosaic& m, const QImage& image)
{
    const auto fractionsOf = [&](int x, int y) {
        std::array<float, 3> f{};
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                const int c = m.colourAt(x + i, y + j);
                f[c] = std::max(f[c], (m.row(y + j)[x + i] - m.blackAt(x + i, y + j)) / (m.saturationLevel(c) - m.blackAt(x + i, y + j)));
            }
        return f;
    };
    const int columns = m.width() / 2, rows = m.height() / 2;
    std::vector<std::uint8_t> kind(static_cast<std::size_t>(columns) * rows); // 1 unclipped, 2 green and blue clip
    for (int cy = 0; cy < rows; ++cy)
        for (int cx = 0; cx < columns; ++cx) {
            const auto f = fractionsOf(2 * cx, 2 * cy);
            const bool unclipped = std::max({f[0], f[1], f[2]}) < 0.85f;
            const bool greenAndBlue = f[1] >= 0.985f && f[2] >= 0.985f && f[0] < 0.9f;
            kind[static_cast<std::size_t>(cy) * columns + cx] = unclipped ? 1 : greenAndBlue ? 2 : 0;
        }
    const auto labOfCell = [&](int cx, int cy) {
        std::array<double, 3> sum{};
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                const auto lab = labOfPixel(image.pixel(2 * cx + i, 2 * cy + j));
                for (int k = 0; k < 3; ++k)
                    sum[k] += lab[k] / 4;
            }
        return sum;
    };
    const auto lightnessOfCell = [&](int cx, int cy) { return labOfCell(cx, cy)[0]; };
    PartlyClippedFigures figures;
    int darker = 0;
    int all = 0;
    for (int cy = 2; cy < rows - 2; ++cy)
        for (int cx = 2; cx < columns - 2; ++cx) {
            if (kind[static_cast<std::size_t>(cy) * columns + cx] != 2)
                continue;
            const auto lab = labOfCell(cx, cy);
            figures.meanLightness += lab[0];
            figures.vividShare += std::hypot(lab[1], lab[2]) > 40;
            ++all;
            double surround = 0;
            int count = 0;
            for (int j = -2; j <= 2; ++j)
                for (int i = -2; i <= 2; ++i)
                    if (kind[static_cast<std::size_t>(cy + j) * columns + cx + i] == 1) {
                        surround += lightnessOfCell(cx + i, cy + j);
                        ++count;
                    }
            if (count < 3)
                continue;
            ++figures.cells;
            darker += lightnessOfCell(cx, cy) < surround / count - 3;
        }
    figures.darkerShare = figures.cells ? double(darker) / figures.cells : 0;
    figures.meanLightness /= std::max(all, 1);
    figures.vividShare /= std::max(all, 1);
    return figures;
}

} // namespace

TEST(RawExportSpeculars, RealCrwSpecularsStayLightAndKeepEveryChannel)
{
    const std::filesystem::path crw = RealCrw::kFile;
    auto decoder = pipeline::RawDecoder::open(crw);
    ASSERT_TRUE(decoder.has_value());
    TempFolder temp;
    const QImage image = exported(crw, temp / "crw.png", std::nullopt);
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.width(), (*decoder)->mosaic().width());
    const PartlyClippedFigures figures = partlyClippedFigures((*decoder)->mosaic(), image);
    const int zeroed = zeroedPixels(image, image.rect());
    std::printf("[ measure  ] cells clipped in green and blue only: mean L* %.1f, %.1f %% vivid, %.1f %% darker than "
                "their surround; %d zeroed pixels\n",
                figures.meanLightness, 100 * figures.vividShare, 100 * figures.darkerShare, zeroed);
    EXPECT_GT(figures.cells, 100);
    EXPECT_LE(figures.darkerShare, 0.02);
    EXPECT_LE(zeroed, image.width() * image.height() / 10000);
    saveCrop(QStringLiteral("crw-flint-wheel-rim-x4"), image, RealCrw::kRim.adjusted(-20, -20, 20, 20), 4);
    saveCrop(QStringLiteral("crw-engraved-ridges-x4"), image, RealCrw::kRidges.adjusted(-20, -20, 20, 20), 4);
}
