#include "CameraJpegScene.h"
#include "DetailScene.h"
#include "RawColourFigures.h"

#include "pipeline/source/EmbeddedPreview.h"
#include "support/TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// Both real CRWs were shot by a camera that recorded only "auto" for its white balance; its own
// JPEG of each shot is embedded. Where that JPEG shows grey (a floor, a wall, the shadow side of
// a ball) ours shows near grey, not lilac; where it shows its darkest tenth ours shows no
// violet; where it shows blue (window light, blue bulbs) ours is not far more vivid. Regions are
// chosen on the camera's JPEG, ours laid over it by the whole-pixel shift that fits best.

namespace {

namespace fs = std::filesystem;
using namespace export_tests;

/// The camera's preview (linear sRGB, row 0 at the bottom) as an upright sRGB picture.
QImage pictureOf(const pipeline::Texture& t)
{
    QImage image(t.width(), t.height(), QImage::Format_RGB32);
    const auto code = [](float v) { return static_cast<int>(std::lround(codeOfLinear(std::clamp(v, 0.0f, 1.0f)))); };
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) {
            const pipeline::Rgba p = t.pixel(x, t.height() - 1 - y);
            image.setPixel(x, y, qRgb(code(p.r), code(p.g), code(p.b)));
        }
    return image;
}

/// The regions of `camera` where `inside` holds for every pixel within `margin`.
std::vector<char> shrunk(const std::vector<char>& inside, int width, int height, int margin)
{
    std::vector<char> across(inside.size()), result(inside.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool all = x >= margin && x + margin < width;
            for (int i = -margin; all && i <= margin; ++i)
                all = inside[static_cast<std::size_t>(y * width + x + i)];
            across[static_cast<std::size_t>(y * width + x)] = all;
        }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool all = y >= margin && y + margin < height;
            for (int j = -margin; all && j <= margin; ++j)
                all = across[static_cast<std::size_t>((y + j) * width + x)];
            result[static_cast<std::size_t>(y * width + x)] = all;
        }
    return result;
}

struct CameraRegions {
    int neutrals = 0;
    double neutralChroma = 0; ///< mean C* of ours where the camera's is below 6 at L* 30–70
    double deepChroma = 0;    ///< C* of ours' mean a*, b* over the camera's darkest tenth
    double blueChroma = 0;    ///< C* of ours' mean a*, b* where the camera's is blue (hue 250–320°, C* > 15)
};

/// The whole-pixel shift (within ±kReach) that lays `ours` best over `camera`: the least mean
/// difference of their green codes on a sparse grid.
constexpr int kReach = 5;
std::pair<int, int> alignment(const QImage& ours, const QImage& camera)
{
    std::pair<int, int> best{0, 0};
    double least = 1e300;
    for (int dy = -kReach; dy <= kReach; ++dy)
        for (int dx = -kReach; dx <= kReach; ++dx) {
            double sum = 0;
            for (int y = kReach; y < camera.height() - kReach; y += 3)
                for (int x = kReach; x < camera.width() - kReach; x += 3)
                    sum += std::abs(qGreen(camera.pixel(x, y)) - qGreen(ours.pixel(x + dx, y + dy)));
            if (sum < least) {
                least = sum;
                best = {dx, dy};
            }
        }
    return best;
}

CameraRegions cameraRegions(const QImage& ours, const QImage& camera)
{
    const auto [dx, dy] = alignment(ours, camera);
    const int w = camera.width(), h = camera.height();
    std::vector<std::array<double, 3>> cam(static_cast<std::size_t>(w) * h), our(cam.size());
    std::vector<double> lightness;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            cam[static_cast<std::size_t>(y * w + x)] = labOfPixel(camera.pixel(x, y));
            our[static_cast<std::size_t>(y * w + x)] =
                labOfPixel(ours.pixel(std::clamp(x + dx, 0, w - 1), std::clamp(y + dy, 0, h - 1)));
            lightness.push_back(cam[static_cast<std::size_t>(y * w + x)][0]);
        }
    std::nth_element(lightness.begin(), lightness.begin() + lightness.size() / 10, lightness.end());
    const double deepest = lightness[lightness.size() / 10];
    std::vector<char> neutral(cam.size()), deep(cam.size()), blue(cam.size());
    for (std::size_t i = 0; i < cam.size(); ++i) {
        const auto& c = cam[i];
        const double chroma = std::hypot(c[1], c[2]);
        const double hue = std::fmod(std::atan2(c[2], c[1]) * 180 / M_PI + 360, 360);
        neutral[i] = chroma < 6 && c[0] > 30 && c[0] < 70;
        deep[i] = c[0] <= deepest;
        blue[i] = hue > 250 && hue < 320 && chroma > 15;
    }
    // Clear of the frame's edge, where the shift repeats pixels.
    const std::vector<char> inside = shrunk(std::vector<char>(cam.size(), 1), w, h, kReach + 2);
    for (std::size_t i = 0; i < cam.size(); ++i) {
        neutral[i] &= inside[i];
        deep[i] &= inside[i];
        blue[i] &= inside[i];
    }
    CameraRegions r;
    double neutralSum = 0, deepA = 0, deepB = 0, blueA = 0, blueB = 0;
    int neutrals = 0, deeps = 0, blues = 0;
    for (std::size_t i = 0; i < our.size(); ++i) {
        const auto& o = our[i];
        if (neutral[i]) {
            neutralSum += std::hypot(o[1], o[2]);
            ++neutrals;
        }
        if (deep[i]) {
            deepA += o[1];
            deepB += o[2];
            ++deeps;
        }
        if (blue[i]) {
            blueA += o[1];
            blueB += o[2];
            ++blues;
        }
    }
    r.neutrals = neutrals;
    r.neutralChroma = neutrals ? neutralSum / neutrals : 0;
    r.deepChroma = deeps ? std::hypot(deepA, deepB) / deeps : 0;
    r.blueChroma = blues ? std::hypot(blueA, blueB) / blues : 0;
    std::printf("[ measure  ] shifted by %d, %d; %d neutral, %d deep, %d blue pixels\n", dx, dy, neutrals, deeps, blues);
    return r;
}

} // namespace

TEST(RawExportCameraColour, AutoBalancedCrwsShowTheCamerasGreysNearGreyAndNoViolet)
{
    struct Case {
        const char* name;
        double mostNeutral;
        double mostDeep; ///< < 0: not bounded (the camera's own darkest tenth is coloured)
        double mostBlue;
    };
    testing_support::TempFolder temp;
    for (const Case c : {Case{"canon_eos_d30_crw_a", 10, 4, 45}, Case{"canon_eos_d30_crw_b", 10, -1, 45}}) {
        SCOPED_TRACE(c.name);
        const fs::path crw = fs::path("../shared/testdata/raw") / (std::string(c.name) + ".crw");
        const auto preview = pipeline::rawEmbeddedPreview(crw, 4096, pipeline::PreviewSize::any);
        ASSERT_TRUE(preview);
        const QImage camera = pictureOf(*preview->texture);
        // Our frame holds a few more of the sensor's rows than the camera's: brought to its size.
        const QImage ours = exported(crw, temp / (std::string(c.name) + ".png"), std::max(camera.width(), camera.height()))
                                .scaled(camera.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        ASSERT_FALSE(ours.isNull());
        const CameraRegions r = cameraRegions(ours, camera);
        std::printf("[ measure  ] %s: camera-neutral C* %.1f, darkest tenth C* %.1f, blues C* %.1f\n", c.name,
                    r.neutralChroma, r.deepChroma, r.blueChroma);
        ASSERT_GE(r.neutrals, 500);
        EXPECT_LE(r.neutralChroma, c.mostNeutral);
        if (c.mostDeep >= 0)
            EXPECT_LE(r.deepChroma, c.mostDeep);
        EXPECT_LE(r.blueChroma, c.mostBlue);
    }
}
