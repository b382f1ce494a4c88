// What a photographer sees of RAW development on the project's own scenes, with crops of every
// region measured (written to the folder given, default ./raw-look-figures):
//
//   blown light   a lamp in three real photos with a real camera's clip levels and noise: the
//                 share of its near-white ring that is bluish (b* < −5) and the largest step of
//                 the blown core's outline (beside the same scene recorded without clipping)
//   detail 1600   a 24 MP frame exported at 1600 px: beat bands across gratings of about 4, 6
//                 and 8 photosites, the modulation a 12-photosite grating keeps, an edge's rise
//                 and overshoot, and the export's wall time (median of 5, after one warm-up)
//   tilted chart  a 24 MP neutral chart with gratings of 4, 6, 8 and 12 photosites turned 3°
//                 (kept as chart.dng), exported at 1600 px: beat bands across the fine gratings,
//                 the modulation the 12-photosite one keeps, the export's wall time (median of 5);
//                 and the same for the full-size export resized by a plain Lanczos in linear light
//   dark specks   the real CRW exported at 1600 px, at full size and at full size resized by a
//                 plain Lanczos: dark specks beside bright detail and pure-black pixels
//   look          DNGs of what the cameras' sensors recorded for their JPEGs: mean L*, spread
//                 of L* and mean chroma of ours beside the camera's (pictures: ours | camera)
//   real CRW      the full-size export of canon_eos_d30_crw_b beside the camera's own preview:
//                 the flint wheel's rim (where green and blue clip, red does not: mean L* and
//                 share of C* above 40), flecks along the engraved ridges (share of pixels at
//                 L* 20–45 with C* above 40), pixels with a channel cut to 0 while another is
//                 above 0.3 (counted at full size) and mean C* of deep shadows (L* 3–15); crops
//                 of rim and ridges x3 (ours | camera)
//   patches       flat noisy patches under 5000 K and 3000 K: a grey's mean colour and colour
//                 noise, a vivid blue's and red's chroma over the scene's and hue turn
//
// Each look DNG (look-NAME.dng) and patch DNG (patch-KELVIN-NAME.dng) is kept in the folder, so
// that another developer's rendering of it can be measured the same way:
//   raw_look_figures --look-of RENDERING NAME     (NAME as the look lines print it)
// and likewise another developer's rendering of the real CRW (any size, measured scaled):
//   raw_look_figures --real-of RENDERING
// and its 1600 px rendering of chart.dng or of the real CRW:
//   raw_look_figures --chart-of RENDERING | --specks-of RENDERING
//
// Run from the project root: build/release/bench/export/raw_look_figures [folder]
#include "../../tests/export/CameraJpegScene.h"
#include "../../tests/export/RawColourFigures.h"
#include "../../tests/pipeline/raw/BlownLightScene.h"

#include "pipeline/raw/RawDecoder.h"
#include "pipeline/source/EmbeddedPreview.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QImageReader>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

QImage exported(const fs::path& dng, const fs::path& output, std::optional<int> longEdge)
{
    const QImage image = export_tests::exported(dng, output, longEdge);
    if (image.isNull())
        std::fprintf(stderr, "export of %s failed\n", dng.c_str());
    return image;
}

void blownLight(const QString& out)
{
    struct Case {
        const char* file;
        const char* name;
        raw_tests::BlownLight light;
    };
    for (const Case c : {Case{"canon_eos_450d.jpg", "eos450d", {500, 130, 12}}, Case{"google_pixel_gps.jpg", "pixel", {210, 160, 12}},
                         Case{"sony_dsc_h9.jpg", "h9", {360, 300, 16}}}) {
        const QImage photo = export_tests::cameraJpeg(c.file, 720);
        testing_support::TempFolder folder;
        const int w = photo.width() & ~1, h = photo.height() & ~1;
        auto spec = raw_tests::blownLightSpec(w, h, raw_tests::blownLightScene(photo, c.light));
        testing_support::writeBayerDng(folder / "light.dng", spec);
        spec.channelSaturation.reset();
        spec.readNoise.reset();
        spec.electronsAtWhite = *spec.electronsAtWhite * 32;
        spec.exposureScale = 1.0 / 32;
        testing_support::writeBayerDng(folder / "unclipped.dng", spec);
        auto ours = pipeline::RawDecoder::open(folder / "light.dng");
        auto truth = pipeline::RawDecoder::open(folder / "unclipped.dng");
        if (!ours || !truth)
            continue;
        (*truth)->setExposure(5);
        const auto developed = (*ours)->outputTexture();
        const auto unclipped = (*truth)->outputTexture();
        if (!developed || !unclipped)
            continue;
        const auto ring = raw_tests::measureLightRing(**developed, c.light);
        const auto reference = raw_tests::measureLightRing(**unclipped, c.light);
        std::printf("blown light %-8s ring %5d px, bluish %5.1f %%, outline step %.2f px (unclipped %.2f px)\n", c.name,
                    ring.nearWhite, 100 * ring.bluishShare, ring.largestStep, reference.largestStep);
        const int size = static_cast<int>(2 * c.light.ringRadius());
        const int x0 = static_cast<int>(c.light.x) - size / 2, y0 = static_cast<int>(c.light.y) - size / 2;
        const QImage crop = raw_tests::imageOf(**developed, x0, y0, size, size);
        const QImage reference4 = raw_tests::imageOf(**unclipped, x0, y0, size, size);
        QImage pair(2 * size + 2, size, QImage::Format_RGB32);
        pair.fill(Qt::white);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                pair.setPixel(x, y, crop.pixel(x, y));
                pair.setPixel(size + 2 + x, y, reference4.pixel(x, y));
            }
        pair.scaled(pair.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(out + "/blown-light-" + c.name + "-x4.png");
    }
}

void detail(const QString& out)
{
    using namespace export_tests;
    testing_support::TempFolder temp;
    testing_support::DngSpec spec;
    spec.width = DetailScene::kWidth;
    spec.height = DetailScene::kHeight;
    spec.scene = &DetailScene::at;
    testing_support::writeBayerDng(temp / "detail.dng", spec);
    std::vector<double> seconds;
    QImage image;
    for (int run = 0; run < 6; ++run) {
        fs::remove(temp / "detail.png");
        const auto start = std::chrono::steady_clock::now();
        image = exported(temp / "detail.dng", temp / "detail.png", 1600);
        if (run > 0)
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    const double scale = 1600.0 / DetailScene::kWidth;
    for (int i = 0; i < 3; ++i) {
        const QRect area = inExport(DetailScene::fine(i), scale, 4);
        std::printf("1600 px: %.1f px grating, means vary by %.1f %%\n", DetailScene::kFinePeriods[static_cast<std::size_t>(i)],
                    100 * beatOf(image, area));
        image.copy(QRect(area.topLeft(), QSize(160, 60))).scaled(640, 240, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .save(out + QStringLiteral("/grating-%1-x4.png").arg(i));
    }
    const QRect coarse = inExport(DetailScene::coarse(), scale, 4);
    const int edgeRow = static_cast<int>(DetailScene::edge().top() * scale) + 8;
    const int edgeX = static_cast<int>(DetailScene::kEdgeX * scale);
    const EdgeProfile edge = edgeOf(image, QRect(edgeX - 30, edgeRow, 60, static_cast<int>(DetailScene::edge().height() * scale) - 16));
    std::printf("1600 px: 12 px grating keeps %.1f %% of its modulation; edge rise %.2f px, overshoot %.1f %%\n",
                100 * modulationOf(image, coarse) / fullSizeModulation(DetailScene::kCoarsePeriod), edge.rise, 100 * edge.overshoot);
    std::printf("1600 px export of the 24 MP DNG: median %.3f s (min %.3f, max %.3f)\n", seconds[seconds.size() / 2],
                seconds.front(), seconds.back());
    image.copy(QRect(coarse.topLeft(), QSize(80, 40))).scaled(640, 320, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .save(out + "/grating-12-x8.png");
    image.copy(QRect(edgeX - 20, edgeRow, 40, 30)).scaled(320, 240, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .save(out + "/edge-x8.png");
}

const export_tests::TiltedChart kChart;

void printChart(const char* what, const QImage& image)
{
    using namespace export_tests;
    const double scale = double(image.width()) / kChart.width;
    std::printf("tilted chart %-22s bands", what);
    for (int i = 0; i < 3; ++i)
        std::printf(" %.0f px %.1f %%,", TiltedChart::kFinePeriods[std::size_t(i)], 100 * beatOf2D(image, inExport(kChart.fine(i), scale, 4)));
    std::printf(" 12 px grating keeps %.1f %%\n",
                100 * modulationOf(image, inExport(kChart.coarse(), scale, 4)) / fullSizeModulation(TiltedChart::kCoarsePeriod));
}

void tiltedChart(const QString& out)
{
    testing_support::DngSpec spec;
    spec.width = kChart.width;
    spec.height = kChart.height;
    spec.scene = [](int x, int y) { return kChart.at(x, y); };
    const fs::path dng = fs::path(out.toStdString()) / "chart.dng";
    testing_support::writeBayerDng(dng, spec);
    testing_support::TempFolder temp;
    std::vector<double> seconds;
    QImage image;
    for (int run = 0; run < 6; ++run) {
        fs::remove(temp / "chart.png");
        const auto start = std::chrono::steady_clock::now();
        image = exported(dng, temp / "chart.png", 1600);
        if (run > 0)
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    printChart("1600 px export", image);
    std::printf("tilted chart 1600 px export: median %.3f s (min %.3f, max %.3f)\n", seconds[seconds.size() / 2],
                seconds.front(), seconds.back());
    image.save(out + "/chart-1600.png");
    const QImage full = exported(dng, temp / "full.png", std::nullopt);
    printChart("full size, plain resize", export_tests::plainResize(full, 1600));
}

void printSpecks(const char* what, const QImage& image)
{
    const export_tests::DarkSpecks found = export_tests::darkSpecksOf(image);
    std::printf("dark specks %-24s %5d specks, %6d black pixels\n", what, found.specks, found.black);
}

void darkSpecks(const QString& out)
{
    const fs::path crw = export_tests::RealCrw::kFile;
    testing_support::TempFolder temp;
    const QImage reduced = exported(crw, temp / "reduced.png", 1600);
    const QImage full = exported(crw, temp / "full.png", std::nullopt);
    if (reduced.isNull() || full.isNull())
        return;
    printSpecks("crw 1600 px export", reduced);
    printSpecks("crw full size", full);
    printSpecks("crw full, plain resize", export_tests::plainResize(full, 1600));
    reduced.save(out + "/crw-1600.png");
}

void look(const QString& out)
{
    using namespace export_tests;
    for (const char* file : {"google_pixel_gps.jpg", "canon_eos_450d.jpg", "sony_dsc_h9.jpg", "fujifilm_finepix_f40fd.jpg"}) {
        const QImage camera = cameraJpeg(file, 640);
        testing_support::TempFolder temp;
        const QImage ours = developedCameraJpeg(camera, temp.path());
        if (ours.isNull())
            continue;
        const QString stem = QString(file).section('.', 0, 0);
        fs::copy_file(temp / "photo.dng", fs::path((out + "/look-" + stem + ".dng").toStdString()),
                      fs::copy_options::overwrite_existing);
        const LookFigures a = lookOf(ours);
        const LookFigures b = lookOf(camera);
        std::printf("look %-28s L* %.1f / %.1f, σL* %.1f / %.1f (%.0f %%), chroma %.1f / %.1f (%.0f %%)  ours / camera\n", file,
                    a.meanL, b.meanL, a.sigmaL, b.sigmaL, 100 * a.sigmaL / b.sigmaL, a.chroma, b.chroma, 100 * a.chroma / b.chroma);
        const QImage left = ours.scaledToWidth(480, Qt::SmoothTransformation);
        const QImage right = camera.scaledToWidth(480, Qt::SmoothTransformation);
        QImage pair(left.width() + 4 + right.width(), std::max(left.height(), right.height()), QImage::Format_RGB32);
        pair.fill(Qt::white);
        {
            QPainter painter(&pair);
            painter.drawImage(0, 0, left);
            painter.drawImage(left.width() + 4, 0, right);
        }
        pair.save(out + "/look-" + stem + ".png");
    }
}

/// The look figures of another program's rendering of a look DNG beside the camera's JPEG.
int lookOfRendering(const char* rendering, const char* name)
{
    using namespace export_tests;
    const QImage camera = cameraJpeg(name, 640);
    const QImage theirs = QImage(QString::fromLocal8Bit(rendering)).convertToFormat(QImage::Format_RGB32);
    if (camera.isNull() || theirs.isNull()) {
        std::fprintf(stderr, "cannot read %s or %s\n", rendering, name);
        return 1;
    }
    const LookFigures a = lookOf(theirs.scaled(camera.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    const LookFigures b = lookOf(camera);
    std::printf("look %-28s L* %.1f / %.1f, σL* %.1f / %.1f (%.0f %%), chroma %.1f / %.1f (%.0f %%)  theirs / camera\n", name,
                a.meanL, b.meanL, a.sigmaL, b.sigmaL, 100 * a.sigmaL / b.sigmaL, a.chroma, b.chroma, 100 * a.chroma / b.chroma);
    return 0;
}

/// The real CRW's figures of one rendering of it (any size), named `who`.
void printRealFigures(const char* who, const QImage& image)
{
    using namespace export_tests;
    const RegionFigures rim = regionFigures(image, RealCrw::scaled(RealCrw::kRim, image.width()));
    const RegionFigures ridges = regionFigures(image, RealCrw::scaled(RealCrw::kRidges, image.width()));
    const double toFullSize = std::pow(double(RealCrw::kWidth) / image.width(), 2);
    std::printf("real CRW %-7s rim L* %.1f, C*>40 %.1f %%; ridge flecks %.1f %%; zeroed %.0f px; deep shadows C* %.1f\n", who,
                rim.meanL, 100 * rim.vividShare, 100 * ridges.midVividShare, zeroedPixels(image, image.rect()) * toFullSize,
                deepShadowChroma(image));
}

/// The camera's own preview of the real CRW as an sRGB picture; null when it cannot be read.
QImage realCameraPreview()
{
    const auto preview = pipeline::rawEmbeddedPreview(export_tests::RealCrw::kFile, 4096, pipeline::PreviewSize::any);
    if (!preview)
        return {};
    const pipeline::Texture& t = *preview->texture;
    return raw_tests::imageOf(t, 0, 0, t.width(), t.height());
}

void realCrw(const QString& out)
{
    using namespace export_tests;
    testing_support::TempFolder temp;
    const QImage ours = exported(RealCrw::kFile, temp / "crw.png", std::nullopt);
    const QImage camera = realCameraPreview();
    if (ours.isNull() || camera.isNull())
        return;
    printRealFigures("ours", ours);
    printRealFigures("camera", camera);
    for (const auto& [name, area] : {std::pair{"rim", RealCrw::kRim}, std::pair{"ridges", RealCrw::kRidges}}) {
        const QRect full = area.adjusted(-20, -20, 20, 20);
        const QSize size = full.size() * 3;
        QImage pair(2 * size.width() + 4, size.height(), QImage::Format_RGB32);
        pair.fill(Qt::white);
        {
            QPainter painter(&pair);
            painter.drawImage(0, 0, ours.copy(full).scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
            painter.drawImage(size.width() + 4, 0,
                              camera.copy(RealCrw::scaled(full, camera.width())).scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        }
        pair.save(out + "/real-crw-" + name + "-x3.png");
    }
}

void patches(const QString& out)
{
    using namespace export_tests;
    using testing_support::SceneColour;
    for (const double kelvin : {5000.0, 3000.0}) {
        for (const auto& [name, colour] : {std::pair{"dark grey", SceneColour{0.02, 0.02, 0.02}}, std::pair{"blue", SceneColour{0.04, 0.08, 0.35}},
                                           std::pair{"red", SceneColour{0.35, 0.05, 0.04}}}) {
            testing_support::TempFolder temp;
            const QImage image = exportedPatch(colour, kelvin, temp.path());
            if (image.isNull())
                continue;
            const QString stem = QStringLiteral("/patch-%1-%2.dng").arg(kelvin).arg(QString(name).replace(' ', '-'));
            fs::copy_file(temp / "patch.dng", fs::path((out + stem).toStdString()), fs::copy_options::overwrite_existing);
            const PatchFigures f = patchFigures(image);
            const auto scene = raw_tests::labOf(colour.r, colour.g, colour.b);
            const double turn = std::remainder(std::atan2(f.b, f.a) - std::atan2(scene[2], scene[1]), 2 * M_PI) * 180 / M_PI;
            const double sceneChroma = std::hypot(scene[1], scene[2]);
            if (sceneChroma < 1)
                std::printf("patch %4.0f K %-9s a* %5.1f b* %5.1f, pixels' C* %.1f\n", kelvin, name, f.a, f.b, f.pixelChroma);
            else
                std::printf("patch %4.0f K %-9s a* %5.1f b* %5.1f, chroma %.2f × the scene's, hue turned %+.1f°\n", kelvin, name,
                            f.a, f.b, std::hypot(f.a, f.b) / sceneChroma, turn);
        }
    }
}

/// `print`'s figures of another program's rendering, read from `rendering`.
int ofRendering(const char* rendering, void (*print)(const char* who, const QImage& image))
{
    const QImage theirs = QImage(QString::fromLocal8Bit(rendering)).convertToFormat(QImage::Format_RGB32);
    if (theirs.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", rendering);
        return 1;
    }
    print("theirs", theirs);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    QImageReader::setAllocationLimit(0); // full-size exports are read back whole
    if (argc == 4 && std::string_view(argv[1]) == "--look-of")
        return lookOfRendering(argv[2], argv[3]);
    if (argc == 3) {
        const std::string_view option = argv[1];
        const auto print = option == "--real-of" ? &printRealFigures
                           : option == "--chart-of" ? &printChart
                           : option == "--specks-of" ? &printSpecks
                                                     : nullptr;
        if (print)
            return ofRendering(argv[2], print);
    }
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("raw-look-figures");
    QDir().mkpath(out);
    double load[3] = {};
    if (std::ifstream("/proc/loadavg") >> load[0] >> load[1] >> load[2])
        std::printf("cores %u, load %.2f %.2f %.2f\n", std::thread::hardware_concurrency(), load[0], load[1], load[2]);
    blownLight(out);
    detail(out);
    tiltedChart(out);
    darkSpecks(out);
    look(out);
    realCrw(out);
    patches(out);
    std::printf("crops in %s\n", qPrintable(out));
    return 0;
}
