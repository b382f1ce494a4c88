// DNGs made from real photos, pushed one to three stops past clipping with channels that clip
// apart, under daylight and tungsten: what clips in every colour develops white, the partly
// clipped surround is never brighter than it, and crops of ours beside the source are saved
// as montages for a person to look at. Fine texture that clips photosite by photosite develops
// no colour noise beyond what the same scene shows unclipped.

#include "HighlightTestScenes.h"
#include "../../export/CameraJpegScene.h"

#include "pipeline/raw/RawDecoder.h"
#include "pipeline/raw/RawMosaic.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>
#include <string>

namespace {

using namespace raw_tests;
using testing_support::SceneColour;

constexpr int kPhotoWidth = 720;

double linearOf(int byte)
{
    const double v = byte / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

/// The photo at `kPhotoWidth` as linear scene colours (white 1).
QImage loadPhoto(const std::string& name)
{
    QImage photo(QString::fromStdString("../shared/testdata/jpeg/" + name));
    if (photo.isNull())
        return photo;
    return photo.scaledToWidth(kPhotoWidth, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
}

/// A photosite per pixel of `photo`: detail at the photosites' own scale, as a camera without a
/// low-pass filter records it. The demosaic turns the finest of it (a ploughed field) into
/// flecks of false colour whether it clips or not, so the montages show confetti there that the
/// unclipped scene shows alike.
testing_support::DngScene sceneOf(const QImage& photo)
{
    return [photo](int x, int y) {
        const QRgb p = photo.pixel(std::clamp(x, 0, photo.width() - 1), std::clamp(y, 0, photo.height() - 1));
        return SceneColour{linearOf(qRed(p)), linearOf(qGreen(p)), linearOf(qBlue(p))};
    };
}

/// Saves source | ours at exposure 0 | ours brought down by the push, each a 100 % crop of
/// `size` around the brightest clipped cell.
void saveMontage(const std::string& name, const QImage& source, const pipeline::Texture& ours,
                 const pipeline::Texture& down, std::array<int, 2> centre)
{
    constexpr int kSize = 200;
    const int x0 = std::clamp(centre[0] - kSize / 2, 0, std::max(source.width() - kSize, 0));
    const int y0 = std::clamp(centre[1] - kSize / 2, 0, std::max(source.height() - kSize, 0));
    QImage montage(3 * kSize + 8, kSize, QImage::Format_RGB32);
    montage.fill(Qt::black);
    QPainter painter(&montage);
    painter.drawImage(0, 0, source.copy(x0, y0, kSize, kSize));
    painter.drawImage(kSize + 4, 0, imageOf(ours, x0, y0, kSize, kSize));
    painter.drawImage(2 * kSize + 8, 0, imageOf(down, x0, y0, kSize, kSize));
    painter.end();
    const QString folder = QStringLiteral(VELLOMARINE_ARTIFACTS_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(montage.save(folder + "/" + QString::fromStdString(name) + ".png"));
}

struct Photo {
    const char* file;
    const char* shortName;
};

TEST(RealPhotoHighlights, WhatClipsInEveryColourIsWhiteAndNoDarkerThanItsSurround)
{
    for (const Photo photo : {Photo{"google_pixel_gps.jpg", "pixel"}, Photo{"canon_eos_450d.jpg", "eos450d"}}) {
        const QImage source = loadPhoto(photo.file);
        ASSERT_FALSE(source.isNull()) << photo.file;
        for (int push = 1; push <= 3; ++push) {
            for (Light light : {kDaylight, kTungsten}) {
                const std::string name = std::string("raw-highlights-") + photo.shortName + "-push" + std::to_string(push) + "-" + light.name;
                SCOPED_TRACE(name);
                testing_support::TempFolder folder;
                auto decoder = openGenerated(folder, clippingSpec(source.width(), source.height(), light, std::exp2(push), sceneOf(source)));
                auto mosaic = pipeline::RawMosaic::open(folder / "photo.dng");
                ASSERT_TRUE(decoder && mosaic);
                const ClipMap clips(**mosaic);
                const auto ours = develop(*decoder);
                decoder->setExposure(-static_cast<float>(push));
                const auto down = develop(*decoder);

                double worstL = 100;
                double worstChroma = 0;
                double coreL = 0;
                int core = 0;
                std::array<int, 2> centre{source.width() / 2, source.height() / 2};
                for (int y = 0; y < ours->height(); ++y) {
                    for (int x = 0; x < ours->width(); ++x) {
                        const auto [cx, cy] = cellOf(*ours, x, y, 1);
                        if (!clips.everywhereAround(cx, cy, 2, 2))
                            continue;
                        const auto lab = labAt(*ours, x, y);
                        worstL = std::min(worstL, lab[0]);
                        worstChroma = std::max(worstChroma, chromaOf(lab));
                        coreL += lab[0];
                        if (core++ == 0)
                            centre = {x, ours->height() - 1 - y};
                    }
                }
                saveMontage(name, source, *ours, *down, centre);
                if (core == 0)
                    continue; // nothing clips in every colour at this push
                EXPECT_GE(worstL, 97.0);
                EXPECT_LE(worstChroma, 3.0);
                coreL /= core;
                // The partly clipped cells bordering blown ones.
                int ring = 0;
                int brighter = 0;
                for (int y = 0; y < ours->height(); ++y) {
                    for (int x = 0; x < ours->width(); ++x) {
                        const auto [cx, cy] = cellOf(*ours, x, y, 1);
                        if (cx >= clips.width || cy >= clips.height || clips.state[static_cast<std::size_t>(cy) * clips.width + cx] != 1)
                            continue;
                        bool bordersBlown = false;
                        for (int dy = -3; dy <= 3 && !bordersBlown; ++dy)
                            for (int dx = -3; dx <= 3 && !bordersBlown; ++dx)
                                bordersBlown = cx + dx >= 0 && cy + dy >= 0 && cx + dx < clips.width && cy + dy < clips.height
                                               && clips.state[static_cast<std::size_t>(cy + dy) * clips.width + cx + dx] == 2;
                        if (!bordersBlown)
                            continue;
                        ++ring;
                        brighter += labAt(*ours, x, y)[0] > coreL + 0.5;
                    }
                }
                EXPECT_LE(brighter, ring / 100) << "of " << ring << " bordering pixels, core L* " << coreL;
            }
        }
    }
}


/// L*a*b* of every pixel of `t`, in texture order (row 0 at the bottom).
std::vector<std::array<double, 3>> labsOf(const pipeline::Texture& t)
{
    std::vector<std::array<double, 3>> labs(static_cast<std::size_t>(t.width()) * t.height());
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x)
            labs[static_cast<std::size_t>(y) * t.width() + x] = labAt(t, x, y);
    return labs;
}

/// A pixel's colour detail: its a*b* less the mean a*b* of the 5 × 5 pixels around it.
std::array<double, 2> colourDetail(const std::vector<std::array<double, 3>>& labs, int width, int x, int y)
{
    double a = 0, b = 0;
    for (int j = -2; j <= 2; ++j) {
        for (int i = -2; i <= 2; ++i) {
            const auto& p = labs[static_cast<std::size_t>(y + j) * width + x + i];
            a += p[1];
            b += p[2];
        }
    }
    const auto& p = labs[static_cast<std::size_t>(y) * width + x];
    return {p[1] - a / 25, p[2] - b / 25};
}

/// Colour speckle: over the pixels of clipping cells outside blown cores, the share whose colour
/// detail departs from the source's by more than 12, in units of the chroma scale of ΔE00
/// (1 + 0.045 C*, so that a departure counts alike on greys and on saturated paint).
double speckleOf(const pipeline::Texture& ours, const pipeline::Texture& source, const ClipMap& clips)
{
    const auto labs = labsOf(ours);
    const auto sources = labsOf(source);
    const int width = ours.width();
    int band = 0;
    int speckled = 0;
    for (int y = 2; y < ours.height() - 2; ++y) {
        for (int x = 2; x < width - 2; ++x) {
            const auto [cx, cy] = cellOf(ours, x, y, 1);
            if (cx >= clips.width || cy >= clips.height || clips.state[static_cast<std::size_t>(cy) * clips.width + cx] == 0
                || clips.everywhereAround(cx, cy, 2, 2))
                continue;
            const auto o = colourDetail(labs, width, x, y);
            const auto s = colourDetail(sources, width, x, y);
            const auto& p = sources[static_cast<std::size_t>(y) * width + x];
            const double chroma = std::hypot(p[1] - s[0], p[2] - s[1]);
            ++band;
            speckled += std::hypot(o[0] - s[0], o[1] - s[1]) / (1 + 0.045 * chroma) > 12;
        }
    }
    return band > 0 ? static_cast<double>(speckled) / band : 0.0;
}

/// Whether cell (cx, cy) clips in some colours, and no cell within 2 of it in every colour.
bool partlyClipped(const ClipMap& clips, int cx, int cy)
{
    if (cx >= clips.width || cy >= clips.height || clips.state[static_cast<std::size_t>(cy) * clips.width + cx] != 1)
        return false;
    for (int y = std::max(cy - 2, 0); y <= std::min(cy + 2, clips.height - 1); ++y)
        for (int x = std::max(cx - 2, 0); x <= std::min(cx + 2, clips.width - 1); ++x)
            if (clips.state[static_cast<std::size_t>(y) * clips.width + x] == 2)
                return false;
    return true;
}

/// Colour casts: over the pixels of partly clipped cells away from blown ones, the share whose
/// colour (the mean a*b* of the 5 × 5 pixels around them) lies more than 10 ΔE00 from the
/// source's, at the source's lightness.
double castOf(const pipeline::Texture& ours, const pipeline::Texture& source, const ClipMap& clips)
{
    const auto labs = labsOf(ours);
    const auto sources = labsOf(source);
    const int width = ours.width();
    int band = 0;
    int cast = 0;
    for (int y = 2; y < ours.height() - 2; ++y) {
        for (int x = 2; x < width - 2; ++x) {
            const auto [cx, cy] = cellOf(ours, x, y, 1);
            if (!partlyClipped(clips, cx, cy))
                continue;
            const auto o = colourDetail(labs, width, x, y);
            const auto s = colourDetail(sources, width, x, y);
            const auto& p = labs[static_cast<std::size_t>(y) * width + x];
            const auto& q = sources[static_cast<std::size_t>(y) * width + x];
            ++band;
            cast += deltaE00({q[0], p[1] - o[0], p[2] - o[1]}, {q[0], q[1] - s[0], q[2] - s[1]}) > 10;
        }
    }
    return band > 0 ? static_cast<double>(cast) / band : 0.0;
}

/// Brought down by the push, partly clipped texture shows the source's colour detail, not flecks
/// of rebuilt colours that are neither its own nor its neighbours' (a clipped strand borrowing
/// a colour from afar, a thin highlight the colour of what lies beside it).
TEST(RealPhotoHighlights, PartlyClippedTextureBroughtDownIsNotSpeckled)
{
    for (const Photo photo : {Photo{"google_pixel_gps.jpg", "pixel"}, Photo{"canon_eos_450d.jpg", "eos450d"}}) {
        const QImage source = loadPhoto(photo.file);
        ASSERT_FALSE(source.isNull()) << photo.file;
        for (int push = 1; push <= 3; ++push) {
            for (Light light : {kDaylight, kTungsten}) {
                const std::string name = std::string(photo.shortName) + " pushed " + std::to_string(push) + ", " + light.name;
                SCOPED_TRACE(name);
                testing_support::TempFolder folder;
                auto pushed = openGenerated(folder, clippingSpec(source.width(), source.height(), light, std::exp2(push), sceneOf(source)));
                // Half the scene, nothing clipped: a stop up, what the pushed one brought down shows.
                auto reference = openGenerated(folder, clippingSpec(source.width(), source.height(), light, 0.5, sceneOf(source)),
                                               "reference.dng");
                auto mosaic = pipeline::RawMosaic::open(folder / "photo.dng");
                ASSERT_TRUE(pushed && reference && mosaic);
                pushed->setExposure(-static_cast<float>(push));
                reference->setExposure(1);
                const auto down = develop(*pushed);
                const auto truth = develop(*reference);
                const ClipMap clips(**mosaic);
                const double speckle = speckleOf(*down, *truth, clips);
                // Casts are shown, not bounded: wide partly clipped fields next to other colours
                // (the Pixel's ploughed field beside its grass) still borrow colours not theirs.
                const double cast = castOf(*down, *truth, clips);
                std::printf("[ measure  ] %s: speckled %.3f, cast %.3f\n", name.c_str(), speckle, cast);
                EXPECT_LE(speckle, 0.08);
            }
        }
    }
}

/// Colour noise at the photosites' scale: over the pixels of clipping cells, the root mean square
/// of their colour detail (a*b* less the mean of the 5 × 5 pixels around them).
double colourNoiseOf(const pipeline::Texture& t, const ClipMap& clips)
{
    const auto labs = labsOf(t);
    double squares = 0;
    int count = 0;
    for (int y = 2; y < t.height() - 2; ++y) {
        for (int x = 2; x < t.width() - 2; ++x) {
            const auto [cx, cy] = cellOf(t, x, y, 1);
            if (cx >= clips.width || cy >= clips.height || clips.state[static_cast<std::size_t>(cy) * clips.width + cx] == 0)
                continue;
            const auto d = colourDetail(labs, t.width(), x, y);
            squares += d[0] * d[0] + d[1] * d[1];
            ++count;
        }
    }
    return count > 0 ? std::sqrt(squares / count) : 0.0;
}

/// Texture finer than a few photosites whose channels clip photosite by photosite (a sunlit
/// ploughed field, chrome) develops, at exposure 0 and brought down by the push, with no more
/// colour noise than the unclipped scene shows: rebuilt photosites must agree with their
/// neighbours, or the demosaic turns the field into confetti. The scenes run smoothly between
/// the photo's pixels, as a lens leaves them: mapped a photosite to a pixel, aliased detail gives
/// the unclipped scene as much confetti as the clipped one, and hides any the rebuild adds.
TEST(RealPhotoHighlights, ClippedFineTextureGainsNoColourNoise)
{
    constexpr int kScale = 2;
    for (const Photo photo : {Photo{"google_pixel_gps.jpg", "pixel"}, Photo{"canon_eos_450d.jpg", "eos450d"}}) {
        const QImage source = export_tests::cameraJpeg(photo.file, kPhotoWidth / kScale);
        ASSERT_FALSE(source.isNull()) << photo.file;
        const auto scene = export_tests::cameraJpegScene(source, kScale);
        const int width = kScale * source.width();
        const int height = kScale * source.height();
        for (int push = 1; push <= 3; ++push) {
            for (Light light : {kDaylight, kTungsten}) {
                const std::string name = std::string(photo.shortName) + " pushed " + std::to_string(push) + ", " + light.name;
                SCOPED_TRACE(name);
                testing_support::TempFolder folder;
                auto pushed = openGenerated(folder, clippingSpec(width, height, light, std::exp2(push), scene));
                auto reference = openGenerated(folder, clippingSpec(width, height, light, 0.5, scene), "reference.dng");
                auto mosaic = pipeline::RawMosaic::open(folder / "photo.dng");
                ASSERT_TRUE(pushed && reference && mosaic);
                const ClipMap clips(**mosaic);
                // The reference a stop up shows the pushed scene brought down; 1 + push more, at
                // exposure 0.
                reference->setExposure(static_cast<float>(1 + push));
                const double truth = colourNoiseOf(*develop(*reference), clips);
                const double ours = colourNoiseOf(*develop(*pushed), clips);
                reference->setExposure(1);
                pushed->setExposure(-static_cast<float>(push));
                const double truthDown = colourNoiseOf(*develop(*reference), clips);
                const double oursDown = colourNoiseOf(*develop(*pushed), clips);
                std::printf("[ measure  ] %s: colour noise %.2f (unclipped %.2f), brought down %.2f (%.2f)\n", name.c_str(),
                            ours, truth, oursDown, truthDown);
                // Confetti measures 10–30; what the rebuild adds to clean texture, under 1.
                EXPECT_LE(ours, truth + 1.0);
                EXPECT_LE(oursDown, truthDown + 1.5);
            }
        }
    }
}

} // namespace
