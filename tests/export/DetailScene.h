#pragma once

// Fine detail for reduced RAW exports: gratings finer than the output's pixels (fabric, grilles,
// far windows), a grating a little coarser than them, and a step edge, with what a person sees of
// them measured on the exported image. Shared by the export tests and the export bench.

#include "pipeline/kernels/RawDisplayTone.h"
#include "support/DngWriter.h"

#include <QImage>
#include <QRect>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace export_tests {

using testing_support::SceneColour;

/// A lens draws no step: an edge at signed distance d (photosites, positive inside) ramps from
/// dark to light over about two photosites.
inline SceneColour acrossEdge(double d)
{
    const double t = std::clamp(0.5 + d / 2, 0.0, 1.0);
    const double v = 0.04 + (0.5 - 0.04) * t * t * (3 - 2 * t);
    return {v, v, v};
}

/// Light bars of half the period on dark, `along` counted across them.
inline SceneColour bars(double along, double period)
{
    const double phase = std::fmod(along, period);
    return acrossEdge(std::min(phase, period / 2.0 - phase));
}

/// A 6000 × 4000 frame: upright gratings of about 4, 6 and 8 photosites (no real grating keeps
/// step with the sensor) side by side at the top, a
/// 12-photosite one and a step edge (dark left, light right) below, on mid grey.
struct DetailScene {
    static constexpr int kWidth = 6000, kHeight = 4000;
    static constexpr std::array<double, 3> kFinePeriods{4.1, 6.1, 8.1};
    static constexpr double kCoarsePeriod = 12;
    static constexpr int kEdgeX = 4500;

    /// Photosite rectangles of the fine gratings, the coarse one and the edge's surround.
    static QRect fine(int i) { return QRect(200 + 1950 * i, 300, 1700, 1500); }
    static QRect coarse() { return QRect(200, 2200, 2700, 1500); }
    static QRect edge() { return QRect(3300, 2200, 2400, 1500); }

    static SceneColour at(int x, int y)
    {
        for (int i = 0; i < 3; ++i)
            if (fine(i).contains(x, y))
                return bars(x - fine(i).left(), kFinePeriods[static_cast<std::size_t>(i)]);
        if (coarse().contains(x, y))
            return bars(x - coarse().left(), kCoarsePeriod);
        if (edge().contains(x, y))
            return acrossEdge(x - kEdgeX);
        return {0.18, 0.18, 0.18};
    }
};

inline double linearOfCode(double code)
{
    const double v = code / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

inline double codeOfLinear(double linear)
{
    const double v = std::clamp(linear, 0.0, 1.0);
    return 255 * (v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055);
}

/// Luma of an 8-bit sRGB pixel, in code values.
inline double lumaOf(QRgb p)
{
    return 0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p);
}

/// `area` (photosites) in an export of `scale`, shrunk by `margin` output pixels on every side.
inline QRect inExport(QRect area, double scale, int margin)
{
    return QRect(QPoint(static_cast<int>(std::ceil(area.left() * scale)) + margin,
                        static_cast<int>(std::ceil(area.top() * scale)) + margin),
                 QPoint(static_cast<int>((area.right() + 1) * scale) - 1 - margin,
                        static_cast<int>((area.bottom() + 1) * scale) - 1 - margin));
}

/// The mean luma of each column of `area` of `image`.
inline std::vector<double> columnMeans(const QImage& image, QRect area)
{
    std::vector<double> means;
    for (int x = area.left(); x <= area.right(); ++x) {
        double sum = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            sum += lumaOf(image.pixel(x, y));
        means.push_back(sum / area.height());
    }
    return means;
}

/// Beat bands across an upright grating: its column means smoothed by a tent 16 columns wide
/// (which leaves under 1 % of any grating at or above a third of the output's sampling rate),
/// their range over their mean.
inline double beatOf(const QImage& image, QRect area)
{
    std::vector<double> v = columnMeans(image, area);
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<double> boxed;
        for (std::size_t i = 0; i + 8 <= v.size(); ++i) {
            double sum = 0;
            for (std::size_t k = 0; k < 8; ++k)
                sum += v[i + k];
            boxed.push_back(sum / 8);
        }
        v = boxed;
    }
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    double mean = 0;
    for (double x : v)
        mean += x;
    mean /= static_cast<double>(v.size());
    return (*hi - *lo) / mean;
}

/// Luma modulation: the standard deviation of `area`'s luma over its mean.
inline double modulationOf(const QImage& image, QRect area)
{
    double sum = 0, squares = 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const double l = lumaOf(image.pixel(x, y));
            sum += l;
            squares += l * l;
            ++n;
        }
    }
    const double mean = sum / n;
    return std::sqrt(std::max(squares / n - mean * mean, 0.0)) / mean;
}

/// The luma modulation of one period of bars of `period` photosites at full size, shown through
/// the RAW display tone: what an export that lost nothing would keep.
inline double fullSizeModulation(double period)
{
    double sum = 0, squares = 0;
    const int n = static_cast<int>(period * 64);
    for (int i = 0; i < n; ++i) {
        const SceneColour c = bars((i + 0.5) / 64, period);
        float r = static_cast<float>(c.r), g = r, b = r;
        pipeline::kernels::rawDisplayTone(r, g, b);
        const double l = codeOfLinear(r);
        sum += l;
        squares += l * l;
    }
    const double mean = sum / n;
    return std::sqrt(squares / n - mean * mean) / mean;
}

/// An upright edge, dark left and light right: its 10–90 % rise in output pixels and how far the
/// profile overshoots either side, as a share of the step (luma code values, rows averaged).
struct EdgeProfile {
    double rise = 0;
    double overshoot = 0;
};

inline EdgeProfile edgeOf(const QImage& image, QRect area)
{
    const std::vector<double> v = columnMeans(image, area);
    const int n = static_cast<int>(v.size());
    double lo = 0, hi = 0;
    for (int i = 0; i < 10; ++i) {
        lo += v[static_cast<std::size_t>(i)] / 10;
        hi += v[static_cast<std::size_t>(n - 1 - i)] / 10;
    }
    const double step = hi - lo;
    const auto crossing = [&](double level) {
        for (int i = 1; i < n; ++i)
            if (v[static_cast<std::size_t>(i)] >= level)
                return i - (v[static_cast<std::size_t>(i)] - level) / (v[static_cast<std::size_t>(i)] - v[static_cast<std::size_t>(i - 1)]);
        return static_cast<double>(n);
    };
    EdgeProfile e;
    e.rise = crossing(lo + 0.9 * step) - crossing(lo + 0.1 * step);
    const auto [mn, mx] = std::minmax_element(v.begin(), v.end());
    e.overshoot = std::max(*mx - hi, lo - *mn) / step;
    return e;
}

} // namespace export_tests
