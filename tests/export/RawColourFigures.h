#pragma once

// What a photographer reads of a RAW rendering's colour where it goes wrong first: colours cut at
// the display's edge, partly clipped highlights, vivid flecks along bright edges, colour noise
// in deep shadows and the mean colour of flat patches. Shared by the export tests and the RAW
// look figures; the regions of the real CRW are given in its full-size frame and scale with
// the picture measured, so renderings of other sizes (another developer's, the camera's own
// preview) are measured alike.

#include "CameraJpegScene.h"

#include "support/DngWriter.h"

#include <QImage>
#include <QRect>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

namespace export_tests {

inline std::array<double, 3> labOfPixel(QRgb p)
{
    return raw_tests::labOf(linearOfCode(qRed(p)), linearOfCode(qGreen(p)), linearOfCode(qBlue(p)));
}

/// Pixels of `area` with one channel at 0 while another is above 0.3: a colour cut at the
/// display's edge, its brightness with it.
inline int zeroedPixels(const QImage& image, QRect area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int lo = std::min({qRed(p), qGreen(p), qBlue(p)});
            const int hi = std::max({qRed(p), qGreen(p), qBlue(p)});
            count += lo == 0 && hi > 0.3 * 255;
        }
    }
    return count;
}

/// The real CRW `canon_eos_d30_crw_b` (full size 2176 × 1448) and the regions a photographer
/// looks at first in it.
struct RealCrw {
    static constexpr const char* kFile = "../shared/testdata/raw/canon_eos_d30_crw_b.crw";
    static constexpr int kWidth = 2176;
    /// The flint wheel's rim and its specular, where green and blue clip and red does not.
    static constexpr QRect kRim{1120, 290, 100, 60};
    /// Engraved ridges beside bright polished ones.
    static constexpr QRect kRidges{860, 640, 140, 100};

    /// `full` (in the full-size frame) in a picture `width` pixels wide.
    static QRect scaled(QRect full, int width)
    {
        const double s = double(width) / kWidth;
        return QRect(int(full.x() * s), int(full.y() * s), int(full.width() * s), int(full.height() * s));
    }
};

struct RegionFigures {
    double meanL = 0;
    double meanChroma = 0;
    double vividShare = 0;    ///< pixels of C* above 40
    double midVividShare = 0; ///< of the pixels at L* 20–45, those of C* above 40: flecks
};

inline RegionFigures regionFigures(const QImage& image, QRect area)
{
    RegionFigures f;
    int count = 0, mid = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const auto lab = labOfPixel(image.pixel(x, y));
            const double chroma = std::hypot(lab[1], lab[2]);
            f.meanL += lab[0];
            f.meanChroma += chroma;
            f.vividShare += chroma > 40;
            ++count;
            if (lab[0] >= 20 && lab[0] <= 45) {
                f.midVividShare += chroma > 40;
                ++mid;
            }
        }
    }
    f.meanL /= std::max(count, 1);
    f.meanChroma /= std::max(count, 1);
    f.vividShare /= std::max(count, 1);
    f.midVividShare /= std::max(mid, 1);
    return f;
}

/// Mean C* of the pixels at L* 3–15: colour noise in deep shadows.
inline double deepShadowChroma(const QImage& image)
{
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const auto lab = labOfPixel(image.pixel(x, y));
            if (lab[0] > 3 && lab[0] < 15) {
                sum += std::hypot(lab[1], lab[2]);
                ++count;
            }
        }
    }
    return count ? sum / count : 0;
}

/// A flat patch's middle half: its mean colour (of the mean linear RGB) and the mean chroma of
/// its pixels (a neutral's colour noise).
struct PatchFigures {
    double L = 0, a = 0, b = 0;
    double pixelChroma = 0;
};

inline PatchFigures patchFigures(const QImage& image)
{
    PatchFigures f;
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = image.height() / 4; y < 3 * image.height() / 4; ++y) {
        for (int x = image.width() / 4; x < 3 * image.width() / 4; ++x) {
            const QRgb p = image.pixel(x, y);
            const auto lab = labOfPixel(p);
            f.pixelChroma += std::hypot(lab[1], lab[2]);
            r += linearOfCode(qRed(p));
            g += linearOfCode(qGreen(p));
            b += linearOfCode(qBlue(p));
            ++n;
        }
    }
    const auto lab = raw_tests::labOf(r / n, g / n, b / n);
    f.L = lab[0];
    f.a = lab[1];
    f.b = lab[2];
    f.pixelChroma /= n;
    return f;
}

/// The full-size export of a flat `colour` under a `kelvin` light with the noise of a small
/// sensor (a DNG written into `folder`); a null image when either step fails.
inline QImage exportedPatch(const testing_support::SceneColour& colour, double kelvin, const std::filesystem::path& folder)
{
    testing_support::DngSpec spec;
    spec.width = 128;
    spec.height = 128;
    spec.illuminantKelvin = kelvin;
    spec.electronsAtWhite = 8000;
    spec.readNoise = 6;
    spec.scene = [colour](int, int) { return colour; };
    if (!testing_support::writeBayerDng(folder / "patch.dng", spec))
        return {};
    return exported(folder / "patch.dng", folder / "patch.png", std::nullopt);
}

} // namespace export_tests
