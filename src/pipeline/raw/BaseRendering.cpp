#include "pipeline/raw/BaseRendering.h"

#include "pipeline/kernels/RawDisplayTone.h"
#include "pipeline/io/Orientation.h"
#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/detail/HalfConversion.h"
#include "pipeline/engine/detail/SpanVariants.h"

#include <QtGlobal>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace pipeline {

namespace {

constexpr int kStripRows = 32;

float lumaOf(const float* p)
{
    return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
}

/// Per-thread scratch of the strips, kept between strips and renders: fresh pages cost more
/// than the rendering itself on some machines.
struct Scratch {
    std::vector<float> rgba;
    std::vector<float> luma;
    std::vector<float> pixels;
    std::vector<Half> halves;
};
thread_local Scratch t_scratch;

/// Float RGBA and luminance of linear rows [r0 − 1, r1 + 1), edge rows repeated outward.
class StripRows {
public:
    StripRows(const Texture& linear, int r0, int r1, Scratch& scratch)
        : m_width(linear.width()), m_first(r0 - 1), m_count(r1 - r0 + 2), m_rgba(scratch.rgba), m_luma(scratch.luma)
    {
        m_rgba.resize(static_cast<std::size_t>(m_count) * m_width * 4);
        m_luma.resize(static_cast<std::size_t>(m_count) * m_width);
        for (int i = 0; i < m_count; ++i) {
            const int source = std::clamp(m_first + i, 0, linear.height() - 1);
            float* rgba = m_rgba.data() + static_cast<std::size_t>(i) * m_width * 4;
            detail::halfToFloat(linear.row(source), rgba, static_cast<std::size_t>(m_width) * 4);
            float* luma = m_luma.data() + static_cast<std::size_t>(i) * m_width;
            for (int x = 0; x < m_width; ++x)
                luma[x] = lumaOf(rgba + 4 * x);
        }
    }

    const float* rgba(int row) const { return m_rgba.data() + static_cast<std::size_t>(row - m_first) * m_width * 4; }
    const float* luma(int row) const { return m_luma.data() + static_cast<std::size_t>(row - m_first) * m_width; }

private:
    int m_width;
    int m_first;
    int m_count;
    std::vector<float>& m_rgba;
    std::vector<float>& m_luma;
};

// Sharpening limits, our choices. Coring: detail within kNoiseFloor of the local level is taken
// as noise and left alone. Range: the sharpened luminance stays within its 3 × 3
// neighbourhood's range, widened by kHaloAllowance of that range and at most by that fraction
// of the nearer extreme, so edges get steeper without halos beside them and noise gets no new
// dark or bright specks. Every limit scales with the image, so sharpening a brighter copy
// gives the brighter copy of the result (a supplied linear image's gain can come last).
constexpr float kNoiseFloor = 0.02f;
constexpr float kHaloAllowance = 0.02f;
/// Luminance below which a pixel carries no detail worth scaling (far below one raw unit).
constexpr float kDarkest = 1e-9f;

/// The luminance detail sharpening adds at a pixel of luminance `centre` whose 3 × 3
/// neighbourhood has the binomial blur `blurred` and the range [lo, hi].
inline float limitedDetail(float centre, float blurred, float lo, float hi, float amount)
{
    const float detail = amount * (centre - blurred);
    const float noise = kNoiseFloor * std::max(blurred, 0.0f);
    const float cored = detail - std::clamp(detail, -noise, noise);
    const float range = hi - lo;
    const float above = std::max(std::min(kHaloAllowance * range, kHaloAllowance * hi), 0.0f);
    const float below = std::max(std::min(kHaloAllowance * range, kHaloAllowance * lo), 0.0f);
    return std::min(std::max(centre + cored, lo - below), hi + above) - centre;
}

/// The limited detail at column x; columns repeat at the edges.
float edgeDetail(const StripRows& rows, int row, int x, int width, float amount)
{
    const int columns[3] = {std::max(x - 1, 0), x, std::min(x + 1, width - 1)};
    const float* lines[3] = {rows.luma(row - 1), rows.luma(row), rows.luma(row + 1)};
    constexpr float kWeights[3] = {1, 2, 1};
    float blurred = 0;
    float lo = lines[1][x];
    float hi = lo;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const float v = lines[j][columns[i]];
            blurred += kWeights[j] * kWeights[i] * v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    return limitedDetail(lines[1][x], blurred * (1.0f / 16.0f), lo, hi, amount);
}

/// The factor that moves a pixel of luminance `luma` by the sharpening `detail` while keeping its
/// chromaticity. Adding the detail to every channel instead would keep any colour difference the
/// demosaic left at an edge as it is while the dark side's luminance falls, so the dark side of
/// every neutral edge would gain chroma. Scaling keeps the sign of every channel, so colours beyond
/// sRGB (negative channels) stay what they are; it never goes below zero, and a pixel of no
/// luminance is left alone.
float sharpeningFactor(float luma, float detail)
{
    const float sharpened = std::max(luma + detail, 0.0f);
    return luma > kDarkest ? sharpened / std::max(luma, kDarkest) : 1.0f;
}

inline void ordered(float& a, float& b)
{
    const float low = std::min(a, b);
    b = std::max(a, b);
    a = low;
}

/// The median of nine values (a sorting network of 19 exchanges, branch-free).
inline float median9(float p0, float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8)
{
    ordered(p1, p2); ordered(p4, p5); ordered(p7, p8); ordered(p0, p1); ordered(p3, p4); ordered(p6, p7);
    ordered(p1, p2); ordered(p4, p5); ordered(p7, p8); ordered(p0, p3); ordered(p5, p8); ordered(p4, p7);
    ordered(p3, p6); ordered(p1, p4); ordered(p2, p5); ordered(p4, p7); ordered(p4, p2); ordered(p6, p4);
    ordered(p4, p2);
    return p4;
}

/// Channel c minus green over the 3 × 3 neighbourhood of column x, its median.
inline float medianDifference(const float* above, const float* here, const float* below, int x, int c)
{
    const auto d = [c](const float* row, int i) { return row[4 * i + c] - row[4 * i + 1]; };
    return median9(d(above, x - 1), d(above, x), d(above, x + 1), d(here, x - 1), d(here, x), d(here, x + 1),
                   d(below, x - 1), d(below, x), d(below, x + 1));
}

/// Scene values of columns 1 … width − 2 of a row: false colour suppressed, sharpened by the
/// limited luminance detail (from the rows above, here and below) and scaled by the baseline
/// gain. Branch-free over whole neighbourhoods, so that it runs as vectors; the edges take
/// `sceneAt`.
///
/// False colour: red and blue become green plus the median of their differences to green over
/// the 3 × 3 neighbourhood. The demosaic's errors along an edge are thin lines of colour that
/// the median drops, while a colour that fills more than a line (a coloured edge, a patch)
/// keeps its place.
void sceneInterior(const float* above, const float* here, const float* below, const float* rgbaAbove,
                   const float* rgba, const float* rgbaBelow, int width, float amount, float gain, float* out)
{
#pragma omp simd
    for (int x = 1; x < width - 1; ++x) {
        const float blurred = ((above[x - 1] + 2 * above[x] + above[x + 1])
                               + 2 * (here[x - 1] + 2 * here[x] + here[x + 1])
                               + (below[x - 1] + 2 * below[x] + below[x + 1]))
            * (1.0f / 16.0f);
        const float lo = std::min(std::min(std::min(above[x - 1], above[x]), std::min(above[x + 1], here[x - 1])),
                                  std::min(std::min(here[x], here[x + 1]),
                                           std::min(std::min(below[x - 1], below[x]), below[x + 1])));
        const float hi = std::max(std::max(std::max(above[x - 1], above[x]), std::max(above[x + 1], here[x - 1])),
                                  std::max(std::max(here[x], here[x + 1]),
                                           std::max(std::max(below[x - 1], below[x]), below[x + 1])));
        const float factor = sharpeningFactor(here[x], limitedDetail(here[x], blurred, lo, hi, amount)) * gain;
        const float green = rgba[4 * x + 1];
        out[4 * x] = (green + medianDifference(rgbaAbove, rgba, rgbaBelow, x, 0)) * factor;
        out[4 * x + 1] = green * factor;
        out[4 * x + 2] = (green + medianDifference(rgbaAbove, rgba, rgbaBelow, x, 2)) * factor;
        out[4 * x + 3] = 1.0f;
    }
}

void sceneAt(const StripRows& rows, int row, int x, int width, const BaseRenderSettings& s, float* out)
{
    const float* p = rows.rgba(row) + 4 * x;
    const float detail = s.sharpnessAmount > 0 ? edgeDetail(rows, row, x, width, s.sharpnessAmount) : 0.0f;
    const float factor = sharpeningFactor(rows.luma(row)[x], detail) * s.baselineGain;
    for (int c = 0; c < 3; ++c)
        out[4 * x + c] = p[c] * factor;
    out[4 * x + 3] = 1.0f;
}

/// The display tone over a row of scene values, in place.
void displayTone(float* pixels, int width)
{
#pragma omp simd
    for (int x = 0; x < width; ++x)
        kernels::rawDisplayTone(pixels[4 * x], pixels[4 * x + 1], pixels[4 * x + 2]);
}

void renderRow(const StripRows& rows, int row, int width, const BaseRenderSettings& s, float* out)
{
    sceneAt(rows, row, 0, width, s, out);
    if (width > 1)
        sceneAt(rows, row, width - 1, width, s, out);
    if (width > 2)
        detail::runExactSpanVariant<sceneInterior>(rows.luma(row - 1), rows.luma(row), rows.luma(row + 1),
                                                   rows.rgba(row - 1), rows.rgba(row), rows.rgba(row + 1), width,
                                                   s.sharpnessAmount, s.baselineGain, out);
    detail::runExactSpanVariant<displayTone>(out, width);
}

} // namespace

PixelSize uprightSizeOf(const Texture& linear, int orientation)
{
    return io::orientationSwapsAxes(io::sanitizedOrientation(orientation)) ? PixelSize{linear.height(), linear.width()} : PixelSize{linear.width(), linear.height()};
}

void renderBase(const Texture& linear, const BaseRenderSettings& settings, Texture& target)
{
    Q_ASSERT_X((PixelSize{target.width(), target.height()} == uprightSizeOf(linear, settings.orientation)),
               "renderBase", "the target must have the upright size");
    const int width = linear.width();
    const int height = linear.height();
    const io::UprightMapping placement{io::sanitizedOrientation(settings.orientation), width, height};
    const int uprightHeight = target.height();

    tbb::parallel_for(tbb::blocked_range<int>(0, height, kStripRows), [&](const tbb::blocked_range<int>& strip) {
        Scratch& scratch = t_scratch;
        const StripRows rows(linear, strip.begin(), strip.end(), scratch);
        std::vector<float>& pixels = scratch.pixels;
        std::vector<Half>& halves = scratch.halves;
        pixels.resize(static_cast<std::size_t>(width) * 4);
        halves.resize(pixels.size());
        for (int row = strip.begin(); row != strip.end(); ++row) {
            renderRow(rows, row, width, settings, pixels.data());
            if (settings.orientation == 1) {
                detail::floatToHalf(pixels.data(), target.row(row), pixels.size());
                continue;
            }
            detail::floatToHalf(pixels.data(), halves.data(), halves.size());
            // Texture rows count from the bottom; the placement counts from the top.
            const int storedY = height - 1 - row;
            for (int x = 0; x < width; ++x) {
                int u = 0;
                int v = 0;
                placement.map(x, storedY, u, v);
                std::memcpy(target.row(uprightHeight - 1 - v) + 4 * static_cast<std::size_t>(u),
                            halves.data() + 4 * static_cast<std::size_t>(x), 4 * sizeof(Half));
            }
        }
    });
}

} // namespace pipeline
