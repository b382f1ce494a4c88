#include "RawColourFigures.h"
#include "SavedCrops.h"

#include "support/DngWriter.h"
#include "support/TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

// Engraved metal: bright bluish-white polished lines, speckled with dark pits, between dark
// neutral grooves. The demosaic leaves errors of colour beside every bright line; what is left of
// them once false colour is suppressed must not show as vivid blue flecks in the dark pits and
// seams. On a generated DNG and on a real Canon CRW, whose crops go to the build's artifacts
// folder.

namespace {

using namespace export_tests;
using testing_support::DngSpec;
using testing_support::SceneColour;
using testing_support::TempFolder;

// The generated engraving: lines kLineWidth wide every kPitch pixels, turned kTilt, their
// edges soft over kEdgeSoftness pixels as a sharp lens draws them, their polish broken by pits:
// where a smooth noise of cells kPitCell pixels wide passes kPitFrom (over a tenth of its
// range), the line falls to the groove's level. Pits and edges so fine sit near the mosaic's
// resolution, as the real file's polished ridges do.
constexpr int kSide = 384;
constexpr double kPitch = 16;
constexpr double kLineWidth = 4;
constexpr double kTilt = 0.07;
constexpr double kPitCell = 1.6;
constexpr double kEdgeSoftness = 0.6;
constexpr double kPitFrom = 0.55;
constexpr SceneColour kGroove{0.035, 0.035, 0.035};
constexpr SceneColour kPolish{0.75, 0.80, 0.98};

/// A fixed hash of a lattice point, in [0, 1).
double latticeValue(int i, int j)
{
    std::uint32_t h = static_cast<std::uint32_t>(i) * 73856093u ^ static_cast<std::uint32_t>(j) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (h & 0xffffu) / 65536.0;
}

double smooth(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

/// Smooth value noise in [0, 1) at (x, y) pixels.
double noiseAt(double x, double y)
{
    const double u = x / kPitCell, v = y / kPitCell;
    const int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
    const double fu = smooth(u - i), fv = smooth(v - j);
    const double top = latticeValue(i, j) + fu * (latticeValue(i + 1, j) - latticeValue(i, j));
    const double bottom = latticeValue(i, j + 1) + fu * (latticeValue(i + 1, j + 1) - latticeValue(i, j + 1));
    return top + fv * (bottom - top);
}

/// Distance (in pixels, across the lines) from (x, y) to the nearest line's middle.
double acrossLine(double x, double y)
{
    const double v = y * std::cos(kTilt) - x * std::sin(kTilt);
    return std::abs(v - kPitch * std::round(v / kPitch));
}

SceneColour engravingScene(int px, int py)
{
    const double x = px + 0.5, y = py + 0.5;
    const double line = smooth((kLineWidth / 2 + kEdgeSoftness / 2 - acrossLine(x, y)) / kEdgeSoftness);
    const double polish = line * (1 - smooth((noiseAt(x, y) - kPitFrom) / 0.1));
    const auto mix = [&](double groove, double bright) { return groove + polish * (bright - groove); };
    return {mix(kGroove.r, kPolish.r), mix(kGroove.g, kPolish.g), mix(kGroove.b, kPolish.b)};
}

/// Of the pixels at L* 20–45 within `reach` of a line's middle, the share of C* above 40.
double flecksNearLines(const QImage& image, double reach)
{
    int mid = 0, vivid = 0;
    for (int y = 8; y < image.height() - 8; ++y) {
        for (int x = 8; x < image.width() - 8; ++x) {
            if (acrossLine(x + 0.5, y + 0.5) > reach)
                continue;
            const auto lab = labOfPixel(image.pixel(x, y));
            if (lab[0] < 20 || lab[0] > 45)
                continue;
            ++mid;
            vivid += std::hypot(lab[1], lab[2]) > 40;
        }
    }
    return mid ? double(vivid) / mid : 0;
}

} // namespace

TEST(RawExportFlecks, DarkPitsBetweenBrightEngravedLinesStayNeutral)
{
    TempFolder temp;
    DngSpec spec;
    spec.width = kSide;
    spec.height = kSide;
    spec.electronsAtWhite = 20000;
    spec.scene = &engravingScene;
    ASSERT_TRUE(testing_support::writeBayerDng(temp / "engraving.dng", spec));
    const QImage image = exported(temp / "engraving.dng", temp / "engraving.png", std::nullopt);
    ASSERT_EQ(image.width(), kSide);
    const double flecks = flecksNearLines(image, kLineWidth / 2 + 1);
    std::printf("[ measure  ] engraving: %.2f %% of the pixels at L* 20-45 beside the lines have C* above 40\n", 100 * flecks);
    // Green plus the median of the colour differences alone left 5.3 %; it measures 2.8 %.
    EXPECT_LE(flecks, 0.035);
    saveCrop(QStringLiteral("engraving-flecks-x4"), image, QRect(kSide / 2 - 48, kSide / 2 - 36, 96, 72), 4);
}

TEST(RawExportFlecks, RealCrwEngravedRidgesHaveFewVividFlecks)
{
    TempFolder temp;
    const QImage image = exported(RealCrw::kFile, temp / "crw.png", std::nullopt);
    ASSERT_EQ(image.width(), RealCrw::kWidth);
    const RegionFigures ridges = regionFigures(image, RealCrw::kRidges);
    std::printf("[ measure  ] engraved ridges: %.2f %% of the pixels at L* 20-45 have C* above 40\n",
                100 * ridges.midVividShare);
    // Green plus the median of the colour differences alone left 4.1 %; it measures 1.7 %.
    // RawTherapee's default rendering of the file measures 1.0 %, the camera's own preview 0.
    EXPECT_LE(ridges.midVividShare, 0.025);
    saveCrop(QStringLiteral("crw-ridge-flecks-x4"), image, RealCrw::kRidges.adjusted(-20, -20, 20, 20), 4);
}
