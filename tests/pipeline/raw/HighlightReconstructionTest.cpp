// Blown highlights of generated DNGs pushed one to three stops past clipping, with channels that
// clip apart, under daylight and tungsten: blown areas develop white and never darker than what
// surrounds them, partly clipped colours keep the hue of the unclipped scene, the gradient into
// clipping shows no band, and every development path (full size, draft, binned) agrees.

#include "HighlightTestScenes.h"

#include "pipeline/raw/RawDecoder.h"
#include "pipeline/raw/RawMosaic.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace raw_tests;
using testing_support::SceneColour;

constexpr int kWidth = 480;
constexpr int kHeight = 380;
constexpr int kBandRows = 40;
constexpr int kBandPitch = 60; ///< bands lie apart, on a dark ground
constexpr int kBands = 4;
constexpr double kLampX = 240;
constexpr double kLampY = 310;
constexpr double kLampRadius = 30;

/// The colours of the ramps, each at most 1: neutral, warm, sky and foliage.
constexpr std::array<SceneColour, kBands> kRampColours{
    {{1, 1, 1}, {1.0, 0.55, 0.25}, {0.3, 0.55, 1.0}, {0.45, 0.9, 0.3}}};

/// Ramps from 4 stops below white to `push` stops above it along x, one band per colour on a
/// dark ground, and below them a lamp: a core 2 stops brighter than the ramps' end, with a warm glow falling off
/// outside it, through partly clipped colours into unclipped ones.
testing_support::DngScene rampsAndLamp(int push)
{
    return [push](int x, int y) {
        if (y < kBands * kBandPitch) {
            if (y % kBandPitch >= kBandRows)
                return SceneColour{0.02, 0.02, 0.02};
            const SceneColour c = kRampColours[static_cast<std::size_t>(y / kBandPitch)];
            const double level = std::exp2(-4 + (push + 4) * x / double(kWidth - 1));
            return SceneColour{c.r * level, c.g * level, c.b * level};
        }
        const double r = std::hypot(x - kLampX, y - kLampY);
        if (r < kLampRadius) {
            const double core = std::exp2(push + 2);
            return SceneColour{core, core * 0.9, core * 0.75};
        }
        const double glow = std::exp2(push + 1) * std::exp(-(r - kLampRadius) / 14);
        return SceneColour{glow, glow * 0.62, glow * 0.3};
    };
}

struct Development {
    const char* name;
    bool draft;
    float scale; ///< ≤ 1/2 bins
    int reduction;
};
constexpr std::array<Development, 3> kDevelopments{
    {{"full size", false, 1.0f, 1}, {"draft", true, 1.0f, 1}, {"binned", false, 0.5f, 2}}};

std::shared_ptr<const pipeline::Texture> developAt(pipeline::RawDecoder& decoder, const Development& d, float ev)
{
    decoder.setDraftMode(d.draft);
    decoder.setScaleFactor(d.scale);
    decoder.setExposure(ev);
    return develop(decoder);
}

struct Case {
    int push;
    Light light;
};

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (int push = 1; push <= 3; ++push)
        for (Light light : {kDaylight, kTungsten})
            cases.push_back({push, light});
    return cases;
}

std::string nameOf(const Case& c, const Development& d)
{
    return "pushed " + std::to_string(c.push) + " stops, " + c.light.name + ", " + d.name;
}

class PushedScene {
public:
    explicit PushedScene(const Case& c)
        : m_case(c)
    {
        pushed = openGenerated(m_folder, clippingSpec(kWidth, kHeight, c.light, 1.0, rampsAndLamp(c.push)), "pushed.dng");
        // The same scene low enough that nothing clips: developed as many stops up, it is what
        // the pushed one would be without clipping.
        reference = openGenerated(m_folder, clippingSpec(kWidth, kHeight, c.light, std::exp2(-(c.push + 3)), rampsAndLamp(c.push)),
                                  "reference.dng");
        auto mosaic = pipeline::RawMosaic::open(m_folder / "pushed.dng");
        EXPECT_TRUE(mosaic.has_value());
        if (mosaic)
            clips = std::make_unique<ClipMap>(**mosaic);
    }

    float referenceShift() const { return static_cast<float>(m_case.push + 3); }

    std::unique_ptr<pipeline::RawDecoder> pushed;
    std::unique_ptr<pipeline::RawDecoder> reference;
    std::unique_ptr<ClipMap> clips;

private:
    Case m_case;
    testing_support::TempFolder m_folder;
};

TEST(HighlightReconstruction, BlownAreasDevelopWhiteAndNeverDarkerThanTheirSurround)
{
    for (const Case& c : allCases()) {
        PushedScene scene(c);
        ASSERT_TRUE(scene.pushed && scene.clips);
        for (const Development& d : kDevelopments) {
            SCOPED_TRACE(nameOf(c, d));
            const auto out = developAt(*scene.pushed, d, 0);
            double worstL = 100;
            double worstChroma = 0;
            double coreL = 0;
            int core = 0;
            for (int y = 0; y < out->height(); ++y) {
                for (int x = 0; x < out->width(); ++x) {
                    const auto [cx, cy] = cellOf(*out, x, y, d.reduction);
                    if (!scene.clips->everywhereAround(cx, cy, 3, 2))
                        continue;
                    const auto lab = labAt(*out, x, y);
                    worstL = std::min(worstL, lab[0]);
                    worstChroma = std::max(worstChroma, chromaOf(lab));
                    coreL += lab[0];
                    ++core;
                }
            }
            ASSERT_GT(core, 100) << "the lamp's core clips in every colour";
            EXPECT_GE(worstL, 97.0);
            EXPECT_LE(worstChroma, 3.0);
            coreL /= core;

            // The glow just outside the core: partly clipped, and not brighter than the core.
            int ring = 0;
            int brighter = 0;
            const double k = 1.0 / d.reduction;
            for (int y = 0; y < out->height(); ++y) {
                for (int x = 0; x < out->width(); ++x) {
                    const double r = std::hypot(x / k - kLampX, (out->height() - 1 - y) / k - kLampY);
                    if (r < kLampRadius + 3 || r > kLampRadius + 15)
                        continue;
                    ++ring;
                    brighter += labAt(*out, x, y)[0] > coreL + 0.5;
                }
            }
            EXPECT_LE(brighter, ring / 100) << "of " << ring << " ring pixels, core L* " << coreL;
        }
    }
}

/// The colour difference of `ours` from `source` at the source's lightness: hue and chroma.
double hueAndChromaDifference(std::array<double, 3> ours, const std::array<double, 3>& source)
{
    ours[0] = source[0];
    return deltaE00(ours, source);
}

/// L*a*b* of a developed pixel before the display tone's colour lift, which scales every
/// chroma difference alike: what the rebuilding got right or wrong, whatever the look.
std::array<double, 3> labBeforeLiftAt(const pipeline::Texture& t, int x, int y)
{
    pipeline::Rgba p = t.pixel(x, y);
    pipeline::kernels::rawColourLift(p.r, p.g, p.b, 1 / pipeline::kernels::kRawColourLift);
    return labOf(p);
}

TEST(HighlightReconstruction, PartlyClippedColoursKeepTheUnclippedScenesHue)
{
    for (const Case& c : allCases()) {
        PushedScene scene(c);
        ASSERT_TRUE(scene.pushed && scene.reference && scene.clips);
        for (const Development& d : kDevelopments) {
            SCOPED_TRACE(nameOf(c, d));
            // Brought down by the push, the rebuilt colours sit inside the display's range.
            const float ev = -static_cast<float>(c.push);
            const auto ours = developAt(*scene.pushed, d, ev);
            const auto truth = developAt(*scene.reference, d, ev + scene.referenceShift());
            std::vector<double> differences;
            for (int y = 0; y < ours->height(); ++y) {
                for (int x = 0; x < ours->width(); ++x) {
                    const auto [cx, cy] = cellOf(*ours, x, y, d.reduction);
                    if (!scene.clips->everywhereAround(cx, cy, 2, 1))
                        continue;
                    const auto source = labBeforeLiftAt(*truth, x, y);
                    if (chromaOf(source) < 5) // too grey to have a hue worth keeping
                        continue;
                    differences.push_back(hueAndChromaDifference(labBeforeLiftAt(*ours, x, y), source));
                }
            }
            ASSERT_GT(differences.size(), 200u);
            std::sort(differences.begin(), differences.end());
            const double median = differences[differences.size() / 2];
            const double p90 = differences[differences.size() * 9 / 10];
            EXPECT_LE(median, 5.0) << "90th percentile " << p90;
            EXPECT_LE(p90, 8.0);
        }
    }
}

/// Along a ramp band's mean row, photosite cell by cell (highlights are rebuilt per 2 × 2 cell):
/// the largest colour step between neighbouring cells that stands out from the steps around it (a band is a sudden step; blown colours turning white
/// over a stretch of columns are not one), and the largest fall of L* (the ramp only rises).
/// The image's outermost columns are left out (demosaic and sharpening see mirrored
/// photosites there).
struct RampSteps {
    double largestSuddenStep = 0;
    double largestFall = 0;
};

RampSteps stepsAlong(const pipeline::Texture& t, int band, int reduction)
{
    constexpr int kMargin = 8;
    constexpr int kAround = 10;
    const int first = (band * kBandPitch + 4) / reduction;
    const int last = (band * kBandPitch + kBandRows - 4) / reduction;
    std::vector<std::array<double, 3>> labs;
    for (int x = kMargin; x < t.width() - kMargin; ++x) {
        pipeline::Rgba sum;
        for (int storedRow = first; storedRow < last; ++storedRow)
            sum = sum + t.pixel(x, t.height() - 1 - storedRow);
        labs.push_back(labOf(sum * (1.0f / static_cast<float>(last - first))));
    }
    std::vector<double> steps(labs.size(), 0.0);
    RampSteps found;
    for (std::size_t i = 1; i < labs.size(); ++i) {
        steps[i] = deltaE00(labs[i - 1], labs[i]);
        found.largestFall = std::max(found.largestFall, labs[i - 1][0] - labs[i][0]);
    }
    for (std::size_t i = 1; i < steps.size(); ++i) {
        std::vector<double> around;
        for (std::size_t j = i > kAround ? i - kAround : 1; j < std::min(steps.size(), i + kAround + 1); ++j)
            if (j != i)
                around.push_back(steps[j]);
        std::nth_element(around.begin(), around.begin() + around.size() / 2, around.end());
        const double typical = around[around.size() / 2];
        if (steps[i] > 3 * typical)
            found.largestSuddenStep = std::max(found.largestSuddenStep, steps[i]);
    }
    return found;
}

TEST(HighlightReconstruction, GradientsIntoClippingShowNoBandAndComeBackWithLessExposure)
{
    for (const Case& c : allCases()) {
        PushedScene scene(c);
        ASSERT_TRUE(scene.pushed);
        for (const Development& d : kDevelopments) {
            for (float ev : {0.0f, -1.0f, -static_cast<float>(c.push)}) {
                SCOPED_TRACE(nameOf(c, d) + ", exposure " + std::to_string(ev));
                const auto out = developAt(*scene.pushed, d, ev);
                for (int band = 0; band < kBands; ++band) {
                    const RampSteps steps = stepsAlong(*out, band, d.reduction);
                    // Blown colours turn white within about a fifth of a stop (steps up to about
                    // 5.6 between columns here, brought down); a band is a larger jump.
                    EXPECT_LE(steps.largestSuddenStep, 6.0 * d.reduction) << "band " << band;
                    EXPECT_LE(steps.largestFall, 1.0) << "band " << band;
                }
            }
        }
        // One stop down, the ramps' rebuilt ends are no longer all white: detail returns.
        const auto down = developAt(*scene.pushed, kDevelopments[0], -1);
        for (int band = 0; band < kBands; ++band) {
            const int row = down->height() - 1 - (band * kBandPitch + kBandRows / 2);
            const int clipAt = static_cast<int>((kWidth - 1) * 4.0 / (c.push + 4)); // scene level 1
            const double atClip = labAt(*down, clipAt, row)[0];
            const double atEnd = labAt(*down, kWidth - 3, row)[0];
            EXPECT_GT(atEnd - atClip, 2.0) << "band " << band << " of push " << c.push;
        }
    }
}

constexpr int kSkyRows = 250;

/// A blue sky over the upper part of the frame, with no unclipped sky anywhere: below it a warm,
/// bright wall on the left and dark ground on the right. Pushed one or two stops, green and blue
/// clip across the whole sky while red does not.
testing_support::DngScene skyOverWall(int push)
{
    return [push](int x, int y) {
        if (y < kSkyRows) {
            const double level = std::exp2(push);
            return SceneColour{0.16 * level, 0.4 * level, 1.0 * level};
        }
        return x < kWidth / 2 ? SceneColour{0.45, 0.28, 0.14} : SceneColour{0.03, 0.03, 0.03};
    };
}

/// The mean L* of upright row `row` over the wall's columns (clear of its corner and the image's edge).
double wallRowL(const pipeline::Texture& t, int row, int reduction)
{
    pipeline::Rgba sum;
    const int first = 40 / reduction;
    const int last = 200 / reduction;
    for (int x = first; x < last; ++x)
        sum = sum + t.pixel(x, t.height() - 1 - row);
    return labOf(sum * (1.0f / static_cast<float>(last - first)))[0];
}

/// How much lighter in L* than the wall itself its top rows (the two that border the sky) are.
double wallTopStrip(const pipeline::Texture& t, int reduction)
{
    const int top = kSkyRows / reduction;
    const double wall = wallRowL(t, top + 12 / reduction, reduction);
    return std::max(wallRowL(t, top, reduction), wallRowL(t, top + 1, reduction)) - wall;
}

/// The sky's cells clip in two colours and no border holds its colour: what the wall's colour or
/// the clip levels would make of it (magenta casts once brought down) must give way to neutral.
/// Brought down by the push, the sky keeps its own hue, or comes close to grey; never magenta.
TEST(HighlightReconstruction, SkiesClippedInTwoColoursWithoutTheirOwnBorderAreNeverMagenta)
{
    // Every case clips green and blue all over the sky, and red nowhere.
    for (const Case& c : {Case{1, kDaylight}, Case{1, kTungsten}, Case{2, kDaylight}}) {
        testing_support::TempFolder folder;
        auto pushed = openGenerated(folder, clippingSpec(kWidth, kHeight, c.light, 1.0, skyOverWall(c.push)), "sky.dng");
        auto reference = openGenerated(
            folder, clippingSpec(kWidth, kHeight, c.light, std::exp2(-(c.push + 3)), skyOverWall(c.push)), "reference.dng");
        auto mosaic = pipeline::RawMosaic::open(folder / "sky.dng");
        ASSERT_TRUE(pushed && reference && mosaic);
        const ClipMap clips(**mosaic);
        for (const Development& d : kDevelopments) {
            const std::string name = "sky " + nameOf(c, d);
            SCOPED_TRACE(name);
            const float ev = -static_cast<float>(c.push);
            const auto ours = developAt(*pushed, d, ev);
            const auto truth = developAt(*reference, d, ev + static_cast<float>(c.push + 3));
            int sky = 0, magenta = 0, off = 0;
            double reddest = 0, worstDifference = 0;
            for (int y = 0; y < ours->height(); ++y) {
                for (int x = 0; x < ours->width(); ++x) {
                    const auto [cx, cy] = cellOf(*ours, x, y, d.reduction);
                    if (!clips.everywhereAround(cx, cy, 3, 1))
                        continue;
                    ++sky;
                    const auto lab = labAt(*ours, x, y);
                    const auto source = labAt(*truth, x, y);
                    // How far the hue turns from the sky's towards red (degrees, anticlockwise).
                    const double turn = std::remainder(std::atan2(lab[2], lab[1]) - std::atan2(source[2], source[1]), 2 * M_PI) * 180 / M_PI;
                    const bool coloured = chromaOf(lab) > 5;
                    magenta += coloured && turn > 12;
                    reddest = std::max(reddest, coloured ? turn : 0.0);
                    const double difference = hueAndChromaDifference(lab, source);
                    off += coloured && difference > 10;
                    worstDifference = std::max(worstDifference, coloured ? difference : 0.0);
                }
            }
            // The wall's top rows against the wall below them, ours beside the unclipped scene's
            // (whose demosaic blurs the edge as much): rebuilding stops at the sky's own cells.
            // Binned, the reduction's filters carry some of the sky's brightness into the
            // wall's top row; the blue sky's colour differences darken it again, where the
            // neutral one we rebuild cannot, so there the two are not alike and it is only shown.
            // At full size the blurred sky's colour alone darkens the unclipped scene's top rows
            // (the display tone's toe lowers a colour's smaller channels), by up to 1.5 L*; ours
            // are then held to the wall's own level.
            const double strip = wallTopStrip(*ours, d.reduction);
            const double sourceStrip = wallTopStrip(*truth, d.reduction);
            if (d.reduction == 1) {
                EXPECT_LE(strip, std::max(sourceStrip, 0.0) + 1.0) << "L* of the wall's top rows over the wall's";
            }
            ASSERT_GT(sky, 1000);
            EXPECT_EQ(magenta, 0) << "of " << sky << " sky pixels; hue turned towards red by up to " << reddest << "°";
            EXPECT_LE(off, sky / 100) << "of " << sky << " sky pixels neither grey nor of the sky's hue; worst ΔE00 "
                                      << worstDifference;
            std::printf("[ measure  ] %s: hue turned up to %.1f°, worst ΔE00 %.1f, wall's top rows %+.1f L* (source %+.1f)\n",
                        name.c_str(), reddest, worstDifference, strip, sourceStrip);
            if (c.push == 2 && !d.draft && d.reduction == 1) {
                QDir().mkpath(VELLOMARINE_ARTIFACTS_DIR);
                QImage montage(2 * ours->width() + 4, ours->height(), QImage::Format_RGB32);
                montage.fill(Qt::black);
                QPainter painter(&montage);
                painter.drawImage(0, 0, imageOf(*truth, 0, 0, truth->width(), truth->height()));
                painter.drawImage(ours->width() + 4, 0, imageOf(*ours, 0, 0, ours->width(), ours->height()));
                painter.end();
                EXPECT_TRUE(montage.save(VELLOMARINE_ARTIFACTS_DIR "/raw-highlights-sky-push2-daylight.png"));
            }
        }
    }
}

/// The sRGB picture of a ramp band's scene value (display white at 1).
TEST(HighlightReconstruction, SensorWhiteIsDisplayWhiteAndMidGreyStaysMid)
{
    testing_support::TempFolder folder;
    auto decoder = openGenerated(folder, clippingSpec(64, 48, kDaylight, 1.0, [](int x, int) {
        const double level = x < 32 ? 0.18 : 1.0;
        return SceneColour{level, level, level};
    }));
    ASSERT_TRUE(decoder);
    const auto out = develop(*decoder);
    const auto grey = labOf(meanAround(*out, 12, 24));
    const auto white = labOf(meanAround(*out, 52, 24));
    EXPECT_GE(white[0], 99.0);
    EXPECT_LE(chromaOf(white), 1.0);
    EXPECT_GT(grey[0], 50.0);
    EXPECT_LT(grey[0], 62.0);
}

} // namespace
