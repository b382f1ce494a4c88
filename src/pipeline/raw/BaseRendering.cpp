#include "pipeline/raw/BaseRendering.h"

#include "pipeline/kernels/RawDisplayTone.h"
#include "pipeline/raw/detail/HaloLimit.h"
#include "pipeline/io/Orientation.h"
#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/detail/HalfConversion.h"
#include "pipeline/engine/detail/SpanVariants.h"

#include <QtGlobal>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace pipeline {

namespace {

constexpr int kStripRows = 32;
/// Columns of a row rendered in one piece.
constexpr int kPieceColumns = 256;

/// Per-thread scratch of the strips, kept between strips and renders: fresh pages cost more
/// than the rendering itself on some machines.
struct Scratch {
    std::vector<float> planes;
    std::vector<float> edges;
    std::vector<float> rgba;
    std::vector<float> columns;
    std::vector<float> pixels;
    std::vector<Half> halves;
};
thread_local Scratch t_scratch;

/// What a pixel's red and blue are taken relative to for the ratio median: its green, but at
/// least kRatioLuma of its luminance, so that a colour with next to no green (a saturated blue
/// or red, where green is the sensor's noise about 0) has steady ratios; and at least
/// kRatioFloor (far below one raw unit), where its ratios say nothing: they are then huge, and
/// the smaller departure of the two medians (`cleanedInterior`) drops them. Our choice.
constexpr float kRatioLuma = 0.25f;
constexpr float kRatioFloor = 1e-9f;

inline float ratioBaseOf(float green, float luma)
{
    return std::max(std::max(green, kRatioLuma * luma), kRatioFloor);
}

enum RowPlane { kGreenPlane, kRatioBasePlane, kRedPlane, kBluePlane, kRedRatioPlane, kBlueRatioPlane, kLumaPlane, kRowPlanes };

/// One piece of a row split into planes (`RowPlane`): green, `ratioBaseOf`, red's and blue's
/// differences to green and ratios to that base, and luminance.
void splitPixels(const float* rgba, int count, float* const* planes)
{
    float* green = planes[kGreenPlane];
    float* base = planes[kRatioBasePlane];
    float* red = planes[kRedPlane];
    float* blue = planes[kBluePlane];
    float* redRatio = planes[kRedRatioPlane];
    float* blueRatio = planes[kBlueRatioPlane];
    float* luma = planes[kLumaPlane];
#pragma omp simd
    for (int x = 0; x < count; ++x) {
        const float r = rgba[4 * x], g = rgba[4 * x + 1], b = rgba[4 * x + 2];
        const float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
        base[x] = ratioBaseOf(g, y);
        const float perBase = 1.0f / base[x];
        green[x] = g;
        red[x] = r - g;
        blue[x] = b - g;
        redRatio[x] = r * perBase;
        blueRatio[x] = b * perBase;
        luma[x] = y;
    }
}

/// Linear rows [r0 − 1, r1 + 1), edge rows repeated outward, as planes (`RowPlane`), each
/// difference and ratio taken once for the three rows' medians that read it; and the RGB of
/// each row's first and last pixel, which are rendered without the medians.
class StripRows {
public:
    StripRows(const Texture& linear, int r0, int r1, Scratch& scratch)
        : m_width(linear.width()), m_first(r0 - 1), m_planes(scratch.planes), m_edges(scratch.edges)
    {
        const int count = r1 - r0 + 2;
        m_planes.resize(static_cast<std::size_t>(count) * kRowPlanes * m_width);
        m_edges.resize(static_cast<std::size_t>(count) * 6);
        scratch.rgba.resize(static_cast<std::size_t>(kPieceColumns) * 4);
        float* rgba = scratch.rgba.data();
        for (int i = 0; i < count; ++i) {
            const int row = m_first + i;
            const Half* source = linear.row(std::clamp(row, 0, linear.height() - 1));
            // Converted a piece at a time, so that the floats stay in the nearest cache.
            for (int first = 0; first < m_width; first += kPieceColumns) {
                const int n = std::min(kPieceColumns, m_width - first);
                detail::halfToFloat(source + 4 * static_cast<std::size_t>(first), rgba, 4 * static_cast<std::size_t>(n));
                float* planes[kRowPlanes];
                for (int p = 0; p < kRowPlanes; ++p)
                    planes[p] = plane(row, RowPlane(p)) + first;
                detail::runExactSpanVariant<splitPixels>(static_cast<const float*>(rgba), n, static_cast<float* const*>(planes));
                if (first == 0)
                    std::copy_n(rgba, 3, m_edges.data() + 6 * static_cast<std::size_t>(i));
                if (first + n == m_width)
                    std::copy_n(rgba + 4 * (n - 1), 3, m_edges.data() + 6 * static_cast<std::size_t>(i) + 3);
            }
        }
    }

    const float* plane(int row, RowPlane which) const
    {
        return m_planes.data() + (static_cast<std::size_t>(row - m_first) * kRowPlanes + which) * m_width;
    }
    const float* luma(int row) const { return plane(row, kLumaPlane); }
    /// RGB of the row's first (`last` false) or last pixel.
    const float* edge(int row, bool last) const
    {
        return m_edges.data() + 6 * static_cast<std::size_t>(row - m_first) + (last ? 3 : 0);
    }

private:
    float* plane(int row, RowPlane which) { return const_cast<float*>(std::as_const(*this).plane(row, which)); }

    int m_width;
    int m_first;
    std::vector<float>& m_planes;
    std::vector<float>& m_edges;
};

// Sharpening limits, our choices. Coring: detail within kNoiseFloor of the local level is taken
// as noise and left alone. Range: `withinHaloLimit`; a neighbourhood whose darkest luminance
// is not above zero (a colour beyond what a light can be, a needle's noise beside a blue light)
// darkens nothing, since its floor would let the sharpening scale a lit pixel to black beside
// the light. Every limit scales with the image, so sharpening a brighter copy gives the brighter
// copy of the result (a supplied linear image's gain can come last).
constexpr float kNoiseFloor = 0.02f;
/// Luminance below which a pixel carries no detail worth scaling (far below one raw unit).
constexpr float kDarkest = 1e-9f;

/// The luminance detail sharpening adds at a pixel of luminance `centre` whose 3 × 3
/// neighbourhood has the binomial blur `blurred` and the range [lo, hi].
inline float limitedDetail(float centre, float blurred, float lo, float hi, float amount)
{
    const float detail = amount * (centre - blurred);
    const float noise = kNoiseFloor * std::max(blurred, 0.0f);
    const float cored = detail - std::clamp(detail, -noise, noise);
    const float limited = detail::withinHaloLimit(centre + cored, lo, hi);
    return (lo > 0 ? limited : std::max(limited, centre)) - centre;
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

/// What the 3 × 3 medians of a pixel's colour are taken of: red's and blue's differences to
/// green and their ratios to green (`ratioBaseOf`).
enum Chroma { kRedDifference, kBlueDifference, kRedRatio, kBlueRatio, kChromas };

/// A piece of each `Chroma` in the rows above, here and below.
struct ChromaRows {
    const float* rows[kChromas][3];
};

/// Per column of a piece, each `Chroma` in the rows above, here and below, sorted: planes low,
/// mid and high of `width` each per chroma (chroma c's low plane at 3c · width). The 3 × 3
/// median is then the median of the largest low, the median mid and the smallest high of three
/// neighbouring columns, each column sorted once for all three pixels that read it.
void sortedColumns(const ChromaRows* chromas, int width, float* planes)
{
    const ChromaRows d = *chromas;
    for (int c = 0; c < kChromas; ++c) {
        const float* above = d.rows[c][0];
        const float* here = d.rows[c][1];
        const float* below = d.rows[c][2];
        float* low = planes + 3 * static_cast<std::size_t>(c) * width;
        float* mid = low + width;
        float* high = mid + width;
#pragma omp simd
        for (int x = 0; x < width; ++x) {
            float v0 = above[x], v1 = here[x], v2 = below[x];
            ordered(v0, v1); ordered(v1, v2); ordered(v0, v1);
            low[x] = v0; mid[x] = v1; high[x] = v2;
        }
    }
}

/// The 3 × 3 median of `chroma` around column x of a piece's sorted columns.
inline float medianAround(const float* columns, int width, Chroma chroma, int x)
{
    const float* low = columns + 3 * static_cast<std::size_t>(chroma) * width;
    const float* mid = low + width;
    const float* high = mid + width;
    const float lows = std::max(std::max(low[x - 1], low[x]), low[x + 1]);
    const float mids = median3(mid[x - 1], mid[x], mid[x + 1]);
    const float highs = std::min(std::min(high[x - 1], high[x]), high[x + 1]);
    return median3(lows, mids, highs);
}

/// Of two departures from green, the smaller.
inline float smallerDeparture(float a, float b)
{
    return std::abs(a) <= std::abs(b) ? a : b;
}
// Edge chroma, our choice: across a strong luminance edge (the 3 × 3 neighbourhood's contrast
// (hi − lo) / (hi + lo) from kEdgeFrom, fully from kEdgeTo) what colour the medians leave is
// mostly the demosaic's, so it keeps only kEdgeChroma of it. A neutral edge from a tenth of
// white to half of it measures 0.85. On camera photos this halves neutral edges' chroma p99
// and takes 1–4 % of the mean chroma.
constexpr float kEdgeFrom = 0.5f;
constexpr float kEdgeTo = 0.8f;
constexpr float kEdgeChroma = 0.4f;
/// The share of the 3 × 3 neighbourhood's darkest luminance below which suppressing a pixel's
/// colour never takes it (a stop; our choice).
constexpr float kKeptOfDarkest = 0.5f;

/// A pixel before its gain: red, green and blue with false colour suppressed, and the factor
/// that sharpens it.
struct Cleaned {
    float red;
    float green;
    float blue;
    float factor;
};

/// Column x (1 … width − 2) of a piece before its gain: false colour suppressed, and the
/// sharpening factor of the limited luminance detail from the rows above, here and below.
/// Branch-free over whole neighbourhoods, so that the loops calling it run as vectors.
///
/// False colour: red and blue depart from green by the median of their differences to green
/// over the 3 × 3 neighbourhood, or, where it departs less, by what the median of their ratios
/// to green (`ratioBaseOf`) gives at this pixel's green. The demosaic's errors along an edge
/// are thin lines of colour that the medians drop, while a colour that fills more than a line
/// (a coloured edge, a patch) keeps its place. A dark pixel beside bright ones would take from the difference
/// alone the bright pixels' departure, which on it is a vivid colour (blue flecks between the
/// bright lines of engraved metal); the ratio's departure scales with its own green. A bright
/// pixel among dark ones, or a neighbourhood without green, would take from the ratio alone a
/// departure far beyond its own; the difference's is then the smaller. Across a strong edge
/// (kEdgeFrom) what colour is left is damped towards kEdgeChroma, since a demosaic's errors
/// there are wider than the medians reach.
inline Cleaned cleanedInterior(const float* above, const float* here, const float* below, const float* greens,
                               const float* bases, const float* columns, int width, float amount, int x)
{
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
    const float green = greens[x];
    const float contrast = (hi - lo) / std::max(hi + lo, kDarkest);
    const float across = std::clamp((contrast - kEdgeFrom) * (1.0f / (kEdgeTo - kEdgeFrom)), 0.0f, 1.0f);
    const float chroma = 1 - (1 - kEdgeChroma) * across;
    const float red = smallerDeparture(medianAround(columns, width, kRedDifference, x),
                                       bases[x] * medianAround(columns, width, kRedRatio, x) - green);
    const float blue = smallerDeparture(medianAround(columns, width, kBlueDifference, x),
                                        bases[x] * medianAround(columns, width, kBlueRatio, x) - green);
    const float cleanedRed = green + chroma * red;
    const float cleanedBlue = green + chroma * blue;
    // Suppressed colour takes no pixel more than a stop below the darkest luminance around it:
    // what it would take beyond that returns as grey. A saturated blue or red beside a light (a
    // window's sky, a bulb), whose green is next to nothing, would otherwise fall to black with
    // its colour; the damping across an edge takes far less, and keeps it.
    const float cleanedLuma = 0.2126f * cleanedRed + 0.7152f * green + 0.0722f * cleanedBlue;
    const float restored = std::max(kKeptOfDarkest * lo - cleanedLuma, 0.0f);
    return Cleaned{cleanedRed + restored, green + restored, cleanedBlue + restored,
                   sharpeningFactor(here[x], limitedDetail(here[x], blurred, lo, hi, amount))};
}

/// A cleaned pixel at `gain`, before the display tone. The one place gain acts, so that a
/// rendering from kept planes gives the bits of a rendering from the linear image. By value: a
/// pixel taken by reference went through memory, and the loops around it ran a pixel at a time.
inline void gained(Cleaned c, float gain, float& r, float& g, float& b)
{
    const float factor = c.factor * gain;
    r = c.red * factor;
    g = c.green * factor;
    b = c.blue * factor;
}

/// Display values of columns 1 … width − 2 of a piece, as planes of red, green and blue of
/// `width` each in `out`, scaled by the gain and toned. The edges take `displayAt`.
void displayInterior(const float* above, const float* here, const float* below, const float* greens, const float* bases,
                     const float* columns, int width, float amount, float gain, float* out)
{
    float* outRed = out;
    float* outGreen = out + width;
    float* outBlue = out + 2 * static_cast<std::size_t>(width);
#pragma omp simd
    for (int x = 1; x < width - 1; ++x)
        gained(cleanedInterior(above, here, below, greens, bases, columns, width, amount, x), gain, outRed[x], outGreen[x],
               outBlue[x]);
    kernels::rawDisplayToneSpan(outRed + 1, outGreen + 1, outBlue + 1, width - 2);
}

/// Planes of a row of `CleanedLinear`, offset to a piece; `Value` is const where they are read.
template <class Value>
struct PlanesOf {
    Value* red;
    Value* green;
    Value* blue;
    Value* factor;

    PlanesOf(Value* row, int width, std::size_t at)
        : red(row + at)
        , green(row + width + at)
        , blue(row + 2 * static_cast<std::size_t>(width) + at)
        , factor(row + 3 * static_cast<std::size_t>(width) + at)
    {
    }
};
using CleanedPlanes = PlanesOf<float>;
using CleanedInput = PlanesOf<const float>;

/// `displayInterior` up to the gain, into `out` (indexed as the piece).
void cleanInterior(const float* above, const float* here, const float* below, const float* greens, const float* bases,
                   const float* columns, int width, float amount, const CleanedPlanes* out)
{
    const CleanedPlanes o = *out;
#pragma omp simd
    for (int x = 1; x < width - 1; ++x) {
        const Cleaned c = cleanedInterior(above, here, below, greens, bases, columns, width, amount, x);
        o.red[x] = c.red;
        o.green[x] = c.green;
        o.blue[x] = c.blue;
        o.factor[x] = c.factor;
    }
}

/// Display values of `count` cleaned pixels at `gain`, as planes of red, green and blue of
/// `count` each in `out`.
void displayCleaned(const CleanedInput* in, int count, float gain, float* out)
{
    const CleanedInput c = *in;
    float* outRed = out;
    float* outGreen = out + count;
    float* outBlue = out + 2 * static_cast<std::size_t>(count);
#pragma omp simd
    for (int x = 0; x < count; ++x)
        gained(Cleaned{c.red[x], c.green[x], c.blue[x], c.factor[x]}, gain, outRed[x], outGreen[x], outBlue[x]);
    kernels::rawDisplayToneSpan(outRed, outGreen, outBlue, count);
}

/// The row's first (`last` false) or last pixel before its gain, without the medians.
Cleaned cleanedAt(const StripRows& rows, int row, bool last, int width, float amount)
{
    const int x = last ? width - 1 : 0;
    const float* p = rows.edge(row, last);
    const float detail = amount > 0 ? edgeDetail(rows, row, x, width, amount) : 0.0f;
    return Cleaned{p[0], p[1], p[2], sharpeningFactor(rows.luma(row)[x], detail)};
}

/// The display value of the row's first (`last` false) or last pixel, without the medians.
void displayAt(const StripRows& rows, int row, bool last, int width, const BaseRenderSettings& s, Half* out)
{
    float r = 0;
    float g = 0;
    float b = 0;
    gained(cleanedAt(rows, row, last, width, s.sharpnessAmount), s.baselineGain, r, g, b);
    kernels::rawDisplayTone(r, g, b);
    detail::planesToHalf(&r, &g, &b, out + 4 * static_cast<std::size_t>(last ? width - 1 : 0), 1);
}

/// The sorted chroma columns of the piece of `row` that starts at column `at`, `span` wide.
void sortPiece(const StripRows& rows, int row, std::size_t at, int span, float* columns)
{
    constexpr RowPlane kPlaneOf[kChromas] = {kRedPlane, kBluePlane, kRedRatioPlane, kBlueRatioPlane};
    ChromaRows chromas{};
    for (int c = 0; c < kChromas; ++c)
        for (int j = 0; j < 3; ++j)
            chromas.rows[c][j] = rows.plane(row - 1 + j, kPlaneOf[c]) + at;
    detail::runExactSpanVariant<sortedColumns>(static_cast<const ChromaRows*>(&chromas), span, columns);
}

// Rows are rendered in pieces of kPieceColumns of the interior: piece [first, last) reads
// columns first − 1 … last, as an image of last − first + 2.

/// One row into `out` (RGBA halves). `columns` and `pixels` are scratch of a piece: its sorted
/// columns and its display values, which stay in the nearest cache until they are stored.
void renderRow(const StripRows& rows, int row, int width, const BaseRenderSettings& s, float* columns, float* pixels,
               Half* out)
{
    displayAt(rows, row, false, width, s, out);
    if (width > 1)
        displayAt(rows, row, true, width, s, out);
    for (int first = 1; first < width - 1; first += kPieceColumns) {
        const int last = std::min(first + kPieceColumns, width - 1);
        const int span = last - first + 2;
        const std::size_t at = static_cast<std::size_t>(first - 1);
        sortPiece(rows, row, at, span, columns);
        detail::runExactSpanVariant<displayInterior>(rows.luma(row - 1) + at, rows.luma(row) + at, rows.luma(row + 1) + at,
                                                     rows.plane(row, kGreenPlane) + at, rows.plane(row, kRatioBasePlane) + at,
                                                     static_cast<const float*>(columns),
                                                     span, s.sharpnessAmount, s.baselineGain, pixels);
        detail::planesToHalf(pixels + 1, pixels + span + 1, pixels + 2 * span + 1, out + 4 * static_cast<std::size_t>(first),
                             static_cast<std::size_t>(last - first));
    }
}

/// One row up to its gain into `cleaned` (a row of `CleanedLinear`).
void cleanRow(const StripRows& rows, int row, int width, float amount, float* columns, float* cleaned)
{
    const auto store = [&](int x, const Cleaned& c) {
        const CleanedPlanes o(cleaned, width, static_cast<std::size_t>(x));
        *o.red = c.red;
        *o.green = c.green;
        *o.blue = c.blue;
        *o.factor = c.factor;
    };
    store(0, cleanedAt(rows, row, false, width, amount));
    if (width > 1)
        store(width - 1, cleanedAt(rows, row, true, width, amount));
    for (int first = 1; first < width - 1; first += kPieceColumns) {
        const int last = std::min(first + kPieceColumns, width - 1);
        const int span = last - first + 2;
        const std::size_t at = static_cast<std::size_t>(first - 1);
        sortPiece(rows, row, at, span, columns);
        const CleanedPlanes out(cleaned, width, at);
        detail::runExactSpanVariant<cleanInterior>(rows.luma(row - 1) + at, rows.luma(row) + at, rows.luma(row + 1) + at,
                                                   rows.plane(row, kGreenPlane) + at, rows.plane(row, kRatioBasePlane) + at,
                                                     static_cast<const float*>(columns),
                                                   span, amount, &out);
    }
}

/// A cleaned row at `gain` into `out` (RGBA halves); `pixels` is scratch of a piece.
void displayRow(const float* cleaned, int width, float gain, float* pixels, Half* out)
{
    for (int first = 0; first < width; first += kPieceColumns) {
        const int n = std::min(kPieceColumns, width - first);
        const CleanedInput in(cleaned, width, static_cast<std::size_t>(first));
        detail::runExactSpanVariant<displayCleaned>(&in, n, gain, pixels);
        detail::planesToHalf(pixels, pixels + n, pixels + 2 * n, out + 4 * static_cast<std::size_t>(first),
                             static_cast<std::size_t>(n));
    }
}

/// Renders the rows of a linear image of `width` × `height` (stored frame) upright into
/// `target`, strips of rows in parallel: `render(strip, scratch, row, out)` writes one row's
/// RGBA halves to `out`, after `begin(strip, scratch)` once per strip.
template <class Begin, class Render>
void renderUpright(int width, int height, int orientation, Texture& target, const Begin& begin, const Render& render)
{
    const io::UprightMapping placement{io::sanitizedOrientation(orientation), width, height};
    const int uprightHeight = target.height();
    tbb::parallel_for(tbb::blocked_range<int>(0, height, kStripRows), [&](const tbb::blocked_range<int>& strip) {
        Scratch& scratch = t_scratch;
        auto state = begin(strip, scratch);
        std::vector<Half>& halves = scratch.halves;
        scratch.pixels.resize(static_cast<std::size_t>(kPieceColumns + 2) * 3);
        scratch.columns.resize(static_cast<std::size_t>(kPieceColumns + 2) * 3 * kChromas);
        halves.resize(static_cast<std::size_t>(width) * 4);
        for (int row = strip.begin(); row != strip.end(); ++row) {
            if (orientation == 1) {
                render(state, scratch, row, target.row(row));
                continue;
            }
            render(state, scratch, row, halves.data());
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

} // namespace

PixelSize uprightSizeOf(const Texture& linear, int orientation)
{
    return io::orientationSwapsAxes(io::sanitizedOrientation(orientation)) ? PixelSize{linear.height(), linear.width()} : PixelSize{linear.width(), linear.height()};
}

void CleanedLinear::resize(int width, int height)
{
    if (width == m_width && height == m_height && m_values)
        return;
    clear(); // the old planes go before the new ones are taken
    m_values = platform::allocatePixelMemory(static_cast<std::size_t>(width) * height * kPlanes * sizeof(float));
    m_width = width;
    m_height = height;
}

void CleanedLinear::clear()
{
    m_values.reset();
    m_width = 0;
    m_height = 0;
}

void renderBase(const Texture& linear, const BaseRenderSettings& settings, Texture& target, CleanedLinear* cleaned)
{
    Q_ASSERT_X((PixelSize{target.width(), target.height()} == uprightSizeOf(linear, settings.orientation)),
               "renderBase", "the target must have the upright size");
    const int width = linear.width();
    const auto begin = [&](const tbb::blocked_range<int>& strip, Scratch& scratch) {
        return StripRows(linear, strip.begin(), strip.end(), scratch);
    };
    if (!cleaned) {
        renderUpright(width, linear.height(), settings.orientation, target, begin,
                      [&](const StripRows& rows, Scratch& scratch, int row, Half* out) {
                          renderRow(rows, row, width, settings, scratch.columns.data(), scratch.pixels.data(), out);
                      });
        return;
    }
    cleaned->resize(width, linear.height());
    // Each row is cleaned into the kept planes, then displayed from them: the one path a later
    // rendering from the planes takes too.
    renderUpright(width, linear.height(), settings.orientation, target, begin,
                  [&](const StripRows& rows, Scratch& scratch, int row, Half* out) {
                      cleanRow(rows, row, width, settings.sharpnessAmount, scratch.columns.data(), cleaned->row(row));
                      displayRow(cleaned->row(row), width, settings.baselineGain, scratch.pixels.data(), out);
                  });
}

void cleanBase(const Texture& linear, float sharpnessAmount, CleanedLinear& cleaned)
{
    const int width = linear.width();
    cleaned.resize(width, linear.height());
    const tbb::blocked_range<int> strips(0, linear.height(), kStripRows);
    tbb::parallel_for(strips, [&](const tbb::blocked_range<int>& strip) {
        Scratch& scratch = t_scratch;
        const StripRows rows(linear, strip.begin(), strip.end(), scratch);
        scratch.columns.resize(static_cast<std::size_t>(kPieceColumns + 2) * 3 * kChromas);
        for (int row = strip.begin(); row != strip.end(); ++row)
            cleanRow(rows, row, width, sharpnessAmount, scratch.columns.data(), cleaned.row(row));
    });
}

void renderBaseFromCleaned(const CleanedLinear& cleaned, const BaseRenderSettings& settings, Texture& target)
{
    const int width = cleaned.width();
    const auto begin = [](const tbb::blocked_range<int>&, Scratch&) { return 0; };
    renderUpright(width, cleaned.height(), settings.orientation, target, begin,
                  [&](int, Scratch& scratch, int row, Half* out) {
                      displayRow(cleaned.row(row), width, settings.baselineGain, scratch.pixels.data(), out);
                  });
}

} // namespace pipeline
