#include "pipeline/raw/LinearDevelopment.h"
#include "pipeline/raw/detail/CaptureDetail.h"
#include "pipeline/raw/detail/MosaicApron.h"
#include "pipeline/engine/detail/HalfConversion.h"
#include "pipeline/engine/detail/SpanVariants.h"

#include <tbb/blocked_range2d.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Full-size demosaic in the manner of ratio-corrected demosaicing, on the white-balanced
// mosaic:
//
//   1. Direction: at every photosite the vertical and horizontal energies (squared same-colour
//      differences and curvatures over three photosites along the axis) give a weight
//      h = Ev / (Ev + Eh) for interpolating along rows rather than columns.
//   2. A low-pass of the mosaic (3 × 3 binomial), which mixes all three colours alike and so
//      tracks brightness at every photosite.
//   3. Green at red and blue: each of the four green neighbours scaled by the ratio of the
//      low-pass here to the low-pass midway towards it, the opposite pairs blended by their
//      gradients, the axes by h. A ratio never turns a bright estimate negative, which is what
//      left dark dots on red-dominated edges with additive corrections.
//   4. Red at blue and blue at red: colour differences to green of the four diagonal
//      neighbours, blended likewise along the two diagonals by their own energy weight.
//   5. Red and blue at green: colour differences of the four axial neighbours, now complete.
//   6. Camera RGB to linear sRGB, and capture sharpening of the luminance at the settings'
//      share (detail/CaptureDetail.h). It reads kCaptureRadius pixels around each, so steps 5
//      and 6's luminance run that far into the apron, and tiles meet without a seam.
//
// Each weight takes the more decided of its own value and its diagonal neighbours' mean, which
// steadies it along edges. Estimates are kept within [0, clip] so blown areas stay neutral.
//
// Every estimate of steps 3 to 5 is then held to what the photosites it came from support
// (`supported`): within the range of their values, and within the range of their ratios to
// another colour (green, or for green this photosite's own colour) taken at this photosite's own
// level of that colour, counting only the neighbours on this photosite's side of an edge
// (`lowestBeside`, `highestBeside`). The gradient weights only prefer the smoother side of an
// edge (about two to one across a step), so beside a clipped light a third of the bright side's
// colour difference, larger than the dark side's whole level, reached the dark photosites and
// drove a colour far up or down there: dark red or blue rims, black once the matrix and the
// false-colour suppression took the colour away. A ratio scales with the photosite's own level,
// so a dark photosite keeps the colour of its dark neighbours whatever the bright ones hold;
// where the neighbours agree (no edge) the ranges hold the estimate and leave it as it is.
//
// Schedule: tiles of kTileColumns × kTileRows run in parallel, each compiled whole (every helper
// inlined) for the CPU's widest vectors, the photosite loops as SIMD loops. Each tile loads its
// photosites with an apron of kRatioApron (even, so the filter colours keep their parity; image
// edges mirrored) into planes of the calling thread's scratch; each step fills the planes as far
// into the apron as the next steps read, so no loop checks bounds.

namespace pipeline::detail {

namespace {

constexpr int kTileColumns = 384;
constexpr int kTileRows = 96;
constexpr int kRatioApron = 10;
// Steps read this far around the photosites they fill: each fills the apron down to its margin.
constexpr int kDirectionMargin = 3;
constexpr int kLowPassMargin = 1;
constexpr int kGreenMargin = 4;
constexpr int kOppositeMargin = 5;
/// Step 5 and the luminance of step 6 fill the apron down to this margin.
constexpr int kFinishMargin = kRatioApron - kCaptureRadius;
static_assert(kOppositeMargin + 3 == kFinishMargin, "red and blue at green read three photosites beyond step 4");
// Keeps ratios and weights finite on black; far below one raw unit (our choice).
constexpr float kEpsilon = 1e-6f;

enum TilePlane {
    kMosaic,
    kAlongRows,
    kAlongColumns,
    kRowWeight,
    kLowPass,
    kDiagonalWeight,
    kRed,
    kGreen,
    kBlue,
    kInverseGreen, ///< 1 / green at red and blue photosites: the ratios steps 4 and 5 are held to
    kPlanes
};

/// Planes of one tile and its apron, indexed p = row · stride + column (local coordinates).
struct TilePlanes {
    std::vector<float> storage;
    int stride = 0;
    int rows = 0;
    float* operator[](TilePlane plane) { return storage.data() + static_cast<std::size_t>(plane) * stride * rows; }

    void resize(int columns, int tileRows)
    {
        stride = columns;
        rows = tileRows;
        storage.resize(static_cast<std::size_t>(kPlanes) * stride * rows);
    }
};

/// Per-thread scratch, kept between tiles: fresh pages cost more than the demosaic itself.
struct RatioScratch {
    TilePlanes planes;
    std::vector<float> pixels;
};
thread_local RatioScratch t_ratioScratch;

/// The photosites of one tile in local coordinates: (0, 0) is the apron's corner, which lies on
/// the same filter cell as the image's (0, 0).
struct TileFrame {
    int x0, y0;         ///< the tile's first photosite in the image
    int columns, rows;  ///< with the apron
    const RawMosaic* mosaic;

    int colourAt(int lx, int ly) const { return mosaic->colourAt(lx, ly); }
    /// The first column ≥ from in row ly whose photosite is (or is not) green.
    int firstColumn(int ly, int from, bool green) const
    {
        return (colourAt(from, ly) == 1) == green ? from : from + 1;
    }
};

float ratioOf(float energy, float other)
{
    return energy / (energy + other + kEpsilon);
}

/// The more decided (farther from ½) of a weight and its diagonal neighbours' mean.
float steadied(const float* weight, int p, int stride)
{
    const float own = weight[p];
    const float around = 0.25f * (weight[p - stride - 1] + weight[p - stride + 1] + weight[p + stride - 1] + weight[p + stride + 1]);
    return std::abs(around - 0.5f) > std::abs(own - 0.5f) ? around : own;
}

/// Of two opposite estimates, each weighted by the other's gradient: the smoother side counts more.
float blended(float estimateA, float gradientA, float estimateB, float gradientB)
{
    return (gradientB * estimateA + gradientA * estimateB) / (gradientA + gradientB);
}

void loadMosaic(const TileFrame& f, const LinearDevelopSettings& s, TilePlanes& planes)
{
    float* c = planes[kMosaic];
    for (int ly = 0; ly < f.rows; ++ly)
        loadApronRow(*f.mosaic, s, f.y0 - kRatioApron + ly, f.x0 - kRatioApron, f.columns, c + ly * planes.stride);
}

/// Step 1: per-photosite terms along each axis, summed over three photosites into the weight
/// of interpolating along rows.
void directionWeights(const TileFrame& f, TilePlanes& planes)
{
    const int s = planes.stride;
    const float* c = planes[kMosaic];
    float* alongColumns = planes[kAlongColumns];
    float* alongRows = planes[kAlongRows];
    for (int ly = kDirectionMargin - 1; ly < f.rows - kDirectionMargin + 1; ++ly) {
#pragma omp simd
        for (int lx = kDirectionMargin - 1; lx < f.columns - kDirectionMargin + 1; ++lx) {
            const int p = ly * s + lx;
            const float dv = c[p - s] - c[p + s];
            const float cv = 2 * c[p] - c[p - 2 * s] - c[p + 2 * s];
            const float dh = c[p - 1] - c[p + 1];
            const float ch = 2 * c[p] - c[p - 2] - c[p + 2];
            alongColumns[p] = dv * dv + 0.25f * cv * cv;
            alongRows[p] = dh * dh + 0.25f * ch * ch;
        }
    }
    float* rowWeight = planes[kRowWeight];
    for (int ly = kDirectionMargin; ly < f.rows - kDirectionMargin; ++ly) {
#pragma omp simd
        for (int lx = kDirectionMargin; lx < f.columns - kDirectionMargin; ++lx) {
            const int p = ly * s + lx;
            const float vertical = alongColumns[p - s] + alongColumns[p] + alongColumns[p + s];
            const float horizontal = alongRows[p - 1] + alongRows[p] + alongRows[p + 1];
            rowWeight[p] = ratioOf(vertical, horizontal);
        }
    }
}

/// Step 2.
void lowPass(const TileFrame& f, TilePlanes& planes)
{
    const int s = planes.stride;
    const float* c = planes[kMosaic];
    float* lpf = planes[kLowPass];
    for (int ly = kLowPassMargin; ly < f.rows - kLowPassMargin; ++ly) {
#pragma omp simd
        for (int lx = kLowPassMargin; lx < f.columns - kLowPassMargin; ++lx) {
            const int p = ly * s + lx;
            lpf[p] = 0.25f * c[p] + 0.125f * (c[p - 1] + c[p + 1] + c[p - s] + c[p + s])
                + 0.0625f * (c[p - s - 1] + c[p - s + 1] + c[p + s - 1] + c[p + s + 1]);
        }
    }
}

// By value: std::min's references, and bounds passed as a struct, kept these loops from
// vectorising.
float lower(float a, float b)
{
    return b < a ? b : a;
}

float higher(float a, float b)
{
    return a < b ? b : a;
}

float lowest(float a, float b, float c, float d)
{
    return lower(lower(a, b), lower(c, d));
}

float highest(float a, float b, float c, float d)
{
    return higher(higher(a, b), higher(c, d));
}

// Which neighbours' ratios bound a photosite's colour: those whose level lies within a factor of
// its own, so on its side of any edge. Steps 4 and 5 compare greens, two stops apart at most:
// far beyond noise and shading. Step 3 compares this photosite's colour with the same colour two
// photosites on, past the green neighbour; six stops, since a light's edge softened by a real lens
// still spans a few stops there and its rim would take the dark side's colour (our choices).
constexpr float kSameSideGreens = 4;
constexpr float kSameSideColours = 64;

/// A neighbour's ratio, and a measure of its level against this photosite's: it lies on this
/// photosite's side when the measure is within bounds the caller gives (each caller measures in
/// the form its inverses at hand make cheapest).
struct RatioAt {
    float ratio, level;
};

/// The lowest of four neighbours' ratios among those whose level lies in (low, high); 0 when
/// none does.
float lowestBeside(RatioAt a, RatioAt b, RatioAt c, RatioAt d, float low, float high)
{
    constexpr float kNone = 3.0e38f;
    const auto own = [&](RatioAt n) { return n.level > low && n.level < high ? n.ratio : kNone; };
    const float result = lowest(own(a), own(b), own(c), own(d));
    return result == kNone ? 0.0f : result;
}

/// The highest of four neighbours' ratios among those whose level lies in (low, high);
/// unbounded when none does.
float highestBeside(RatioAt a, RatioAt b, RatioAt c, RatioAt d, float low, float high)
{
    constexpr float kNone = -1;
    const auto own = [&](RatioAt n) { return n.level > low && n.level < high ? n.ratio : kNone; };
    const float result = highest(own(a), own(b), own(c), own(d));
    return result == kNone ? 3.0e38f : result;
}

/// `estimate` held within [low, high], the range of the same-colour values it was interpolated
/// from, then within [lowRatio, highRatio] (the range of those sources' ratios of this colour to
/// another) times `base`, this photosite's level of that other colour. The ratio bound comes last:
/// it carries the photosite's own level, which a lone dark or bright photosite is to keep.
float supported(float estimate, float low, float high, float lowRatio, float highRatio, float base)
{
    const float withinValues = lower(higher(estimate, low), high);
    return lower(higher(withinValues, base * lowRatio), base * highRatio);
}

/// One neighbour's estimate and the gradient towards it.
struct AxisEstimate {
    float value;
    float gradient;
};

/// How strongly the mosaic changes from p towards its neighbour at offset d (never 0).
float directionalGradient(const float* c, int p, int d)
{
    return kEpsilon + std::abs(c[p + d] - c[p - d]) + std::abs(c[p] - c[p + 2 * d])
        + std::abs(c[p + d] - c[p + 3 * d]);
}

/// Step 3's green at the red or blue photosite p from its neighbour at offset d.
AxisEstimate greenTowards(const float* c, const float* lpf, int p, int d)
{
    const float value = c[p + d] * 2 * lpf[p] / (kEpsilon + lpf[p] + lpf[p + 2 * d]);
    const float gradient = directionalGradient(c, p, d);
    return {value, gradient};
}

/// Green's ratios to the colour of photosite p at its four green neighbours (north, south, west,
/// east), that colour there being the mean of the two photosites beside it; each with p's share
/// of that pair (p over the pair's sum) as its level.
struct GreenRatios {
    RatioAt north, south, west, east;
};

GreenRatios greenRatiosAround(const float* c, int p, int s)
{
    const float sumNorth = kEpsilon + c[p] + c[p - 2 * s];
    const float sumSouth = kEpsilon + c[p] + c[p + 2 * s];
    const float sumWest = kEpsilon + c[p] + c[p - 2];
    const float sumEast = kEpsilon + c[p] + c[p + 2];
    // One division for the four (each sum lies in [kEpsilon, 2 · clip], so the product stays a
    // normal float): the division was most of what these bounds cost.
    const float northSouth = sumNorth * sumSouth;
    const float westEast = sumWest * sumEast;
    const float inverse = 1 / (northSouth * westEast);
    const float inverseNorth = sumSouth * westEast * inverse, inverseSouth = sumNorth * westEast * inverse;
    const float inverseWest = sumEast * northSouth * inverse, inverseEast = sumWest * northSouth * inverse;
    return {{2 * c[p - s] * inverseNorth, c[p] * inverseNorth},
            {2 * c[p + s] * inverseSouth, c[p] * inverseSouth},
            {2 * c[p - 1] * inverseWest, c[p] * inverseWest},
            {2 * c[p + 1] * inverseEast, c[p] * inverseEast}};
}

/// Step 3: `estimate` of green at the red or blue photosite p held to what its green neighbours
/// support. (A helper: with these locals in its body the loop did not vectorise.)
float greenSupported(float estimate, const float* c, int p, int s)
{
    const GreenRatios r = greenRatiosAround(c, p, s);
    // p's share of a pair within (1, k) / (1 + k): the other photosite within a factor k of p.
    constexpr float kLow = 1 / (1 + kSameSideColours), kHigh = kSameSideColours / (1 + kSameSideColours);
    return supported(estimate, lowest(c[p - s], c[p + s], c[p - 1], c[p + 1]),
                     highest(c[p - s], c[p + s], c[p - 1], c[p + 1]),
                     lowestBeside(r.north, r.south, r.west, r.east, kLow, kHigh),
                     highestBeside(r.north, r.south, r.west, r.east, kLow, kHigh), c[p]);
}

/// Step 3; green photosites are copied as they are.
void greenEverywhere(const TileFrame& f, const LinearDevelopSettings& settings, TilePlanes& planes)
{
    const int s = planes.stride;
    const float* c = planes[kMosaic];
    const float* lpf = planes[kLowPass];
    const float* rowWeight = planes[kRowWeight];
    float* green = planes[kGreen];
    float* inverseGreen = planes[kInverseGreen];
    const float clip = settings.clipLevel;
    for (int ly = kGreenMargin; ly < f.rows - kGreenMargin; ++ly) {
        const int row = ly * s;
        for (int lx = f.firstColumn(ly, kGreenMargin, true); lx < f.columns - kGreenMargin; lx += 2)
            green[row + lx] = c[row + lx];
#pragma omp simd
        for (int lx = f.firstColumn(ly, kGreenMargin, false); lx < f.columns - kGreenMargin; lx += 2) {
            const int p = row + lx;
            const AxisEstimate n = greenTowards(c, lpf, p, -s);
            const AxisEstimate so = greenTowards(c, lpf, p, s);
            const AxisEstimate w = greenTowards(c, lpf, p, -1);
            const AxisEstimate e = greenTowards(c, lpf, p, 1);
            const float vertical = blended(n.value, n.gradient, so.value, so.gradient);
            const float horizontal = blended(w.value, w.gradient, e.value, e.gradient);
            const float h = steadied(rowWeight, p, s);
            green[p] = greenSupported(std::clamp(vertical + h * (horizontal - vertical), 0.0f, clip), c, p, s);
            inverseGreen[p] = 1 / (kEpsilon + green[p]);
        }
    }
}

/// Diagonal energies of step 4 at every photosite step 4 reads: the weight of interpolating
/// along the anti-diagonal (up-right) rather than the diagonal (down-right).
void diagonalWeights(const TileFrame& f, TilePlanes& planes)
{
    const int s = planes.stride;
    const float* c = planes[kMosaic];
    float* alongDiagonal = planes[kAlongColumns]; // step 1's terms are no longer needed
    float* alongAnti = planes[kAlongRows];
    const int m = kOppositeMargin - 2;
    for (int ly = m - 1; ly < f.rows - m + 1; ++ly) {
#pragma omp simd
        for (int lx = m - 1; lx < f.columns - m + 1; ++lx) {
            const int p = ly * s + lx;
            const int d = s + 1;
            const int a = s - 1;
            const float dd = c[p - d] - c[p + d];
            const float cd = 2 * c[p] - c[p - 2 * d] - c[p + 2 * d];
            const float da = c[p - a] - c[p + a];
            const float ca = 2 * c[p] - c[p - 2 * a] - c[p + 2 * a];
            alongDiagonal[p] = dd * dd + 0.25f * cd * cd;
            alongAnti[p] = da * da + 0.25f * ca * ca;
        }
    }
    float* weight = planes[kDiagonalWeight];
    for (int ly = m; ly < f.rows - m; ++ly) {
#pragma omp simd
        for (int lx = m; lx < f.columns - m; ++lx) {
            const int p = ly * s + lx;
            const float diagonal = alongDiagonal[p - s - 1] + alongDiagonal[p] + alongDiagonal[p + s + 1];
            const float anti = alongAnti[p - s + 1] + alongAnti[p] + alongAnti[p + s - 1];
            weight[p] = ratioOf(diagonal, anti);
        }
    }
}

/// Colour difference (opposite colour − green) towards the neighbour at offset d and its gradient.
AxisEstimate differenceTowards(const float* c, const float* green, int p, int d)
{
    const float value = c[p + d] - green[p + d];
    const float gradient = directionalGradient(c, p, d);
    return {value, gradient};
}

/// Steps 4 and 5: `estimate` of a colour at p held to what its four neighbours of that colour at
/// offsets d0 … d3 (red or blue photosites, where `inverseGreen` is kept) support.
float supportedAround(float estimate, const float* colour, const float* green, const float* inverseGreen, int p, int d0,
                      int d1, int d2, int d3)
{
    // The level: p's green over the neighbour's, within (1 / k, k).
    const auto at = [&](int d) { return RatioAt{colour[p + d] * inverseGreen[p + d], green[p] * inverseGreen[p + d]}; };
    const RatioAt a = at(d0), b = at(d1), c = at(d2), d = at(d3);
    const float low = lowest(colour[p + d0], colour[p + d1], colour[p + d2], colour[p + d3]);
    const float high = highest(colour[p + d0], colour[p + d1], colour[p + d2], colour[p + d3]);
    constexpr float kLow = 1 / kSameSideGreens, kHigh = kSameSideGreens;
    return supported(estimate, low, high, lowestBeside(a, b, c, d, kLow, kHigh), highestBeside(a, b, c, d, kLow, kHigh),
                     green[p]);
}

/// Step 4; also copies each red and blue photosite's own colour into its plane.
void oppositeColours(const TileFrame& f, const LinearDevelopSettings& settings, TilePlanes& planes)
{
    const int s = planes.stride;
    const float* c = planes[kMosaic];
    const float* green = planes[kGreen];
    const float* inverseGreen = planes[kInverseGreen];
    const float* weight = planes[kDiagonalWeight];
    float* red = planes[kRed];
    float* blue = planes[kBlue];
    const float clip = settings.clipLevel;
    for (int ly = kOppositeMargin; ly < f.rows - kOppositeMargin; ++ly) {
        const int first = f.firstColumn(ly, kOppositeMargin, false);
        const bool redRow = f.colourAt(first, ly) == 0;
        float* own = redRow ? red : blue;
        float* opposite = redRow ? blue : red;
#pragma omp simd
        for (int lx = first; lx < f.columns - kOppositeMargin; lx += 2) {
            const int p = ly * s + lx;
            const AxisEstimate nw = differenceTowards(c, green, p, -s - 1);
            const AxisEstimate se = differenceTowards(c, green, p, s + 1);
            const AxisEstimate ne = differenceTowards(c, green, p, -s + 1);
            const AxisEstimate sw = differenceTowards(c, green, p, s - 1);
            const float diagonal = blended(nw.value, nw.gradient, se.value, se.gradient);
            const float anti = blended(ne.value, ne.gradient, sw.value, sw.gradient);
            const float a = steadied(weight, p, s);
            opposite[p] = supportedAround(std::clamp(green[p] + diagonal + a * (anti - diagonal), 0.0f, clip), c, green,
                                          inverseGreen, p, -s - 1, -s + 1, s - 1, s + 1);
            own[p] = c[p];
        }
    }
}

/// Step 5 for one colour plane at the green photosite p.
float colourAtGreen(const float* colour, const float* green, const float* inverseGreen, const float* c, float rowWeight,
                    int p, int s)
{
    const auto towards = [&](int d) {
        const float value = colour[p + d] - green[p + d];
        const float gradient = kEpsilon + std::abs(colour[p + d] - colour[p - d])
            + std::abs(colour[p + d] - colour[p + 3 * d]) + std::abs(c[p] - c[p + 2 * d]);
        return AxisEstimate{value, gradient};
    };
    const AxisEstimate n = towards(-s);
    const AxisEstimate so = towards(s);
    const AxisEstimate w = towards(-1);
    const AxisEstimate e = towards(1);
    const float vertical = blended(n.value, n.gradient, so.value, so.gradient);
    const float horizontal = blended(w.value, w.gradient, e.value, e.gradient);
    return supportedAround(green[p] + vertical + rowWeight * (horizontal - vertical), colour, green, inverseGreen, p, -s,
                           s, -1, 1);
}

/// Steps 5 and 6: red and blue at green down to kFinishMargin, the luminance of every pixel
/// there, then the tile's own pixels in linear sRGB, capture-sharpened, into `target`.
void finishTile(const TileFrame& f, const LinearDevelopSettings& settings, TilePlanes& planes,
                std::vector<float>& pixels, Texture& target)
{
    const int s = planes.stride;
    const float* c = planes[kMosaic];
    const float* green = planes[kGreen];
    const float* rowWeight = planes[kRowWeight];
    const float* inverseGreen = planes[kInverseGreen];
    float* red = planes[kRed];
    float* blue = planes[kBlue];
    float* luminance = planes[kAlongColumns]; // the direction terms are no longer needed
    float* vertical = planes[kAlongRows];
    const float clip = settings.clipLevel;
    const float share = settings.captureShare;
    const auto& m = settings.srgbFromCamera;
    // Luminance of linear sRGB straight from camera RGB, before the exposure gain: capture
    // sharpening's thresholds are levels of the sensor's.
    const float perGain = settings.exposureGain > 0 ? 1.0f / settings.exposureGain : 1.0f;
    float toLuminance[3];
    for (int j = 0; j < 3; ++j)
        toLuminance[j] = perGain * (0.2126f * m[0][j] + 0.7152f * m[1][j] + 0.0722f * m[2][j]);
    // Camera RGB of a neutral of unit luminance (white-balanced: equal channels).
    const float whiteLuminance = toLuminance[0] + toLuminance[1] + toLuminance[2];
    const float perWhite = whiteLuminance > 0 ? 1.0f / whiteLuminance : 0.0f;
    const int m0 = kFinishMargin;
    for (int ly = m0; ly < f.rows - m0; ++ly) {
#pragma omp simd
        for (int lx = f.firstColumn(ly, m0, true); lx < f.columns - m0; lx += 2) {
            const int p = ly * s + lx;
            const float h = steadied(rowWeight, p, s);
            // Both estimates before either store: a store between them could alias what the second
            // reads, and its bounds' work, shared with the first's, would be done again.
            const float r = colourAtGreen(red, green, inverseGreen, c, h, p, s);
            const float b = colourAtGreen(blue, green, inverseGreen, c, h, p, s);
            red[p] = std::clamp(r, 0.0f, clip);
            blue[p] = std::clamp(b, 0.0f, clip);
        }
#pragma omp simd
        for (int lx = m0; lx < f.columns - m0; ++lx) {
            const int p = ly * s + lx;
            luminance[p] = std::max(toLuminance[0] * red[p] + toLuminance[1] * green[p] + toLuminance[2] * blue[p], 0.0f);
        }
    }
    const float* w = kCaptureTaps;
    for (int ly = kRatioApron; ly < f.rows - kRatioApron; ++ly) {
#pragma omp simd
        for (int lx = m0; lx < f.columns - m0; ++lx) {
            const int p = ly * s + lx;
            vertical[p] = w[0] * luminance[p] + w[1] * (luminance[p - s] + luminance[p + s])
                + w[2] * (luminance[p - 2 * s] + luminance[p + 2 * s]);
        }
    }
    static_assert(kCaptureRadius == 2, "the blurs spell out five taps");
    const int columns = f.columns - 2 * kRatioApron;
    pixels.resize(3 * static_cast<std::size_t>(columns));
    // Planes of red, green and blue: interleaved stores would not vectorise.
    float* outRed = pixels.data();
    float* outGreen = outRed + columns;
    float* outBlue = outGreen + columns;
    const int height = f.mosaic->height();
    for (int ly = kRatioApron; ly < f.rows - kRatioApron; ++ly) {
        const int row = ly * s + kRatioApron;
#pragma omp simd
        for (int i = 0; i < columns; ++i) {
            const int p = row + i;
            const float blurred = w[0] * vertical[p] + w[1] * (vertical[p - 1] + vertical[p + 1])
                + w[2] * (vertical[p - 2] + vertical[p + 2]);
            const float* l = luminance + p;
            const float lo = std::min(std::min(std::min(l[-s - 1], l[-s]), std::min(l[-s + 1], l[-1])),
                                      std::min(std::min(l[0], l[1]), std::min(std::min(l[s - 1], l[s]), l[s + 1])));
            const float hi = std::max(std::max(std::max(l[-s - 1], l[-s]), std::max(l[-s + 1], l[-1])),
                                      std::max(std::max(l[0], l[1]), std::max(std::max(l[s - 1], l[s]), l[s + 1])));
            const CaptureChange change = captureChange(l[0], blurred, lo, hi, share);
            const float grey = change.grey * perWhite;
            const float camera[3] = {red[p] * change.factor + grey, green[p] * change.factor + grey,
                                     blue[p] * change.factor + grey};
            outRed[i] = m[0][0] * camera[0] + m[0][1] * camera[1] + m[0][2] * camera[2];
            outGreen[i] = m[1][0] * camera[0] + m[1][1] * camera[1] + m[1][2] * camera[2];
            outBlue[i] = m[2][0] * camera[0] + m[2][1] * camera[1] + m[2][2] * camera[2];
        }
        // The texture's row 0 is the image's bottom row.
        const int y = f.y0 + ly - kRatioApron;
        planesToHalf(outRed, outGreen, outBlue, target.row(height - 1 - y) + 4 * static_cast<std::size_t>(f.x0),
                     static_cast<std::size_t>(columns));
    }
}

/// One tile, photosites [x0, x1) × [y0, y1); compiled for each instruction set (SpanVariants).
void demosaicTile(const RawMosaic* mosaic, const LinearDevelopSettings* settings, int x0, int y0, int x1, int y1,
                  Texture* target)
{
    RatioScratch& scratch = t_ratioScratch;
    const TileFrame frame{x0, y0, x1 - x0 + 2 * kRatioApron, y1 - y0 + 2 * kRatioApron, mosaic};
    TilePlanes& planes = scratch.planes;
    planes.resize(frame.columns, frame.rows);
    loadMosaic(frame, *settings, planes);
    directionWeights(frame, planes);
    lowPass(frame, planes);
    greenEverywhere(frame, *settings, planes);
    diagonalWeights(frame, planes);
    oppositeColours(frame, *settings, planes);
    finishTile(frame, *settings, planes, scratch.pixels, *target);
}

} // namespace

void demosaicRatioCorrected(const RawMosaic& mosaic, const LinearDevelopSettings& settings, Texture& target)
{
    // Tile origins stay on even photosites, so local coordinates keep the image's filter cells.
    const tbb::blocked_range2d<int> tiles(0, (mosaic.height() + kTileRows - 1) / kTileRows, 1, 0,
                                          (mosaic.width() + kTileColumns - 1) / kTileColumns, 1);
    tbb::parallel_for(tiles, [&](const tbb::blocked_range2d<int>& range) {
        for (int ty = range.rows().begin(); ty != range.rows().end(); ++ty) {
            for (int tx = range.cols().begin(); tx != range.cols().end(); ++tx) {
                const int x0 = tx * kTileColumns;
                const int y0 = ty * kTileRows;
                runSpanVariant<demosaicTile>(&mosaic, &settings, x0, y0, std::min(x0 + kTileColumns, mosaic.width()),
                                             std::min(y0 + kTileRows, mosaic.height()), &target);
            }
        }
    });
}

} // namespace pipeline::detail
