#include "pipeline/raw/LinearDevelopment.h"
#include "pipeline/raw/detail/MosaicApron.h"
#include "pipeline/engine/detail/HalfConversion.h"
#include "pipeline/engine/detail/SpanVariants.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Reduced development (1/2, 1/4 …). Averaging each colour over the output pixel's block of
// photosites (binning) leaves red and blue half a photosite off the greens' centre, in opposite
// directions: orange and blue fringes on every neutral edge. Here the three colours are brought
// to the block's centre:
//
//   1. At each red and blue photosite, green is estimated from its four green neighbours, each
//      weighed by how little the image changes towards it, and the photosite keeps only its
//      difference to that green.
//   2. Greens are filtered with a tent two output pixels wide (at 1/2, four sharper taps per
//      row and column), colour differences with one four wide, each centred on the block and
//      sampled at the colour's own photosites. On any of the pattern's lattices (spacing 2, any
//      phase) a sampled tent keeps the centre and adds up to the same sum; the narrow one is the
//      reduction's anti-aliasing filter as well.
//   3. Red and blue are the centre's green plus their filtered differences. Neutral detail along
//      rows or columns has no colour difference, so it stays neutral however it falls on the
//      pattern, where filtering red and blue themselves would still see a step edge at different
//      phases. Across a slanted edge the green estimate errs, by as much on one side as on the
//      other; the wide tent spans both sides, so the errors cancel (colour, as in most photo
//      formats, is kept at a lower resolution than brightness).
//
// Separable: each mosaic row's greens and differences are filtered across into two half rows
// (its even and its odd photosites), then the rows are filtered down into the four cells of the
// pattern. A thread takes a band of output rows from the top, keeping only the rows the
// filters still reach. Photosites are normalised, white-balanced and clipped before anything else, so a
// partly blown area stays as neutral as its parts; red and blue are kept within [0, clip].
// Edges repeat the nearest photosites of the same colour.

namespace pipeline::detail {

namespace {

/// Output rows a thread develops in one band; the rows its filters share with the next band are
/// developed twice.
constexpr int kRowsPerBand = 64;
/// Output pixels filtered down in one piece at 1/2.
constexpr int kPieceColumns = 1024;
/// How far the green estimate reads around a photosite.
constexpr int kGreenReach = 3;
/// Keeps the neighbours' weights finite where nothing changes; far below one raw unit.
constexpr float kWeightFloor = 1e-4f;

/// A tent filter over photosites for reduction k, `span` output pixels wide (2: greens, 4: colour
/// differences): `span`·k taps from (span − 1)·k/2 photosites before the block, scaled so that
/// the taps of either parity add up to 1.
struct Tent {
    std::vector<float> taps;
    int before = 0;

    Tent(int k, int span)
        : taps(static_cast<std::size_t>(span * k))
        , before((span - 1) * k / 2)
    {
        const float radius = static_cast<float>(span * k) / 2.0f;
        for (int i = 0; i < span * k; ++i)
            taps[i] = (1.0f - std::abs(static_cast<float>(i) + 0.5f - radius) / radius) * (4.0f / static_cast<float>(span * k));
    }
    int count() const { return static_cast<int>(taps.size()); }
};

/// The two tents of a reduction.
struct Tents {
    Tent green;
    Tent difference;
};

/// What turns the four filtered cells into linear sRGB.
struct CellMix {
    /// Per camera channel, each cell's weight in it (cells [y & 1][x & 1], top row first): 1 for
    /// the red and the blue cell (which hold differences to green), 1/2 for either green, 0 where
    /// the cell holds another colour.
    float weight[3][4];
    float clip;
    float srgbFromCamera[3][3];
};

CellMix cellMix(const RawMosaic& mosaic, const LinearDevelopSettings& s)
{
    CellMix mix{};
    for (int cell = 0; cell < 4; ++cell) {
        const int colour = mosaic.colourAt(cell & 1, cell >> 1);
        mix.weight[colour][cell] = colour == 1 ? 0.5f : 1.0f;
    }
    mix.clip = s.clipLevel;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            mix.srgbFromCamera[i][j] = s.srgbFromCamera[i][j];
    return mix;
}

/// The taps down the columns for one output row, over the rows of the wide tent: each tap's
/// row filtered across (even photosites, then odd: 2 × width values), the half that holds
/// greens, the parity of its mosaic row, and its weights in the green and the wide tent.
struct RowTaps {
    const float* const* rows;
    const int* greenHalf;
    const int* parity;
    const float* greenWeight;
    const float* differenceWeight;
    int count;
};

/// Filters the taps' rows down into the four cells (`cells`: 4 × width scratch) and mixes them
/// into `out`: planes of red, green and blue, `width` each. Run through the exact span variants: every lane rounds as the scalar code
/// would, so each instruction set gives the same pixels.
void filterDownSpan(const RowTaps* taps, const CellMix* mixing, int width, float* cells, float* out)
{
    std::fill(cells, cells + 4 * static_cast<std::size_t>(width), 0.0f);
    for (int t = 0; t < taps->count; ++t) {
        const int greenHalf = taps->greenHalf[t];
        const float* greens = taps->rows[t] + static_cast<std::size_t>(greenHalf) * width;
        const float* differences = taps->rows[t] + static_cast<std::size_t>(1 - greenHalf) * width;
        float* row = cells + 2 * static_cast<std::size_t>(taps->parity[t]) * width;
        float* greenCell = row + static_cast<std::size_t>(greenHalf) * width;
        float* differenceCell = row + static_cast<std::size_t>(1 - greenHalf) * width;
        const float wg = taps->greenWeight[t];
        const float wd = taps->differenceWeight[t];
        if (wg != 0.0f) {
#pragma omp simd
            for (int i = 0; i < width; ++i)
                greenCell[i] += wg * greens[i];
        }
#pragma omp simd
        for (int i = 0; i < width; ++i)
            differenceCell[i] += wd * differences[i];
    }
    const CellMix k = *mixing;
    const auto& w = k.weight;
    const auto& m = k.srgbFromCamera;
    const float* c0 = cells;
    const float* c1 = cells + width;
    const float* c2 = cells + 2 * static_cast<std::size_t>(width);
    const float* c3 = cells + 3 * static_cast<std::size_t>(width);
    float* outRed = out;
    float* outGreen = out + width;
    float* outBlue = out + 2 * static_cast<std::size_t>(width);
#pragma omp simd
    for (int x = 0; x < width; ++x) {
        const float v0 = c0[x], v1 = c1[x], v2 = c2[x], v3 = c3[x];
        const float g = w[1][0] * v0 + w[1][1] * v1 + w[1][2] * v2 + w[1][3] * v3;
        const float r = std::clamp(g + (w[0][0] * v0 + w[0][1] * v1 + w[0][2] * v2 + w[0][3] * v3), 0.0f, k.clip);
        const float b = std::clamp(g + (w[2][0] * v0 + w[2][1] * v1 + w[2][2] * v2 + w[2][3] * v3), 0.0f, k.clip);
        outRed[x] = m[0][0] * r + m[0][1] * g + m[0][2] * b;
        outGreen[x] = m[1][0] * r + m[1][1] * g + m[1][2] * b;
        outBlue[x] = m[2][0] * r + m[2][1] * g + m[2][2] * b;
    }
}

/// At 1/2, the weights of the four greens of one row (or one column) nearest a block's centre:
/// at photosites −0.5, 1.5, −2.5 and 3.5 from it (mirrored on the other parity). They keep the
/// centre (their weighted offsets add up to 0) and give greens of either parity the same sum, so
/// that a grating at the greens' own Nyquist frequency along a row (four photosites) comes out
/// flat instead of swinging in contrast with its phase (bands across it once tone-mapped); the
/// outer pair lifts detail of twelve photosites a little above what a tent would keep. Across
/// and down, a green is never darker than half the darker of its two inner inputs (a stop): the
/// lift rounds detail, it never rims a light with black.
inline constexpr float kHalfGreenTaps[4] = {0.59f, 0.465f, 0.035f, -0.09f};

/// At 1/2 the taps down are eight rows, of alternating parity: the rows' halves each cell reads,
/// by tap (all eight, split by row parity: green cells through `kHalfGreenTaps`, difference
/// cells through the wide tent), and which difference cell is red.
struct HalfRowTaps {
    const float* greenA[4]; ///< taps 0, 2, 4, 6
    const float* greenB[4]; ///< taps 1, 3, 5, 7
    const float* differenceA[4]; ///< taps 0, 2, 4, 6
    const float* differenceB[4]; ///< taps 1, 3, 5, 7
    bool redIsA;
};

/// `filterDownSpan` at 1/2 for output pixels [first, first + count), with the taps in registers
/// rather than accumulated through memory: `out` holds planes of red, green and blue, `count`
/// each.
void filterDownHalfSpan(const HalfRowTaps* taps, const CellMix* mixing, int first, int count, float* out)
{
    const HalfRowTaps t = *taps;
    const float* red0 = t.redIsA ? t.differenceA[0] : t.differenceB[0];
    const float* red1 = t.redIsA ? t.differenceA[1] : t.differenceB[1];
    const float* red2 = t.redIsA ? t.differenceA[2] : t.differenceB[2];
    const float* red3 = t.redIsA ? t.differenceA[3] : t.differenceB[3];
    const float* blue0 = t.redIsA ? t.differenceB[0] : t.differenceA[0];
    const float* blue1 = t.redIsA ? t.differenceB[1] : t.differenceA[1];
    const float* blue2 = t.redIsA ? t.differenceB[2] : t.differenceA[2];
    const float* blue3 = t.redIsA ? t.differenceB[3] : t.differenceA[3];
    // The wide tent's taps on even rows (0, 2, 4, 6) and on odd ones (1, 3, 5, 7).
    const float redTaps[4] = {t.redIsA ? 0.0625f : 0.1875f, t.redIsA ? 0.3125f : 0.4375f,
                              t.redIsA ? 0.4375f : 0.3125f, t.redIsA ? 0.1875f : 0.0625f};
    const float blueTaps[4] = {t.redIsA ? 0.1875f : 0.0625f, t.redIsA ? 0.4375f : 0.3125f,
                               t.redIsA ? 0.3125f : 0.4375f, t.redIsA ? 0.0625f : 0.1875f};
    const float ra = redTaps[0], rb = redTaps[1], rc = redTaps[2], rd = redTaps[3];
    const float ba = blueTaps[0], bb = blueTaps[1], bc = blueTaps[2], bd = blueTaps[3];
    const float* greenA0 = t.greenA[0];
    const float* greenA1 = t.greenA[1];
    const float* greenA2 = t.greenA[2];
    const float* greenA3 = t.greenA[3];
    const float* greenB0 = t.greenB[0];
    const float* greenB1 = t.greenB[1];
    const float* greenB2 = t.greenB[2];
    const float* greenB3 = t.greenB[3];
    // Rows A lie at −3.5, −1.5, 0.5 and 2.5 photosites from the centre, rows B at −2.5 … 3.5.
    const float g0 = kHalfGreenTaps[0], g1 = kHalfGreenTaps[1], g2 = kHalfGreenTaps[2], g3 = kHalfGreenTaps[3];
    const CellMix k = *mixing;
    const auto& m = k.srgbFromCamera;
    float* outRed = out - first;
    float* outGreen = out + count - first;
    float* outBlue = out + 2 * count - first;
    // The outer taps' negative weight would take green beside a bright edge far below the inner
    // taps' darker input (to black beside a clipped light): each parity is held at or above half
    // of it.
#pragma omp simd
    for (int x = first; x < first + count; ++x) {
        const float greenRowsA = std::max(g3 * greenA0[x] + g1 * greenA1[x] + g0 * greenA2[x] + g2 * greenA3[x],
                                 0.5f * std::min(greenA1[x], greenA2[x]));
        const float greenRowsB = std::max(g2 * greenB0[x] + g0 * greenB1[x] + g1 * greenB2[x] + g3 * greenB3[x],
                                 0.5f * std::min(greenB1[x], greenB2[x]));
        const float g = 0.5f * (greenRowsA + greenRowsB);
        const float dr = ra * red0[x] + rb * red1[x] + rc * red2[x] + rd * red3[x];
        const float db = ba * blue0[x] + bb * blue1[x] + bc * blue2[x] + bd * blue3[x];
        const float r = std::clamp(g + dr, 0.0f, k.clip);
        const float b = std::clamp(g + db, 0.0f, k.clip);
        outRed[x] = m[0][0] * r + m[0][1] * g + m[0][2] * b;
        outGreen[x] = m[1][0] * r + m[1][1] * g + m[1][2] * b;
        outBlue[x] = m[2][0] * r + m[2][1] * g + m[2][2] * b;
    }
}

/// Step 1 on one mosaic row, over the photosites of its other colour (`colour`: 0 even, 1 odd):
/// `out[j]` is the difference of photosite j of that parity to the green estimated there, for
/// j in [2, half − 2). `rows[n]` is the developed row y − 3 + n, split by parity (`SplitRow`).
void colourDifferencesSpan(const float* const* rows, int colour, int half, float* out)
{
    const auto own = [&](int n) { return rows[n] + static_cast<std::size_t>(colour) * half; };
    const float* up3 = own(0);
    const float* up2 = own(1);
    const float* up1 = own(2);
    const float* here = own(3);
    const float* down1 = own(4);
    const float* down2 = own(5);
    const float* down3 = own(6);
    // The greens between: greens[j] is the one to the west of photosite j, greens[j + 1] the
    // one to its east.
    const float* greens = rows[3] + static_cast<std::size_t>(1 - colour) * half - (colour == 0 ? 1 : 0);
#pragma omp simd
    for (int j = 2; j < half - 2; ++j) {
        const float v = here[j];
        // Each neighbour weighs 1 / e², e the change towards it: the same colour two photosites
        // away, and green from one to three away. Written with one division.
        const float west = greens[j], east = greens[j + 1], north = up1[j], south = down1[j];
        const float eWest = std::abs(v - here[j - 1]) + std::abs(west - greens[j - 1]) + kWeightFloor;
        const float eEast = std::abs(v - here[j + 1]) + std::abs(east - greens[j + 2]) + kWeightFloor;
        const float eNorth = std::abs(v - up2[j]) + std::abs(north - up3[j]) + kWeightFloor;
        const float eSouth = std::abs(v - down2[j]) + std::abs(south - down3[j]) + kWeightFloor;
        const float sWest = eWest * eWest, sEast = eEast * eEast, sNorth = eNorth * eNorth, sSouth = eSouth * eSouth;
        const float acrossPair = sWest * sEast, downPair = sNorth * sSouth;
        const float wWest = sEast * downPair, wEast = sWest * downPair;
        const float wNorth = sSouth * acrossPair, wSouth = sNorth * acrossPair;
        out[j] = v - (wWest * west + wEast * east + wNorth * north + wSouth * south) / (wWest + wEast + wNorth + wSouth);
    }
}

/// A mosaic row developed and split by parity: photosite −lead + 2j + p is `row[p·half + j]`,
/// `lead` even, so that every filter below reads its taps at consecutive addresses.
struct SplitRow {
    int lead;
    int half;
};

/// The tent across one parity of a split row (`sites`: that parity's half): output pixel x sums
/// tap i times photosite x·k − before + i, for the taps that land on the parity.
void filterAcross(const float* sites, const SplitRow& split, int k, const Tent& tent, int parity, int width, float* out)
{
    const int n = tent.count();
    const int i0 = (parity + tent.before) & 1;
    const float* first = sites + (i0 - tent.before + split.lead - parity) / 2;
    const int step = k / 2;
    for (int x = 0; x < width; ++x) {
        const float* in = first + static_cast<std::size_t>(x) * step;
        float sum = 0.0f;
        for (int i = i0, j = 0; i < n; i += 2, ++j)
            sum += tent.taps[i] * in[j];
        out[x] = sum;
    }
}

/// At 1/2, the greens through `kHalfGreenTaps` into `greenOut` and the differences through the
/// wide one into `differenceOut`. `greens[x]` and `differences[x]` are photosite 2x − 4 where
/// their parity is even, 2x − 3 where it is odd.
template <int kGreenParity>
void filterAcrossHalfSpan(const float* greens, const float* differences, int width, float* greenOut,
                          float* differenceOut)
{
#pragma omp simd
    for (int x = 0; x < width; ++x) {
        if constexpr (kGreenParity == 0) {
            // Greens at 2x − 2 … 2x + 4; differences at 2x − 3 … 2x + 3.
            greenOut[x] = std::max(kHalfGreenTaps[2] * greens[x + 1] + kHalfGreenTaps[0] * greens[x + 2]
                                       + kHalfGreenTaps[1] * greens[x + 3] + kHalfGreenTaps[3] * greens[x + 4],
                                   0.5f * std::min(greens[x + 2], greens[x + 3]));
            differenceOut[x] = 0.0625f * differences[x] + 0.3125f * differences[x + 1] + 0.4375f * differences[x + 2]
                               + 0.1875f * differences[x + 3];
        } else {
            // Differences at 2x − 2 … 2x + 4; greens at 2x − 3 … 2x + 3.
            differenceOut[x] = 0.1875f * differences[x + 1] + 0.4375f * differences[x + 2]
                               + 0.3125f * differences[x + 3] + 0.0625f * differences[x + 4];
            greenOut[x] = std::max(kHalfGreenTaps[3] * greens[x] + kHalfGreenTaps[1] * greens[x + 1]
                                       + kHalfGreenTaps[0] * greens[x + 2] + kHalfGreenTaps[2] * greens[x + 3],
                                   0.5f * std::min(greens[x + 1], greens[x + 2]));
        }
    }
}

/// Normalised, white-balanced, clipped photosites of `pairs` pairs of one row, the first on cell
/// column 0 (constants `*0`), split into `even` and `odd`: `developedPhotosite` as a vector loop.
void developPairsSpan(const std::uint16_t* in, int pairs, float black0, float gain0, float black1, float gain1,
                      float clip, float* even, float* odd)
{
#pragma omp simd
    for (int j = 0; j < pairs; ++j) {
        even[j] = std::clamp((static_cast<float>(in[2 * j]) - black0) * gain0, 0.0f, clip);
        odd[j] = std::clamp((static_cast<float>(in[2 * j + 1]) - black1) * gain1, 0.0f, clip);
    }
}

/// Mosaic row y (any integer; mirrored), developed and split (`split`); outside the image the
/// nearest photosites of the same colour repeat.
void developRow(const RawMosaic& mosaic, const LinearDevelopSettings& s, int y, const SplitRow& split, float* out)
{
    const int width = mosaic.width();
    const int sy = mirrored(y, mosaic.height());
    const std::uint16_t* source = mosaic.row(sy);
    const int cy = sy & 1;
    float* even = out;
    float* odd = out + split.half;
    const int end = 2 * split.half - split.lead; // one past the last photosite
    // Chosen by index, not as `(x & 1 ? odd : even)[i] = …`: g++ 12 with AddressSanitizer
    // miscompiles that store (it warns of a temporary used unset there), and the outermost
    // output columns then changed with the build and the number of threads.
    float* const halves[2] = {even, odd};
    const auto edge = [&](int x) {
        const int sx = mirrored(x, width);
        halves[x & 1][(x + split.lead) >> 1] = developedPhotosite(source[sx], s, cy, sx & 1);
    };
    for (int x = -split.lead; x < std::min(0, end); ++x)
        edge(x);
    const int pairs = std::max(std::min(width, end), 0) / 2;
    runExactSpanVariant<&developPairsSpan>(source, pairs, s.black[cy][0], s.cellGain[cy][0], s.black[cy][1],
                                           s.cellGain[cy][1], s.clipLevel, even + split.lead / 2,
                                           odd + split.lead / 2);
    for (int x = 2 * pairs; x < end; ++x)
        edge(x);
}

/// Per-thread scratch, kept between bands: fresh pages cost more than the filtering.
struct Scratch {
    std::vector<float> developed; ///< a ring of split mosaic rows
    std::vector<float> differences;
    std::vector<float> across; ///< a ring of rows filtered across, 2 × width each
    std::vector<int> acrossParity;
    std::vector<int> acrossGreenHalf;
    std::vector<float> cells;
    std::vector<float> pixels;
    std::vector<float> weights;
    std::vector<const float*> rows;
    std::vector<int> parity;
    std::vector<int> greenHalf;
};
thread_local Scratch t_scratch;

/// The smallest power of two at or above n.
int ringSize(int n)
{
    int size = 1;
    while (size < n)
        size *= 2;
    return size;
}

/// Develops output rows [first, last) into `target`, top to bottom: each mosaic row is developed
/// and filtered across once, into rings as deep as the filters down reach.
void developBand(const RawMosaic& mosaic, const LinearDevelopSettings& s, const CellMix& mix, const Tents& tents,
                 int first, int last, Texture& target)
{
    const int k = s.reduction;
    const int width = target.width();
    const int height = target.height();
    const int apron = tents.difference.before; // the wide tent reaches furthest
    const int taps = tents.difference.count();
    // Photosites −apron … width·k + apron + k − 1 are filtered across; the green estimate reads
    // kGreenReach beyond them, and two more sites of each parity keep its reads inside the row.
    const int lead = ((apron + kGreenReach + 1) & ~1) + 2;
    const SplitRow split{lead, (width * k + apron + k + kGreenReach + lead + 1) / 2 + 1};
    const std::size_t splitWidth = 2 * static_cast<std::size_t>(split.half);
    const int developedRing = ringSize(2 * kGreenReach + 1);
    const int acrossRing = ringSize(taps);
    Scratch& scratch = t_scratch;
    scratch.developed.resize(splitWidth * developedRing);
    scratch.differences.resize(static_cast<std::size_t>(split.half));
    scratch.across.resize(2 * static_cast<std::size_t>(width) * acrossRing);
    scratch.acrossParity.resize(static_cast<std::size_t>(acrossRing));
    scratch.acrossGreenHalf.resize(static_cast<std::size_t>(acrossRing));
    scratch.cells.resize(4 * static_cast<std::size_t>(width));
    scratch.pixels.resize(3 * static_cast<std::size_t>(width));
    scratch.rows.resize(std::max(taps, 2 * kGreenReach + 1));
    scratch.parity.resize(2 * static_cast<std::size_t>(taps));
    scratch.weights.resize(2 * static_cast<std::size_t>(taps));
    // Ring slots by mosaic row; the masks work for rows above the image too.
    const auto developedRow = [&](int y) { return scratch.developed.data() + splitWidth * (y & (developedRing - 1)); };
    const auto acrossSlot = [&](int y) { return y & (acrossRing - 1); };
    const auto acrossRow = [&](int y) { return scratch.across.data() + 2 * static_cast<std::size_t>(width) * acrossSlot(y); };

    const int narrowFrom = tents.difference.before - tents.green.before;
    float* greenWeight = scratch.weights.data();
    float* differenceWeight = scratch.weights.data() + taps;
    for (int j = 0; j < taps; ++j) {
        const int i = j - narrowFrom;
        greenWeight[j] = i >= 0 && i < tents.green.count() ? tents.green.taps[i] : 0.0f;
        differenceWeight[j] = tents.difference.taps[j];
    }
    int* greenHalf = scratch.parity.data() + taps;
    // At 1/2 the half-size filters read from photosite −4 (greens on even sites) or −3 on.
    const int halfFrom = lead / 2 - 2;

    int nextDeveloped = first * k - apron - kGreenReach;
    int nextAcross = first * k - apron;
    for (int row = first; row < last; ++row) {
        for (const int lastNeeded = row * k - apron + taps - 1; nextAcross <= lastNeeded; ++nextAcross) {
            for (; nextDeveloped <= nextAcross + kGreenReach; ++nextDeveloped)
                developRow(mosaic, s, nextDeveloped, split, developedRow(nextDeveloped));
            const int y = mirrored(nextAcross, mosaic.height());
            const int green = mosaic.colourAt(0, y) == 1 ? 0 : 1; // the greens' parity
            for (int j = 0; j <= 2 * kGreenReach; ++j)
                scratch.rows[j] = developedRow(nextAcross - kGreenReach + j);
            runExactSpanVariant<&colourDifferencesSpan>(static_cast<const float* const*>(scratch.rows.data()),
                                                        1 - green, split.half, scratch.differences.data());
            float* even = acrossRow(nextAcross);
            float* half[2] = {even, even + width};
            const float* greens = developedRow(nextAcross) + static_cast<std::size_t>(green) * split.half;
            const float* differences = scratch.differences.data();
            if (k == 2 && green == 0) {
                runExactSpanVariant<&filterAcrossHalfSpan<0>>(greens + halfFrom, differences + halfFrom, width,
                                                              half[0], half[1]);
            } else if (k == 2) {
                runExactSpanVariant<&filterAcrossHalfSpan<1>>(greens + halfFrom, differences + halfFrom, width,
                                                              half[1], half[0]);
            } else {
                // The greens' half through the narrow tent, the other through the wide one.
                filterAcross(greens, split, k, tents.green, green, width, half[green]);
                filterAcross(differences, split, k, tents.difference, 1 - green, width, half[1 - green]);
            }
            scratch.acrossParity[acrossSlot(nextAcross)] = y & 1;
            scratch.acrossGreenHalf[acrossSlot(nextAcross)] = green;
        }
        for (int j = 0; j < taps; ++j) {
            const int y = row * k - apron + j;
            scratch.rows[j] = acrossRow(y);
            scratch.parity[j] = scratch.acrossParity[acrossSlot(y)];
            greenHalf[j] = scratch.acrossGreenHalf[acrossSlot(y)];
        }
        // The texture's row 0 is the image's bottom row.
        Half* out = target.row(height - 1 - row);
        if (k == 2) {
            // Taps 0, 2, 4, 6 share a row parity (A), as do 1, 3, 5, 7 (B).
            const auto half = [&](int j, bool green) {
                return scratch.rows[j] + static_cast<std::size_t>(green ? greenHalf[j] : 1 - greenHalf[j]) * width;
            };
            const HalfRowTaps halfTaps{{half(0, true), half(2, true), half(4, true), half(6, true)},
                                       {half(1, true), half(3, true), half(5, true), half(7, true)},
                                       {half(0, false), half(2, false), half(4, false), half(6, false)},
                                       {half(1, false), half(3, false), half(5, false), half(7, false)},
                                       mosaic.colourAt(1 - greenHalf[0], scratch.parity[0]) == 0};
            // In pieces whose pixels stay in the nearest cache until they are stored.
            for (int first = 0; first < width; first += kPieceColumns) {
                const int count = std::min(kPieceColumns, width - first);
                float* pixels = scratch.pixels.data();
                runExactSpanVariant<&filterDownHalfSpan>(&halfTaps, &mix, first, count, pixels);
                planesToHalf(pixels, pixels + count, pixels + 2 * count, out + 4 * static_cast<std::size_t>(first),
                             static_cast<std::size_t>(count));
            }
        } else {
            const RowTaps rowTaps{scratch.rows.data(), greenHalf, scratch.parity.data(), greenWeight, differenceWeight, taps};
            float* pixels = scratch.pixels.data();
            runExactSpanVariant<&filterDownSpan>(&rowTaps, &mix, width, scratch.cells.data(), pixels);
            planesToHalf(pixels, pixels + width, pixels + 2 * width, out, static_cast<std::size_t>(width));
        }
    }
}

} // namespace

void developReduced(const RawMosaic& mosaic, const LinearDevelopSettings& settings, Texture& target)
{
    const int k = settings.reduction;
    const Tents tents{Tent(k, 2), Tent(k, 4)};
    const CellMix mix = cellMix(mosaic, settings);
    const int height = target.height();
    tbb::parallel_for(tbb::blocked_range<int>(0, height, kRowsPerBand), [&](const tbb::blocked_range<int>& rows) {
        developBand(mosaic, settings, mix, tents, rows.begin(), rows.end(), target);
    });
}

} // namespace pipeline::detail
