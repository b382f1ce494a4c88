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
/// Columns of a row rendered in one piece.
constexpr int kPieceColumns = 256;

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
    std::vector<float> columns;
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

inline float median3(float a, float b, float c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

/// Per column of a row, red's and blue's differences to green in the rows above, here and below,
/// sorted: planes lowRed, midRed, highRed, lowBlue, midBlue, highBlue of `width` each. The 3 × 3
/// median is then the median of the largest low, the median mid and the smallest high of three
/// neighbouring columns, each column sorted once for all three pixels that read it.
void sortedColumns(const float* above, const float* here, const float* below, int width, float* planes)
{
    float* lowRed = planes;
    float* midRed = planes + width;
    float* highRed = planes + 2 * static_cast<std::size_t>(width);
    float* lowBlue = planes + 3 * static_cast<std::size_t>(width);
    float* midBlue = planes + 4 * static_cast<std::size_t>(width);
    float* highBlue = planes + 5 * static_cast<std::size_t>(width);
#pragma omp simd
    for (int x = 0; x < width; ++x) {
        float r0 = above[4 * x] - above[4 * x + 1], r1 = here[4 * x] - here[4 * x + 1], r2 = below[4 * x] - below[4 * x + 1];
        float b0 = above[4 * x + 2] - above[4 * x + 1], b1 = here[4 * x + 2] - here[4 * x + 1],
              b2 = below[4 * x + 2] - below[4 * x + 1];
        ordered(r0, r1); ordered(r1, r2); ordered(r0, r1);
        ordered(b0, b1); ordered(b1, b2); ordered(b0, b1);
        lowRed[x] = r0; midRed[x] = r1; highRed[x] = r2;
        lowBlue[x] = b0; midBlue[x] = b1; highBlue[x] = b2;
    }
}

/// The 3 × 3 median of the sorted columns (`low`, `mid`, `high`) around column x.
inline float medianAround(const float* low, const float* mid, const float* high, int x)
{
    const float lows = std::max(std::max(low[x - 1], low[x]), low[x + 1]);
    const float mids = median3(mid[x - 1], mid[x], mid[x + 1]);
    const float highs = std::min(std::min(high[x - 1], high[x]), high[x + 1]);
    return median3(lows, mids, highs);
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
void sceneInterior(const float* above, const float* here, const float* below, const float* rgba,
                   const float* columns, int width, float amount, float gain, float* out)
{
    const float* lowRed = columns;
    const float* midRed = columns + width;
    const float* highRed = columns + 2 * static_cast<std::size_t>(width);
    const float* lowBlue = columns + 3 * static_cast<std::size_t>(width);
    const float* midBlue = columns + 4 * static_cast<std::size_t>(width);
    const float* highBlue = columns + 5 * static_cast<std::size_t>(width);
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
        out[4 * x] = (green + medianAround(lowRed, midRed, highRed, x)) * factor;
        out[4 * x + 1] = green * factor;
        out[4 * x + 2] = (green + medianAround(lowBlue, midBlue, highBlue, x)) * factor;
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

void renderRow(const StripRows& rows, int row, int width, const BaseRenderSettings& s, float* columns, float* out)
{
    sceneAt(rows, row, 0, width, s, out);
    if (width > 1)
        sceneAt(rows, row, width - 1, width, s, out);
    // The interior in pieces of kPieceColumns, whose sorted columns stay in the nearest cache:
    // piece [first, last) reads columns first − 1 … last, as an image of last − first + 2.
    for (int first = 1; first < width - 1; first += kPieceColumns) {
        const int last = std::min(first + kPieceColumns, width - 1);
        const int span = last - first + 2;
        const std::size_t at = static_cast<std::size_t>(first - 1);
        detail::runExactSpanVariant<sortedColumns>(rows.rgba(row - 1) + 4 * at, rows.rgba(row) + 4 * at,
                                                   rows.rgba(row + 1) + 4 * at, span, columns);
        detail::runExactSpanVariant<sceneInterior>(rows.luma(row - 1) + at, rows.luma(row) + at, rows.luma(row + 1) + at,
                                                   rows.rgba(row) + 4 * at, static_cast<const float*>(columns), span,
                                                   s.sharpnessAmount, s.baselineGain, out + 4 * at);
    }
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
        scratch.columns.resize(static_cast<std::size_t>(kPieceColumns + 2) * 6);
        halves.resize(pixels.size());
        for (int row = strip.begin(); row != strip.end(); ++row) {
            renderRow(rows, row, width, settings, scratch.columns.data(), pixels.data());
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
