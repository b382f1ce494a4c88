#include "CameraJpegScene.h"
#include "RawColourFigures.h"

#include "support/TempFolder.h"

#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// A full-size development keeps the fine detail a careful developer shows at 100 %, without
// lifting areas that hold none: on both real CRWs, the mean slope of L* over detailed regions
// (engraving, tinsel) against the figures of RawTherapee 5.9's default rendering of the same
// files, and over an out-of-focus background, where sharpening would only raise noise and maze.

namespace {

namespace fs = std::filesystem;
using namespace export_tests;

/// Mean |∇L*| (central differences inside the area) over `area` of `image`.
double meanSlopeOfLightness(const QImage& image, QRect area)
{
    std::vector<double> l(static_cast<std::size_t>(area.width()) * area.height());
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            l[static_cast<std::size_t>(y) * area.width() + x] = labOfPixel(image.pixel(area.x() + x, area.y() + y))[0];
    const auto at = [&](int x, int y) { return l[static_cast<std::size_t>(y) * area.width() + x]; };
    double sum = 0;
    int count = 0;
    for (int y = 1; y + 1 < area.height(); ++y)
        for (int x = 1; x + 1 < area.width(); ++x) {
            sum += std::hypot(0.5 * (at(x + 1, y) - at(x - 1, y)), 0.5 * (at(x, y + 1) - at(x, y - 1)));
            ++count;
        }
    return count ? sum / count : 0;
}

/// Pixels with C* above 12 whose 5 × 5 neighbourhood's median a* and b* give C* below 4: specks
/// of colour in neutral surroundings (edge pixels left out).
int colourSpecksOf(const QImage& image)
{
    const int w = image.width(), h = image.height();
    std::vector<std::array<double, 3>> lab(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            lab[static_cast<std::size_t>(y) * w + x] = labOfPixel(image.pixel(x, y));
    int specks = 0;
    std::array<double, 25> as{}, bs{};
    for (int y = 2; y + 2 < h; ++y)
        for (int x = 2; x + 2 < w; ++x) {
            const auto& here = lab[static_cast<std::size_t>(y) * w + x];
            if (std::hypot(here[1], here[2]) <= 12)
                continue;
            int i = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx, ++i) {
                    as[i] = lab[static_cast<std::size_t>(y + dy) * w + x + dx][1];
                    bs[i] = lab[static_cast<std::size_t>(y + dy) * w + x + dx][2];
                }
            std::nth_element(as.begin(), as.begin() + 12, as.end());
            std::nth_element(bs.begin(), bs.begin() + 12, bs.end());
            specks += std::hypot(as[12], bs[12]) < 4;
        }
    return specks;
}

struct Region {
    const char* file;
    const char* what;
    QRect area;       ///< in the full-size rendering (2176 × 1448)
    double atLeast;   ///< detail: 85 % of RawTherapee's figure
    double atMost;    ///< flat: the figure before sharpening, a fifth to spare
};

} // namespace

TEST(RawExportCrispness, FullSizeCrwsKeepFineDetailAndLeaveFlatAreasAlone)
{
    // RawTherapee's figures on the same regions: engraving 6.91, tinsel 9.30. Ours were 5.03 and
    // 7.71 before capture sharpening; the background read 0.28.
    const Region regions[] = {
        {"canon_eos_d30_crw_b", "engraving", QRect(860, 640, 140, 100), 0.85 * 6.91, 1e9},
        {"canon_eos_d30_crw_b", "background", QRect(1800, 200, 300, 300), 0, 1.2 * 0.28},
        {"canon_eos_d30_crw_a", "tinsel", QRect(640, 250, 100, 80), 0.85 * 9.30, 1e9},
    };
    testing_support::TempFolder temp;
    std::string rendered;
    QImage image;
    for (const Region& region : regions) {
        SCOPED_TRACE(std::string(region.file) + " " + region.what);
        if (rendered != region.file) {
            const fs::path crw = fs::path("../shared/testdata/raw") / (std::string(region.file) + ".crw");
            image = exported(crw, temp / (std::string(region.file) + ".png"), std::nullopt);
            rendered = region.file;
        }
        ASSERT_FALSE(image.isNull());
        ASSERT_TRUE(image.rect().contains(region.area));
        const double slope = meanSlopeOfLightness(image, region.area);
        std::printf("[ measure  ] %s %s: mean |grad L*| %.2f\n", region.file, region.what, slope);
        EXPECT_GE(slope, region.atLeast);
        EXPECT_LE(slope, region.atMost);
        if (region.what == std::string("engraving")) {
            // Sharpening brings no new colour specks: 435 before it, RawTherapee 840.
            const int specks = colourSpecksOf(image);
            std::printf("[ measure  ] %s: %d colour specks in neutral surroundings\n", region.file, specks);
            EXPECT_LE(specks, 480);
        }
    }
}

// The least sharpness is no sharpening at all: capture sharpening fades out with it, and
// the default's detail is back at the default.
TEST(RawExportCrispness, TheLeastSharpnessSharpensNothing)
{
    testing_support::TempFolder temp;
    const fs::path crw = "../shared/testdata/raw/canon_eos_d30_crw_b.crw";
    const QRect engraving(860, 640, 140, 100);
    std::vector<double> slopes;
    for (const double sharpness : {-100.0, 0.0}) {
        core::Adjustments recipe;
        recipe.sharpness = sharpness;
        const QImage image = exported(crw, temp / ("sharpness" + std::to_string(int(sharpness)) + ".png"), std::nullopt,
                                      recipe);
        ASSERT_FALSE(image.isNull());
        slopes.push_back(meanSlopeOfLightness(image, engraving));
        std::printf("[ measure  ] sharpness %.0f: engraving mean |grad L*| %.2f\n", sharpness, slopes.back());
    }
    // Unsharpened, the engraving read 4.75 before capture sharpening existed.
    EXPECT_LE(slopes[0], 4.9);
    EXPECT_GE(slopes[1], slopes[0] + 1);
}
