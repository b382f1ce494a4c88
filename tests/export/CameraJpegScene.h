#pragma once

// RAW exports of scenes made from camera JPEGs, for judging the default look against the camera's
// own rendering. Shared by the export tests, the export bench and the highlight tests (for
// scenes whose detail runs smoothly between the photo's pixels).

#include "../pipeline/raw/ColourDifference.h"
#include "DetailScene.h"

#include "export/PhotoExport.h"
#include "support/DngWriter.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace export_tests {

/// Exports `dng` as a PNG at `output` with `recipe`, at `longEdge` (none: full size). A null
/// image when the export fails.
inline QImage exported(const std::filesystem::path& dng, const std::filesystem::path& output, std::optional<int> longEdge,
                       const core::Adjustments& recipe = {})
{
    exporting::PhotoExport request;
    request.recipe = recipe;
    request.photo.url = std::filesystem::absolute(dng);
    request.photo.name = dng.stem().string();
    request.photo.isRaw = true;
    request.job.output = output;
    request.job.format = exporting::ExportFormat::png;
    request.job.longEdge = longEdge;
    request.job.isCancelled = exporting::neverCancelled;
    if (!exporting::admitAndExport(request))
        return {};
    return QImage(QString::fromStdString(output.string())).convertToFormat(QImage::Format_RGB32);
}

/// What a photographer reads as a picture's look, over its whole frame: mean L*, the spread of L*
/// (contrast) and mean chroma.
struct LookFigures {
    double meanL = 0;
    double sigmaL = 0;
    double chroma = 0;
};

inline LookFigures lookOf(const QImage& picture)
{
    double sumL = 0, squaresL = 0, sumChroma = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            const auto lab = raw_tests::labOf(linearOfCode(qRed(p)), linearOfCode(qGreen(p)), linearOfCode(qBlue(p)));
            sumL += lab[0];
            squaresL += lab[0] * lab[0];
            sumChroma += std::hypot(lab[1], lab[2]);
        }
    }
    const double n = std::max(1.0, static_cast<double>(picture.width()) * picture.height());
    const double mean = sumL / n;
    return {mean, std::sqrt(std::max(squaresL / n - mean * mean, 0.0)), sumChroma / n};
}

/// A camera's own JPEG engine, as a model: the sensor's data (linear, white-balanced, 1 at
/// clipping) go through a film-like S curve on each channel, which places middle grey where
/// the camera's JPEG shows it and rolls the highlights off to white, and then a "standard"
/// picture style's colour boost about each pixel's luminance. Inverted, it turns a camera's
/// JPEG back into the data its sensor recorded, so that a DNG of them asks of our development
/// what a real camera file asks of it; making the DNG from the JPEG's linear values alone
/// would hand us a scene that carries the camera's contrast and colour already.
///
/// The curve is (1 + c)·s^p / (s^p + c), with c chosen so that kSensorGrey meets kDisplayGrey.
/// kSensorGrey: cameras meter middle grey about three stops below clipping (the saturation-based
/// ISO rating puts 18 % grey at 12.7 % of saturation); kDisplayGrey: their JPEGs show it near
/// L* 50. kContrast and kSaturation were fitted so that the development these scenes were first
/// judged with (a third of a stop of lift and a shoulder, no contrast curve) measures on them
/// what it measured on two real camera files beside their embedded JPEGs, chroma 55–58 % of the
/// camera's and the spread of L* 87–88 %: on the four photos the tests use it measures 50–59 %
/// and 85–89 %.
struct CameraRendering {
    static constexpr double kSensorGrey = 0.127;
    static constexpr double kDisplayGrey = 0.18;
    static constexpr double kContrast = 1.35;
    static constexpr double kSaturation = 1.6;

    static double c()
    {
        const double grey = std::pow(kSensorGrey, kContrast);
        return (1 - kDisplayGrey) * grey / (kDisplayGrey - grey);
    }

    /// Display value (linear) of a sensor value.
    static double tone(double s)
    {
        const double q = std::pow(std::clamp(s, 0.0, 1.0), kContrast);
        return (1 + c()) * q / (q + c());
    }

    /// The sensor value that `tone` shows as display value d.
    static double sensorOf(double d)
    {
        const double v = std::clamp(d, 0.0, 1.0);
        return std::pow(c() * v / (1 + c() - v), 1 / kContrast);
    }

    /// The sensor colour the camera rendered as display-linear `d`: the boost undone about the
    /// same luminance (which stays within the colour cube), then the curve.
    static SceneColour sensorOf(SceneColour d)
    {
        const double y = luminance(d);
        return {sensorOf(y + (d.r - y) / kSaturation), sensorOf(y + (d.g - y) / kSaturation),
                sensorOf(y + (d.b - y) / kSaturation)};
    }

    static double luminance(SceneColour c) { return 0.212671 * c.r + 0.715160 * c.g + 0.072169 * c.b; }
};

/// The sensor's data behind the camera JPEG `photo` (8-bit sRGB), `scale` photosites to each of
/// its pixels across, for a DNG of `scale` times its size. A lens and the sensor's low-pass
/// filter leave no detail at the photosites' own scale: a DNG of the JPEG's size would hand the
/// demosaic aliased detail no camera records, whose false colour would count as the photo's
/// chroma. So the data run smoothly (bilinear) between the JPEG's pixel centres.
inline testing_support::DngScene cameraJpegScene(const QImage& photo, int scale)
{
    const int w = photo.width(), h = photo.height();
    auto sensor = std::make_shared<std::vector<SceneColour>>();
    sensor->reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb p = photo.pixel(x, y);
            sensor->push_back(CameraRendering::sensorOf(SceneColour{linearOfCode(qRed(p)), linearOfCode(qGreen(p)), linearOfCode(qBlue(p))}));
        }
    }
    return [sensor, w, h, scale](int x, int y) {
        const double u = std::clamp((x + 0.5) / scale - 0.5, 0.0, w - 1.0);
        const double v = std::clamp((y + 0.5) / scale - 0.5, 0.0, h - 1.0);
        const int x0 = std::min(static_cast<int>(u), std::max(w - 2, 0)), y0 = std::min(static_cast<int>(v), std::max(h - 2, 0));
        const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
        const double fx = u - x0, fy = v - y0;
        const auto at = [&](int i, int j) { return (*sensor)[static_cast<std::size_t>(j) * static_cast<std::size_t>(w) + static_cast<std::size_t>(i)]; };
        const auto mix = [&](double SceneColour::*c) {
            return (1 - fy) * ((1 - fx) * at(x0, y0).*c + fx * at(x1, y0).*c) + fy * ((1 - fx) * at(x0, y1).*c + fx * at(x1, y1).*c);
        };
        return SceneColour{mix(&SceneColour::r), mix(&SceneColour::g), mix(&SceneColour::b)};
    };
}

/// Our development of a DNG of what the camera's sensor recorded for `camera`, at twice its
/// size, exported with the default recipe and brought to its size; the files go to `folder`. A
/// null image when the DNG or the export fails.
inline QImage developedCameraJpeg(const QImage& camera, const std::filesystem::path& folder)
{
    constexpr int kScale = 2;
    testing_support::DngSpec spec;
    spec.width = kScale * camera.width();
    spec.height = kScale * camera.height();
    spec.scene = cameraJpegScene(camera, kScale);
    if (!testing_support::writeBayerDng(folder / "photo.dng", spec))
        return {};
    const QImage ours = exported(folder / "photo.dng", folder / "photo.png", std::nullopt);
    if (ours.size() != QSize(spec.width, spec.height))
        return {};
    return ours.scaled(camera.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

/// A camera JPEG from the test data, `width` pixels wide.
inline QImage cameraJpeg(const char* name, int width)
{
    return QImage(QStringLiteral("../shared/testdata/jpeg/") + name)
        .scaledToWidth(width, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace export_tests
