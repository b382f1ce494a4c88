#include "CameraJpegScene.h"

#include "support/DngWriter.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Colour of RAW exports against generated DNGs: reduced developments keep neutral detail
// neutral, saturated colours stay flat under sensor noise, and the default look comes near a
// camera's own. Crops of what was measured go to the build's artifacts folder, beside the scene
// they were made from.

namespace {

namespace fs = std::filesystem;
using namespace export_tests;
using testing_support::DngSpec;
using testing_support::SceneColour;
using testing_support::TempFolder;

double chromaOf(QRgb pixel)
{
    const auto lab = raw_tests::labOf(linearOfCode(qRed(pixel)), linearOfCode(qGreen(pixel)), linearOfCode(qBlue(pixel)));
    return std::hypot(lab[1], lab[2]);
}

int codeOf(double linear)
{
    return static_cast<int>(std::lround(codeOfLinear(linear)));
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    const auto at = values.begin() + std::ptrdiff_t(share * double(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

/// Saves `ours` beside `source` (both 100 %), and the pair enlarged four times, as
/// artifacts/<name>.png and artifacts/<name>-x4.png.
void saveMontage(const QString& name, const QImage& ours, const QImage& source)
{
    QImage montage(ours.width() + source.width() + 4, std::max(ours.height(), source.height()), QImage::Format_RGB32);
    montage.fill(Qt::white);
    {
        QPainter painter(&montage);
        painter.drawImage(0, 0, ours);
        painter.drawImage(ours.width() + 4, 0, source);
    }
    QDir().mkpath(VELLOMARINE_ARTIFACTS_DIR);
    const QString base = QStringLiteral(VELLOMARINE_ARTIFACTS_DIR "/") + name;
    EXPECT_TRUE(montage.save(base + ".png"));
    EXPECT_TRUE(montage.scaled(montage.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(base + "-x4.png"));
}

/// The scene as an ideal camera would show it at `scale`: each pixel the mean of 4 × 4 samples
/// of its footprint, times `gain`, sRGB-encoded.
QImage idealCrop(const testing_support::DngScene& scene, QRect crop, double scale, double gain)
{
    QImage image(crop.size(), QImage::Format_RGB32);
    for (int y = 0; y < crop.height(); ++y) {
        for (int x = 0; x < crop.width(); ++x) {
            double sum[3] = {};
            for (int j = 0; j < 4; ++j) {
                for (int i = 0; i < 4; ++i) {
                    const SceneColour c = scene(int((crop.x() + x + (i + 0.5) / 4) / scale),
                                                int((crop.y() + y + (j + 0.5) / 4) / scale));
                    sum[0] += c.r;
                    sum[1] += c.g;
                    sum[2] += c.b;
                }
            }
            image.setPixel(x, y, qRgb(codeOf(gain * sum[0] / 16), codeOf(gain * sum[1] / 16), codeOf(gain * sum[2] / 16)));
        }
    }
    return image;
}

/// A disc and a square turned by 10°, light on dark, whose every edge angle occurs, each of
/// `radius` photosites about its centre.
SceneColour discAndSquare(int x, int y, double discX, double discY, double squareX, double squareY, double radius)
{
    const double disc = radius - std::hypot(x - discX, y - discY);
    const double u = 0.985 * (x - squareX) + 0.174 * (y - squareY), v = -0.174 * (x - squareX) + 0.985 * (y - squareY);
    const double square = radius - std::max(std::abs(u), std::abs(v));
    return acrossEdge(std::max(disc, square));
}

/// Chroma of the edge pixels in `area` of `image`: those whose 3 × 3 neighbourhood spans more
/// than 20 grey levels.
std::vector<double> edgeChroma(const QImage& image, QRect area)
{
    std::vector<double> chroma;
    for (int y = std::max(area.top(), 1); y <= std::min(area.bottom(), image.height() - 2); ++y) {
        for (int x = std::max(area.left(), 1); x <= std::min(area.right(), image.width() - 2); ++x) {
            int lo = 255, hi = 0;
            for (int j = -1; j <= 1; ++j) {
                for (int i = -1; i <= 1; ++i) {
                    const int grey = qGray(image.pixel(x + i, y + j));
                    lo = std::min(lo, grey);
                    hi = std::max(hi, grey);
                }
            }
            if (hi - lo > 20)
                chroma.push_back(chromaOf(image.pixel(x, y)));
        }
    }
    return chroma;
}

} // namespace

TEST(RawExportColour, ReducedExportsKeepNeutralEdgesAndGratingsNeutral)
{
    // A 24 MP frame exported at 1600 px develops at half size. Top: gratings of 30 photosites
    // (8 pixels at 1600), upright on the left and lying on the right. Bottom: a disc and a
    // square turned by 10°, light on dark, whose every edge angle occurs. Binning put colour
    // on a quarter of the grating's pixels and took the edges' chroma p99 to 55.
    constexpr int kWidth = 6000, kHeight = 4000, kLongEdge = 1600;
    const testing_support::DngScene scene = [](int x, int y) -> SceneColour {
        if (y >= 300 && y < 1800 && x >= 300 && x < 2700)
            return bars(x, 30);
        if (y >= 300 && y < 1800 && x >= 3300 && x < 5700)
            return bars(y, 30);
        return discAndSquare(x, y, 1500, 2900, 4500, 2900, 700);
    };
    TempFolder temp;
    DngSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.scene = scene;
    ASSERT_TRUE(testing_support::writeBayerDng(temp / "neutral.dng", spec));
    const QImage image = exported(temp / "neutral.dng", temp / "neutral.png", kLongEdge);
    ASSERT_EQ(image.width(), kLongEdge);
    const double scale = double(kLongEdge) / kWidth;
    const auto inExport = [&](int x0, int y0, int x1, int y1) {
        return QRect(QPoint(int(std::ceil(x0 * scale)) + 3, int(std::ceil(y0 * scale)) + 3),
                     QPoint(int(x1 * scale) - 4, int(y1 * scale) - 4));
    };

    int gratingPixels = 0, colouredGratingPixels = 0;
    for (const QRect area : {inExport(300, 300, 2700, 1800), inExport(3300, 300, 5700, 1800)}) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                ++gratingPixels;
                colouredGratingPixels += chromaOf(image.pixel(x, y)) > 6;
            }
        }
    }
    const double colouredShare = double(colouredGratingPixels) / gratingPixels;
    EXPECT_LE(colouredShare, 0.01) << "grating pixels above chroma 6";

    const std::vector<double> edges = edgeChroma(image, inExport(0, 2000, kWidth, kHeight - 100));
    ASSERT_GT(edges.size(), 1000u);
    // Sharpening that added its detail to each channel alike, without the false-colour median,
    // took this to 11.5; without damping the colour across strong edges it was 7.5; it
    // measures 3.9.
    const double p99 = percentile(edges, 0.99);
    EXPECT_LE(p99, 8) << "chroma p99 on neutral edges";
    std::printf("[ measure  ] grating pixels above chroma 6: %.2f %%, neutral-edge chroma p99 %.2f\n",
                100 * colouredShare, p99);

    // Each crop beside the scene, brought to the crop's mean green.
    const QRect gratingCrop(inExport(300, 300, 2700, 1800).topLeft(), QSize(96, 72));
    const QRect edgeCrop(int((1500 - 700 * 0.707) * scale) - 48, int((2900 - 700 * 0.707) * scale) - 36, 96, 72);
    const auto meanGreen = [](const QImage& picture) {
        double sum = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                sum += linearOfCode(qGreen(picture.pixel(x, y)));
        return sum / (picture.width() * picture.height());
    };
    for (const auto& [name, crop] : {std::pair{"reduced-grating", gratingCrop}, std::pair{"reduced-edge", edgeCrop}}) {
        const QImage ours = image.copy(crop);
        const double gain = meanGreen(ours) / std::max(meanGreen(idealCrop(scene, crop, scale, 1)), 1e-6);
        saveMontage(name, ours, idealCrop(scene, crop, scale, gain));
    }
}

TEST(RawExportColour, FullSizeExportsKeepNeutralEdgesNeutral)
{
    // The reduced test's disc and square at their own size, exported at full size: the demosaic
    // and the sharpening meet every edge angle.
    constexpr int kWidth = 1600, kHeight = 800;
    TempFolder temp;
    DngSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.scene = [](int x, int y) { return discAndSquare(x, y, 400, 400, 1200, 400, 300); };
    ASSERT_TRUE(testing_support::writeBayerDng(temp / "neutral.dng", spec));
    const QImage image = exported(temp / "neutral.dng", temp / "neutral.png", std::nullopt);
    ASSERT_EQ(image.width(), kWidth);
    const std::vector<double> edges = edgeChroma(image, QRect(8, 8, kWidth - 16, kHeight - 16));
    ASSERT_GT(edges.size(), 1000u);
    // The demosaic's false colour along slanted edges: sharpening that added its detail to each
    // channel alike, without the false-colour median, took this to 22.5; without damping the
    // colour across strong edges it was 7.2; it measures 3.4.
    const double p99 = percentile(edges, 0.99);
    EXPECT_LE(p99, 8) << "chroma p99 on neutral edges";
    std::printf("[ measure  ] full size: neutral-edge chroma p99 %.2f\n", p99);
    const QRect crop(int(400 - 300 * 0.707) - 48, int(400 - 300 * 0.707) - 36, 96, 72);
    saveMontage("full-size-edge", image.copy(crop), idealCrop(spec.scene, crop, 1.0, 1.0));
}

TEST(RawExportColour, SaturatedPatchesStayFlatUnderShotNoise)
{
    // Flat patches of the sRGB primaries, bright enough to reach the output's gamut boundary,
    // with the shot noise of a full-frame sensor at its base sensitivity.
    struct Case {
        const char* name;
        SceneColour colour;
    };
    for (const Case& c : {Case{"blue", {0.0, 0.0, 0.5}}, Case{"red", {0.5, 0.0, 0.0}}, Case{"green", {0.0, 0.5, 0.0}}}) {
        for (const std::optional<int> longEdge : {std::optional<int>{}, std::optional<int>{128}}) {
            SCOPED_TRACE(testing::Message() << c.name << (longEdge ? " reduced" : " full size"));
            TempFolder temp;
            DngSpec spec;
            spec.width = 256;
            spec.height = 256;
            spec.electronsAtWhite = 20000;
            spec.scene = [&](int, int) { return c.colour; };
            ASSERT_TRUE(testing_support::writeBayerDng(temp / "patch.dng", spec));
            const QImage image = exported(temp / "patch.dng", temp / "patch.png", longEdge);
            ASSERT_FALSE(image.isNull());
            double sum = 0, squares = 0;
            int count = 0;
            for (int y = image.height() / 4; y < 3 * image.height() / 4; ++y) {
                for (int x = image.width() / 4; x < 3 * image.width() / 4; ++x) {
                    const double chroma = chromaOf(image.pixel(x, y));
                    sum += chroma;
                    squares += chroma * chroma;
                    ++count;
                }
            }
            const double mean = sum / count;
            const double sigma = std::sqrt(std::max(squares / count - mean * mean, 0.0));
            EXPECT_LE(sigma, 2) << "chroma σ around " << mean;
            std::printf("[ measure  ] %s %s: chroma %.1f, σ %.2f\n", c.name, longEdge ? "reduced" : "full size", mean,
                        sigma);
            if (!longEdge) {
                // Beside the patch: its mean colour, as a noiseless patch would look.
                const QRect crop(image.width() / 2 - 48, image.height() / 2 - 36, 96, 72);
                double r = 0, g = 0, b = 0;
                for (int y = crop.top(); y <= crop.bottom(); ++y) {
                    for (int x = crop.left(); x <= crop.right(); ++x) {
                        r += linearOfCode(qRed(image.pixel(x, y)));
                        g += linearOfCode(qGreen(image.pixel(x, y)));
                        b += linearOfCode(qBlue(image.pixel(x, y)));
                    }
                }
                const double n = double(crop.width()) * crop.height();
                QImage flat(crop.size(), QImage::Format_RGB32);
                flat.fill(QColor(codeOf(r / n), codeOf(g / n), codeOf(b / n)));
                saveMontage(QStringLiteral("noisy-%1").arg(c.name), image.copy(crop), flat);
            }
        }
    }
}

TEST(RawExportColour, DefaultLookComesNearTheCamerasOwnRendering)
{
    // DNGs holding what each camera's sensor recorded for its JPEG (the JPEG with the camera's
    // tone curve and colour boost undone), developed with the default recipe and measured over
    // the whole frame beside the JPEG. A development with a third of a stop of lift and a
    // shoulder, no contrast curve, read flat here as on real camera files: chroma 50–59 % of the
    // camera's and the spread of L* 85–89 %.
    for (const char* file : {"google_pixel_gps.jpg", "canon_eos_450d.jpg", "sony_dsc_h9.jpg", "fujifilm_finepix_f40fd.jpg"}) {
        SCOPED_TRACE(file);
        const QImage camera = cameraJpeg(file, 640);
        ASSERT_FALSE(camera.isNull());
        TempFolder temp;
        const QImage ours = developedCameraJpeg(camera, temp.path());
        ASSERT_FALSE(ours.isNull());
        const LookFigures mine = lookOf(ours);
        const LookFigures theirs = lookOf(camera);
        std::printf("[ measure  ] %s: L* %.1f / %.1f, σL* %.1f / %.1f, chroma %.1f / %.1f (ours / camera)\n", file,
                    mine.meanL, theirs.meanL, mine.sigmaL, theirs.sigmaL, mine.chroma, theirs.chroma);
        EXPECT_NEAR(mine.meanL, theirs.meanL, 5) << "mean L*";
        EXPECT_NEAR(mine.sigmaL / theirs.sigmaL, 1, 0.1) << "σL*, ours over the camera's";
        EXPECT_GE(mine.chroma / theirs.chroma, 0.8) << "mean chroma, ours over the camera's";
        saveMontage(QStringLiteral("default-look-") + QString(file).section('.', 0, 0), ours.scaledToWidth(480, Qt::SmoothTransformation),
                    camera.scaledToWidth(480, Qt::SmoothTransformation));
    }
}
