#pragma once

// Fine detail for reduced RAW exports: gratings finer than the output's pixels (fabric, grilles,
// far windows), a grating a little coarser than them, and a step edge, with what a person sees of
// them measured on the exported image. Shared by the export tests and the export bench.

#include "export/PixelResize.h"
#include "pipeline/kernels/RawDisplayTone.h"
#include "support/DngWriter.h"

#include <QImage>
#include <QRect>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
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

/// A neutral chart of `width` × `height` photosites (6000 × 4000 is a 24 MP frame) in the chart's
/// own proportions: gratings of 4, 6 and 8 photosites side by side at the top, one of 12 below,
/// all turned 3° as real gratings never keep step with the sensor, on mid grey. Scaled down,
/// with an export's long edge scaled alike, it shows the same detail per output pixel.
struct TiltedChart {
    int width = 6000, height = 4000;
    static constexpr std::array<double, 3> kFinePeriods{4, 6, 8};
    static constexpr double kCoarsePeriod = 12;
    static constexpr double kTiltDegrees = 3;

    /// Photosite rectangles of the fine gratings and the coarse one.
    QRect fine(int i) const { return scaled(QRectF(200 + 1950 * i, 300, 1700, 1500)); }
    QRect coarse() const { return scaled(QRectF(200, 2200, 2700, 1500)); }

    SceneColour at(int x, int y) const
    {
        static const double c = std::cos(kTiltDegrees * std::numbers::pi / 180);
        static const double s = std::sin(kTiltDegrees * std::numbers::pi / 180);
        const auto across = [&](QRect r) { return (x - r.left()) * c + (y - r.top()) * s; };
        for (int i = 0; i < 3; ++i)
            if (fine(i).contains(x, y))
                return bars(across(fine(i)), kFinePeriods[static_cast<std::size_t>(i)]);
        if (coarse().contains(x, y))
            return bars(across(coarse()), kCoarsePeriod);
        return {0.18, 0.18, 0.18};
    }

private:
    QRect scaled(QRectF r) const
    {
        const double k = width / 6000.0;
        return QRect(static_cast<int>(r.x() * k), static_cast<int>(r.y() * k), static_cast<int>(r.width() * k),
                     static_cast<int>(r.height() * k));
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

/// The range of `values` over their mean.
inline double rangeOverMean(const std::vector<double>& values)
{
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    double mean = 0;
    for (double x : values)
        mean += x;
    mean /= static_cast<double>(values.size());
    return (*hi - *lo) / mean;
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
    return rangeOverMean(v);
}

/// Beat bands across a grating of any direction: `area`'s luma smoothed by two boxes of three
/// pixels along both axes (which remove any pattern of three pixels exactly and the gratings
/// finer than the output's pixels with it, while bands four pixels apart or more stay, whichever
/// way they run), its range over its mean.
inline double beatOf2D(const QImage& image, QRect area)
{
    constexpr int boxWidth = 3;
    const int w = area.width(), h = area.height();
    std::vector<double> v(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            v[static_cast<std::size_t>(y * w + x)] = lumaOf(image.pixel(area.left() + x, area.top() + y));
    // Two boxes along x, then two along y, each keeping only whole windows.
    int cw = w, ch = h;
    const auto box = [&](bool alongX) {
        const int nw = alongX ? cw - boxWidth + 1 : cw, nh = alongX ? ch : ch - boxWidth + 1;
        std::vector<double> out(static_cast<std::size_t>(std::max(nw, 0)) * static_cast<std::size_t>(std::max(nh, 0)));
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x) {
                double sum = 0;
                for (int k = 0; k < boxWidth; ++k)
                    sum += alongX ? v[static_cast<std::size_t>(y * cw + x + k)] : v[static_cast<std::size_t>((y + k) * cw + x)];
                out[static_cast<std::size_t>(y * nw + x)] = sum / boxWidth;
            }
        v = std::move(out);
        cw = nw;
        ch = nh;
    };
    box(true);
    box(true);
    box(false);
    box(false);
    return v.empty() ? 0 : rangeOverMean(v);
}

/// Dark specks beside bright detail: pixels whose luma is under 12 % of white while their 3 × 3
/// neighbourhood (themselves included) averages above 30 %, and pixels black in every channel.
struct DarkSpecks {
    int specks = 0;
    int black = 0;
};

inline DarkSpecks darkSpecksOf(const QImage& image)
{
    const int w = image.width(), h = image.height();
    std::vector<double> luma(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    DarkSpecks found;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = image.pixel(x, y);
            luma[static_cast<std::size_t>(y * w + x)] = lumaOf(p) / 255;
            found.black += (qRed(p) | qGreen(p) | qBlue(p)) == 0 ? 1 : 0;
        }
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            if (luma[static_cast<std::size_t>(y * w + x)] >= 0.12)
                continue;
            double sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += luma[static_cast<std::size_t>((y + dy) * w + x + dx)];
            found.specks += sum / 9 > 0.3 ? 1 : 0;
        }
    return found;
}

/// The plain resize a reduced export is held to: `image` brought to `longEdge` by a three-lobe
/// Lanczos in linear light.
inline QImage plainResize(const QImage& image, int longEdge)
{
    const double scale = double(longEdge) / std::max(image.width(), image.height());
    const QSize size(static_cast<int>(std::lround(image.width() * scale)), static_cast<int>(std::lround(image.height() * scale)));
    const auto photo = exporting::RenderedPhoto::fromImage(image, exporting::OutputSpace::sRGB);
    const auto resized = photo ? exporting::lanczosResize(*photo, size) : std::nullopt;
    return resized ? resized->image().convertToFormat(QImage::Format_RGB32) : QImage();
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
