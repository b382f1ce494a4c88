#pragma once

// RAW exports of scenes made from camera JPEGs, for judging the default look against the camera's
// own rendering. Shared by the export tests and the export bench.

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
#include <optional>

namespace export_tests {

/// Exports `dng` as a PNG at `output` with the default recipe, at `longEdge` (none: full size).
/// A null image when the export fails.
inline QImage exported(const std::filesystem::path& dng, const std::filesystem::path& output, std::optional<int> longEdge)
{
    exporting::PhotoExport request;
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

/// A camera JPEG (8-bit sRGB) made linear again as a DNG's scene, its white at sensor white.
inline testing_support::DngScene cameraJpegScene(const QImage& photo)
{
    return [photo](int x, int y) {
        const QRgb p = photo.pixel(x, y);
        return SceneColour{linearOfCode(qRed(p)), linearOfCode(qGreen(p)), linearOfCode(qBlue(p))};
    };
}

/// A camera JPEG from the test data, `width` pixels wide.
inline QImage cameraJpeg(const char* name, int width)
{
    return QImage(QStringLiteral("../shared/testdata/jpeg/") + name)
        .scaledToWidth(width, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace export_tests
