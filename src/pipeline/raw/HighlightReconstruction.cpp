#include "pipeline/raw/HighlightReconstruction.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace pipeline {

namespace {

// A photosite counts as clipping from kClipStart of its colour's saturation level and as
// fully clipped from kClipFull (sensors flatten just below the level, and a soft start leaves
// no edge where rebuilding begins). A cell turns neutral as its least clipped colour goes from
// kNeutralStart to kClipFull. Our choices.
constexpr float kClipStart = 0.90f;
constexpr float kClipFull = 0.985f;
constexpr float kNeutralStart = 0.85f;
// The ratio map: blocks of kBlock × kBlock cells; cells below kDimmest of their clip are too
// dark (and too noisy) to tell a highlight's colour, and brighter ones weigh more (to the
// fourth power), being closer to the highlights in tone. A blown region looks at most
// kLongestLook blocks away for its border's colour; neutral counts as a border
// 24 blocks away everywhere in it (kNeutralShare), so colour fades far inside.
constexpr int kBlock = 4;
constexpr float kDimmest = 0.1f;
// A cell whose two greens disagree (their difference over their sum beyond kEdgeStart, wholly
// from kEdgeFull) straddles an edge: its colours were read at different places, so its ratios
// are those of neither side (a thin bright strip beside dark trim reads as vivid green), and
// it tells no colour. Noise in the dimmest cells counted stays well below kEdgeStart.
constexpr float kEdgeStart = 0.04f;
constexpr float kEdgeFull = 0.15f;
constexpr int kLongestLook = 48;
constexpr float kNeutralShare = 1.0f / 24;
constexpr int kSmoothing = 2;
constexpr float kRawCeiling = 65535.0f;
// Cell rows rebuilt together: each strip also works out the targets of the rows on either side.
constexpr int kStripCellRows = 32;
// The least weight of a clipping cell's targets among its neighbours' (our choice: far below a
// cell that clips in earnest, so one that only reaches the threshold hardly counts).
constexpr float kLeastWeight = 1e-3f;
// A border's colour is borrowed only where it could be the blown cells' own: scaled to their
// unclipped colours it must reach their clipped ones, within kMatchTolerance (log ratio). Where
// two colours clip and next to nothing was borrowed (less than kGuessKnown of the colour), the
// colour is neutral's guess; when that guess leaves a clipped colour short of its reading (by
// up to kGuessShortFull), the cell's hue would be made by where its channels clip (the magenta
// of a blown sky), so it leans towards neutral instead, as one clipping in every colour does.
// A colour borrowed from afar, faded towards neutral, keeps its hue.
constexpr float kMatchTolerance = 0.1f;
constexpr float kGuessShortFull = 1.1f;
// Two unclipped colours judge the borrowed one when both are above kJudged of their clip (below,
// noise would); their estimates of green apart by kDisagreeStart (log) start the lean towards
// neutral, by kDisagreeFull it is whole.
constexpr float kJudged = 0.3f;
constexpr float kDisagreeStart = 0.1f;
constexpr float kDisagreeFull = 0.25f;
constexpr float kGuessKnown = 0.2f;

float smoothstep(float e0, float e1, float x)
{
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

/// Per cell of the 2 × 2 pattern [y & 1][x & 1]: how a raw value becomes a balanced value and a
/// fraction of its colour's saturation.
struct CellConstants {
    int colour[2][2];
    float black[2][2];
    float gain[2][2];     ///< balanced value per raw unit above black
    float rawPerValue[2][2]; ///< 1 / gain
    float toFraction[2][2]; ///< fraction of saturation per raw unit above black
    float ceiling[2][2];  ///< the balanced value of the 16-bit ceiling
};

CellConstants constantsOf(const RawMosaic& mosaic, CameraRgb multipliers)
{
    CellConstants k{};
    const double perChannel[3] = {multipliers.r, multipliers.g, multipliers.b};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            const int colour = mosaic.colourAt(x, y);
            const float black = mosaic.blackAt(x, y);
            k.colour[y][x] = colour;
            k.black[y][x] = black;
            k.gain[y][x] = static_cast<float>(perChannel[colour] / std::max(mosaic.whiteLevel() - black, 1.0f));
            k.rawPerValue[y][x] = 1 / k.gain[y][x];
            k.toFraction[y][x] = 1.0f / std::max(mosaic.saturationLevel(colour) - black, 1.0f);
            k.ceiling[y][x] = (kRawCeiling - black) * k.gain[y][x];
        }
    }
    return k;
}

/// One 2 × 2 cell: balanced values and fractions of saturation of its four photosites, top row
/// first, and its colours (green the mean of both, its fraction the larger).
struct Cell {
    float value[4];
    float fraction[4];
    int colour[4];
    float rgb[3];
    float rgbFraction[3];
};

Cell readCell(const std::uint16_t* top, const std::uint16_t* bottom, int x, const CellConstants& k)
{
    Cell cell{};
    const std::uint16_t raw[4] = {top[x], top[x + 1], bottom[x], bottom[x + 1]};
    float greens = 0;
    for (int i = 0; i < 4; ++i) {
        const int cy = i >> 1;
        const int cx = i & 1;
        const float above = std::max(static_cast<float>(raw[i]) - k.black[cy][cx], 0.0f);
        cell.value[i] = above * k.gain[cy][cx];
        cell.fraction[i] = above * k.toFraction[cy][cx];
        const int colour = k.colour[cy][cx];
        cell.colour[i] = colour;
        if (colour == 1) {
            greens += cell.value[i];
            cell.rgbFraction[1] = std::max(cell.rgbFraction[1], cell.fraction[i]);
        } else {
            cell.rgb[colour] = cell.value[i];
            cell.rgbFraction[colour] = cell.fraction[i];
        }
    }
    cell.rgb[1] = 0.5f * greens;
    return cell;
}

} // namespace

/// Log colour ratios (red / green, blue / green) over blocks of cells: first the weighted sums
/// of their bright unclipped cells, then (`resolveRatios`) the ratios themselves. Outside the
/// anonymous namespace: `HighlightMap`, declared in the header, holds one.
struct RatioMap {
    int width = 0;
    int height = 0;
    std::vector<float> red, blue, weight;
    /// How much of the ratios is known from the photo, the rest being neutral: white balance
    /// then shifts them by that share of its own log ratios (the map is made unbalanced).
    std::vector<float> known;
    std::vector<std::uint8_t> clipped; ///< whether any cell of the block clips

    RatioMap(int w, int h)
        : width(w), height(h), red(static_cast<std::size_t>(w) * h), blue(red.size()), weight(red.size()),
          known(red.size()), clipped(red.size(), 0)
    {
    }
    std::size_t at(int x, int y) const { return static_cast<std::size_t>(y) * width + x; }

    /// Bilinear value of (red, blue, known) at block coordinates (x, y) over the blocks that
    /// have one (weight > 0), edges held; unknown where none near has.
    std::array<float, 3> sample(float x, float y) const
    {
        x = std::clamp(x, 0.0f, static_cast<float>(width - 1));
        y = std::clamp(y, 0.0f, static_cast<float>(height - 1));
        const int x0 = std::min(static_cast<int>(x), width - 1);
        const int y0 = std::min(static_cast<int>(y), height - 1);
        const int xs[2] = {x0, std::min(x0 + 1, width - 1)};
        const int ys[2] = {y0, std::min(y0 + 1, height - 1)};
        const float fx[2] = {1 - (x - x0), x - x0};
        const float fy[2] = {1 - (y - y0), y - y0};
        float r = 0, b = 0, f = 0, w = 0;
        for (int j = 0; j < 2; ++j) {
            for (int i = 0; i < 2; ++i) {
                const std::size_t k = at(xs[i], ys[j]);
                const float share = weight[k] > 0 ? fx[i] * fy[j] : 0.0f;
                r += share * red[k];
                b += share * blue[k];
                f += share * known[k];
                w += share;
            }
        }
        return w > 0 ? std::array<float, 3>{r / w, b / w, f / w} : std::array<float, 3>{0.0f, 0.0f, 0.0f};
    }
};

namespace {

/// What the clipping cells of a block tell of their own colour: bounds on the log ratios
/// red / green (R), blue / green (B) and blue / red (B − R), each true value being at least
/// its clipped reading. The loosest over the block's cells, so that a border colour any of them
/// could have passes.
struct ColourBounds {
    static constexpr float kOpen = 1e30f;
    float redLow = -kOpen, redHigh = kOpen;
    float blueLow = -kOpen, blueHigh = kOpen;
    float blueOverRedLow = -kOpen, blueOverRedHigh = kOpen;
    bool any = false; ///< whether a cell has told anything yet

    /// Widens the bounds to admit what `cell` (unbalanced) allows.
    void admit(const Cell& cell)
    {
        bool clipped[3];
        float logs[3];
        for (int c = 0; c < 3; ++c) {
            if (!(cell.rgb[c] > 0))
                return; // too dark to tell
            clipped[c] = smoothstep(kClipStart, kClipFull, cell.rgbFraction[c]) > 0.5f;
            logs[c] = std::log(cell.rgb[c]);
        }
        if (clipped[0] == clipped[1] && clipped[1] == clipped[2])
            return; // all clip or none does: no bound
        // A pair of which one clips: the clipped one over the other is at least as read.
        const auto pair = [&](int over, int under, float& low, float& high) {
            float cellLow = -kOpen, cellHigh = kOpen;
            if (clipped[over] && !clipped[under])
                cellLow = logs[over] - logs[under];
            else if (clipped[under] && !clipped[over])
                cellHigh = logs[over] - logs[under];
            low = any ? std::min(low, cellLow) : cellLow;
            high = any ? std::max(high, cellHigh) : cellHigh;
        };
        pair(0, 1, redLow, redHigh);
        pair(2, 1, blueLow, blueHigh);
        pair(2, 0, blueOverRedLow, blueOverRedHigh);
        any = true;
    }

    /// Whether a colour of log ratios (red, blue) fits, within kMatchTolerance.
    bool admits(float red, float blue) const
    {
        const float over = std::max({red - redHigh, redLow - red, blue - blueHigh, blueLow - blue,
                                     (blue - red) - blueOverRedHigh, blueOverRedLow - (blue - red)});
        return over <= kMatchTolerance;
    }
};

/// Turns the sums into ratios. A clipping block without samples of its own takes those of the
/// nearest blocks with samples in eight directions, by inverse distance, looking across
/// clipping blocks only: a region that clips gets the colour of its own bright border, not of
/// what lies beyond a dark one, fading to neutral far inside it. A border whose colour the
/// block's cells rule out (`bounds`) lends none.
void resolveRatios(RatioMap& map, const std::vector<ColourBounds>& bounds)
{
    const RatioMap sums = map;
    constexpr int kDirections[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
    tbb::parallel_for(tbb::blocked_range<int>(0, map.height), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y != rows.end(); ++y) {
            for (int x = 0; x < map.width; ++x) {
                const std::size_t i = map.at(x, y);
                if (sums.weight[i] > 0) {
                    map.red[i] = sums.red[i] / sums.weight[i];
                    map.blue[i] = sums.blue[i] / sums.weight[i];
                    map.known[i] = 1;
                    continue;
                }
                if (!sums.clipped[i])
                    continue; // weight stays 0: no value
                float r = 0, b = 0, w = 0;
                for (const auto& d : kDirections) {
                    const float step = d[0] != 0 && d[1] != 0 ? 1.41421356f : 1.0f;
                    for (int n = 1; n <= kLongestLook; ++n) {
                        const int bx = x + n * d[0];
                        const int by = y + n * d[1];
                        if (bx < 0 || by < 0 || bx >= map.width || by >= map.height)
                            break;
                        const std::size_t k = map.at(bx, by);
                        if (sums.weight[k] > 0) {
                            const float red = sums.red[k] / sums.weight[k];
                            const float blue = sums.blue[k] / sums.weight[k];
                            if (!bounds[i].admits(red, blue))
                                break;
                            const float share = 1.0f / (n * step);
                            r += share * red;
                            b += share * blue;
                            w += share;
                            break;
                        }
                        if (!sums.clipped[k])
                            break;
                    }
                }
                // Far from any border the colour is a guess: lean towards neutral.
                map.known[i] = w / (w + kNeutralShare);
                w += kNeutralShare;
                map.red[i] = r / w;
                map.blue[i] = b / w;
                map.weight[i] = 1;
            }
        }
    });
}

/// The colour ratios of one bright, unclipped cell that lies clear of edges, and its weight;
/// weight 0 for any other.
float ratioSample(const Cell& cell, float& logRed, float& logBlue)
{
    const float brightest = std::max({cell.rgbFraction[0], cell.rgbFraction[1], cell.rgbFraction[2]});
    const float largest = std::max({cell.fraction[0], cell.fraction[1], cell.fraction[2], cell.fraction[3]});
    if (!(brightest >= kDimmest) || largest >= kClipStart || !(cell.rgb[0] > 0 && cell.rgb[1] > 0 && cell.rgb[2] > 0))
        return 0.0f;
    float greens[2] = {0, 0};
    for (int i = 0, n = 0; i < 4; ++i)
        if (cell.colour[i] == 1)
            greens[n++ & 1] = cell.value[i];
    const float spread = std::abs(greens[0] - greens[1]) / (greens[0] + greens[1]);
    const float clear = 1 - smoothstep(kEdgeStart, kEdgeFull, spread);
    if (clear <= 0)
        return 0.0f;
    logRed = std::log(cell.rgb[0] / cell.rgb[1]);
    logBlue = std::log(cell.rgb[2] / cell.rgb[1]);
    const float b2 = brightest * brightest;
    return b2 * b2 * clear;
}

/// What one clipping cell's rebuilding aims at (balanced values), to be spread over the
/// photosites around it: each clipping colour rises towards `target` (never falling below its
/// reading), then everything blends towards a neutral by `toNeutral`; `neutralShare` is
/// toNeutral × that neutral. `weight`: how far the cell clips (its most clipped photosite's
/// share), so that a cell counts among its neighbours as gradually as it starts to clip.
struct CellTargets {
    float target[3] = {0, 0, 0};
    float toNeutral = 0;
    float neutralShare = 0;
    float weight = 0;
};

/// The targets of one cell. `known`: how much of the ratios was borrowed from the photo rather
/// than guessed neutral.
CellTargets cellTargets(const Cell& cell, std::array<float, 2> logRatios, float known, const float (&ceiling)[4])
{
    // Two bright unclipped colours whose estimates of green disagree show that the borrowed
    // colour is not the cell's (a grey road beside yellow grass): what it says of the clipped
    // colour is then a guess, and the ratios lean towards neutral, as a guessed colour does.
    {
        const float logRatio[3] = {logRatios[0], 0.0f, logRatios[1]};
        float lo = 1e30f, hi = -1e30f;
        for (int c = 0; c < 3; ++c) {
            if (smoothstep(kClipStart, kClipFull, cell.rgbFraction[c]) > 0.5f || !(cell.rgbFraction[c] > kJudged))
                continue;
            const float estimate = std::log(cell.rgb[c]) - logRatio[c];
            lo = std::min(lo, estimate);
            hi = std::max(hi, estimate);
        }
        const float lean = hi > lo ? smoothstep(kDisagreeStart, kDisagreeFull, hi - lo) : 0.0f;
        logRatios[0] *= 1 - lean;
        logRatios[1] *= 1 - lean;
    }
    const float ratio[3] = {std::exp(logRatios[0]), 1.0f, std::exp(logRatios[1])};
    // Each colour's value over its ratio estimates the cell's green. The unclipped ones are
    // averaged in logs: where two disagree (the map's colour is not quite the cell's), that
    // meets them halfway, as if the ratios were bent to the cell's own. Every colour also tells
    // that the truth is at least its value (over its ratio): that bound decides only as the
    // last unclipped colour clips, since a ratio a little off would otherwise push the others
    // far up, and it takes over smoothly from that colour's own estimate.
    float unclipped = 0;
    float logEstimate = 0;
    float lowest = 0;
    for (int c = 0; c < 3; ++c) {
        const float weight = smoothstep(kClipStart, kClipFull, cell.rgbFraction[c]);
        const float green = cell.rgb[c] / ratio[c];
        unclipped += 1 - weight;
        logEstimate += (1 - weight) * std::log(std::max(green, 1e-6f));
        lowest = std::max(lowest, green);
    }
    const float measured = std::min(unclipped, 1.0f);
    const float green = unclipped > 1e-6f ? measured * std::exp(logEstimate / unclipped) + (1 - measured) * lowest : lowest;
    CellTargets targets;
    for (int c = 0; c < 3; ++c)
        targets.target[c] = green * ratio[c];
    float ceilingLow = ceiling[0];
    float shortfall = 1.0f; // how far the borrowed colour leaves a clipped photosite below its reading
    float neutral = 1.0f;
    for (int i = 0; i < 4; ++i) {
        const int c = cell.colour[i];
        const float own = smoothstep(kClipStart, kClipFull, cell.fraction[i]);
        targets.weight = std::max(targets.weight, own);
        const float rebuilt = std::min(targets.target[c], ceiling[i]);
        if (own > 0.5f && rebuilt > 0)
            shortfall = std::max(shortfall, cell.value[i] / rebuilt);
        neutral = std::max(neutral, cell.value[i] + own * std::max(rebuilt - cell.value[i], 0.0f));
        ceilingLow = std::min(ceilingLow, ceiling[i]);
    }
    // Towards a neutral as every colour nears its clip, or as two do and their colour, a guess,
    // cannot be theirs: as bright as the brightest rebuilt photosite and at least sensor white,
    // within what all four can hold.
    const float least = std::min({cell.rgbFraction[0], cell.rgbFraction[1], cell.rgbFraction[2]});
    const float middle = std::max(std::min(cell.rgbFraction[0], cell.rgbFraction[1]),
                                  std::min(std::max(cell.rgbFraction[0], cell.rgbFraction[1]), cell.rgbFraction[2]));
    const float unmatched = smoothstep(kClipStart, kClipFull, middle) * (1 - smoothstep(0.0f, kGuessKnown, known))
                            * smoothstep(1.0f, kGuessShortFull, shortfall);
    targets.toNeutral = std::max(smoothstep(kNeutralStart, kClipFull, least), unmatched);
    targets.neutralShare = targets.toNeutral * std::min(neutral, ceilingLow);
    return targets;
}

/// One photosite rebuilt towards the targets of its colour (`CellTargets`): `own` is how far it
/// clips, `ceiling` the most it can hold.
float rebuiltPhotosite(float value, float own, float target, float toNeutral, float neutralShare, float ceiling)
{
    const float risen = value + own * std::max(std::min(target, ceiling) - value, 0.0f);
    return risen * (1 - toNeutral) + neutralShare;
}

/// Evens out the borrowed ratios of blown blocks over their clipping neighbours (a box of
/// kSmoothing blocks around each), so that blocks reaching different parts of a border do not
/// show as blotches; blocks with samples of their own keep them.
void smoothBorrowedRatios(RatioMap& map, const RatioMap& sums)
{
    const RatioMap resolved = map;
    tbb::parallel_for(tbb::blocked_range<int>(0, map.height), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y != rows.end(); ++y) {
            for (int x = 0; x < map.width; ++x) {
                const std::size_t i = map.at(x, y);
                if (sums.weight[i] > 0 || resolved.weight[i] <= 0)
                    continue;
                float r = 0, b = 0, f = 0, w = 0;
                for (int by = std::max(y - kSmoothing, 0); by <= std::min(y + kSmoothing, map.height - 1); ++by) {
                    for (int bx = std::max(x - kSmoothing, 0); bx <= std::min(x + kSmoothing, map.width - 1); ++bx) {
                        const std::size_t k = map.at(bx, by);
                        if (resolved.weight[k] <= 0 || !resolved.clipped[k])
                            continue; // a border that does not clip has had its say already
                        r += resolved.red[k];
                        b += resolved.blue[k];
                        f += resolved.known[k];
                        w += 1;
                    }
                }
                map.red[i] = r / w;
                map.blue[i] = b / w;
                map.known[i] = f / w;
            }
        }
    });
}

/// Which photosite thresholds count as clipping, per pattern cell.
struct ClipThresholds {
    std::uint16_t level[2][2];

    explicit ClipThresholds(const CellConstants& k)
    {
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                level[y][x] = static_cast<std::uint16_t>(
                    std::clamp(std::ceil(k.black[y][x] + kClipStart / k.toFraction[y][x]), 0.0f, kRawCeiling));
    }
    bool cellClips(const std::uint16_t* top, const std::uint16_t* bottom, int x) const
    {
        return top[x] >= level[0][0] || top[x + 1] >= level[0][1] || bottom[x] >= level[1][0]
               || bottom[x + 1] >= level[1][1];
    }
};

/// The targets of three cell rows, a rebuilding strip's window: per-thread scratch, kept
/// between strips (small enough to stay in the core's cache).
thread_local std::vector<CellTargets> t_targetRows;

/// A cell row's targets blended a quarter of the way towards another's, per photosite row:
/// per-thread scratch, kept between strips.
thread_local std::vector<CellTargets> t_blendedRows;

/// `t` = `a` three quarters, `b` one quarter (written field by field: a whole record built
/// and copied stalls the loop).
void quarterTowards(const CellTargets& a, const CellTargets& b, CellTargets& t)
{
    for (int c = 0; c < 3; ++c)
        t.target[c] = 0.75f * a.target[c] + 0.25f * b.target[c];
    t.toNeutral = 0.75f * a.toNeutral + 0.25f * b.toNeutral;
    t.neutralShare = 0.75f * a.neutralShare + 0.25f * b.neutralShare;
    t.weight = 0.75f * a.weight + 0.25f * b.weight;
}

/// Rebuilds a mosaic's clipping cells for one white balance, a strip of cell rows at a time.
///
/// Each clipping photosite takes the targets of its own cell and of the three nearest cells
/// (bilinearly, as if each cell's targets sat at its centre, and only from cells that clip, by
/// how far they do): one target for a whole cell would step the rebuilt level every two
/// photosites, an outline of stairs where a blown light falls off steeply. Cells that do not
/// clip lend nothing (a dark wall below a blown sky has no say in it) and are left as read.
/// The targets of cell rows cy − 1, cy and cy + 1 are at hand while row cy is rebuilt.
struct StripRebuild {
    const RawMosaic& m;
    const CellConstants& k;
    const ClipThresholds& thresholds;
    const std::vector<std::uint8_t>& clipping; ///< per cell row
    const RatioMap& map;
    float balance[2]; ///< log red / green and blue / green of the white balance
    float ceiling[4]; ///< per photosite of a cell, top row first

    int cellColumns() const { return m.width() / 2; }
    int cellRows() const { return m.height() / 2; }
    bool clips(int cy) const { return cy >= 0 && cy < cellRows() && clipping[static_cast<std::size_t>(cy)]; }

    /// Targets of cell row `cy` (clamped into the mosaic), each multiplied by its weight; cells
    /// that do not clip are all 0.
    CellTargets* targetRow(int cy) const
    {
        cy = std::clamp(cy, 0, cellRows() - 1);
        return t_targetRows.data() + static_cast<std::size_t>(cy % 3) * cellColumns();
    }

    /// Works out the targets of cell row `cy` where a clipping row will read them.
    void computeTargets(int cy) const
    {
        if (cy < 0 || cy >= cellRows() || !(clips(cy - 1) || clips(cy) || clips(cy + 1)))
            return;
        CellTargets* row = targetRow(cy);
        if (!clips(cy)) {
            std::fill(row, row + cellColumns(), CellTargets{});
            return;
        }
        const std::uint16_t* top = m.row(2 * cy);
        const std::uint16_t* bottom = m.row(2 * cy + 1);
        for (int cx = 0; cx < cellColumns(); ++cx) {
            if (!thresholds.cellClips(top, bottom, 2 * cx)) {
                row[cx] = CellTargets{};
                continue;
            }
            const auto unbalanced = map.sample((cx + 0.5f) / kBlock - 0.5f, (cy + 0.5f) / kBlock - 0.5f);
            const std::array<float, 2> ratios{unbalanced[0] + unbalanced[2] * balance[0],
                                              unbalanced[1] + unbalanced[2] * balance[1]};
            const CellTargets t = cellTargets(readCell(top, bottom, 2 * cx, k), ratios, unbalanced[2], ceiling);
            // Kept weighted, ready to blend, and written field by field (a whole record copied
            // stalls the loop). A cell only just at its clip still counts, a little.
            const float weight = std::max(t.weight, kLeastWeight);
            for (int c = 0; c < 3; ++c)
                row[cx].target[c] = weight * t.target[c];
            row[cx].toNeutral = weight * t.toNeutral;
            row[cx].neutralShare = weight * t.neutralShare;
            row[cx].weight = weight;
        }
    }

    /// Rebuilds the clipping cell rows of [begin, end) into `rows` (two per cell row, indexed
    /// by photosite row), their highest raw values into `peaks`.
    void rebuildStrip(int begin, int end, std::vector<RawMosaic::ReplacedRow>& rows, std::vector<float>& peaks) const
    {
        t_targetRows.resize(3 * static_cast<std::size_t>(cellColumns()));
        computeTargets(begin - 1);
        computeTargets(begin);
        for (int cy = begin; cy != end; ++cy) {
            computeTargets(cy + 1);
            if (!clips(cy))
                continue;
            const std::uint16_t* top = m.row(2 * cy);
            const std::uint16_t* bottom = m.row(2 * cy + 1);
            RawMosaic::ReplacedRow& newTop = rows[2 * static_cast<std::size_t>(cy)];
            RawMosaic::ReplacedRow& newBottom = rows[2 * static_cast<std::size_t>(cy) + 1];
            newTop = {2 * cy, std::vector<std::uint16_t>(top, top + m.width())};
            newBottom = {2 * cy + 1, std::vector<std::uint16_t>(bottom, bottom + m.width())};
            peaks[static_cast<std::size_t>(cy)] = rebuildRow(cy, {newTop.values.data(), newBottom.values.data()});
        }
    }

    /// Cell row `cy` rebuilt into `out` (its two photosite rows, copies of the source's); rows
    /// cy ± 1 must have targets. Returns the highest raw value written.
    float rebuildRow(int cy, std::uint16_t* const (&out)[2]) const
    {
        // Bilinear weights split into a vertical blend, once per cell and photosite row (the
        // own cell row 3/4, the nearer of the others 1/4), and a horizontal one per photosite.
        const int columns = cellColumns();
        t_blendedRows.resize(2 * static_cast<std::size_t>(columns));
        const CellTargets* own = targetRow(cy);
        const CellTargets* nearer[2] = {targetRow(cy - 1), targetRow(cy + 1)};
        for (int py = 0; py < 2; ++py) {
            CellTargets* blended = t_blendedRows.data() + static_cast<std::size_t>(py) * columns;
            for (int cx = 0; cx < columns; ++cx)
                quarterTowards(own[cx], nearer[py][cx], blended[cx]);
        }
        const std::uint16_t* source[2] = {m.row(2 * cy), m.row(2 * cy + 1)};
        float peak = 0;
        for (int cx = 0; cx < columns; ++cx) {
            if (!(own[cx].weight > 0))
                continue; // does not clip
            for (int py = 0; py < 2; ++py) {
                const CellTargets* blended = t_blendedRows.data() + static_cast<std::size_t>(py) * columns;
                for (int px = 0; px < 2; ++px) {
                    const CellTargets& here = blended[cx];
                    const CellTargets& side = blended[px ? std::min(cx + 1, columns - 1) : std::max(cx - 1, 0)];
                    const int colour = k.colour[py][px];
                    // The own cell's weight is never 0.
                    const float normal = 1 / (0.75f * here.weight + 0.25f * side.weight);
                    const float target = (0.75f * here.target[colour] + 0.25f * side.target[colour]) * normal;
                    const float toNeutral = (0.75f * here.toNeutral + 0.25f * side.toNeutral) * normal;
                    const float neutralShare = (0.75f * here.neutralShare + 0.25f * side.neutralShare) * normal;
                    const int x = 2 * cx + px;
                    const float above = std::max(static_cast<float>(source[py][x]) - k.black[py][px], 0.0f);
                    const float clips = smoothstep(kClipStart, kClipFull, above * k.toFraction[py][px]);
                    const float value = rebuiltPhotosite(above * k.gain[py][px], clips, target, toNeutral, neutralShare,
                                                         ceiling[2 * py + px]);
                    const float raw = std::clamp(k.black[py][px] + value * k.rawPerValue[py][px], 0.0f, kRawCeiling);
                    out[py][x] = static_cast<std::uint16_t>(raw + 0.5f);
                    peak = std::max(peak, raw);
                }
            }
        }
        return peak;
    }
};

} // namespace

struct HighlightMap {
    std::vector<std::uint8_t> clipping; ///< per cell row
    RatioMap ratios{0, 0};              ///< log ratios of the unbalanced photosites
};

std::shared_ptr<const HighlightMap> mapHighlights(const RawMosaic& m)
{
    const int cellColumns = m.width() / 2;
    const int cellRows = m.height() / 2;
    if (cellColumns < 1 || cellRows < 1)
        return nullptr;
    // Unbalanced: the map's ratios hold for any white balance once shifted by its own.
    const CellConstants k = constantsOf(m, CameraRgb{1, 1, 1});
    const ClipThresholds thresholds(k);

    // Which cell rows clip anywhere: most photos have none, and cost only this pass.
    auto result = std::make_shared<HighlightMap>();
    std::vector<std::uint8_t>& clipping = result->clipping;
    clipping.assign(static_cast<std::size_t>(cellRows), 0);
    tbb::parallel_for(tbb::blocked_range<int>(0, cellRows, 16), [&](const tbb::blocked_range<int>& range) {
        for (int cy = range.begin(); cy != range.end(); ++cy) {
            const std::uint16_t* top = m.row(2 * cy);
            const std::uint16_t* bottom = m.row(2 * cy + 1);
            bool clips = false;
            for (int cx = 0; cx < cellColumns; ++cx)
                clips |= thresholds.cellClips(top, bottom, 2 * cx);
            clipping[static_cast<std::size_t>(cy)] = clips;
        }
    });
    if (std::find(clipping.begin(), clipping.end(), 1) == clipping.end())
        return nullptr;

    // The ratio map's sums and which of its blocks clip.
    RatioMap& map = result->ratios;
    map = RatioMap((cellColumns + kBlock - 1) / kBlock, (cellRows + kBlock - 1) / kBlock);
    std::vector<ColourBounds> bounds(map.red.size());
    tbb::parallel_for(tbb::blocked_range<int>(0, map.height), [&](const tbb::blocked_range<int>& blocks) {
        for (int by = blocks.begin(); by != blocks.end(); ++by) {
            for (int cy = by * kBlock; cy < std::min((by + 1) * kBlock, cellRows); ++cy) {
                const std::uint16_t* top = m.row(2 * cy);
                const std::uint16_t* bottom = m.row(2 * cy + 1);
                const bool clips = clipping[static_cast<std::size_t>(cy)];
                for (int cx = 0; cx < cellColumns; ++cx) {
                    if (clips && thresholds.cellClips(top, bottom, 2 * cx)) {
                        map.clipped[map.at(cx / kBlock, by)] = 1;
                        bounds[map.at(cx / kBlock, by)].admit(readCell(top, bottom, 2 * cx, k));
                        continue;
                    }
                    if ((cx | cy) & 1)
                        continue; // a quarter of the cells tell a block's colour well enough
                    const Cell cell = readCell(top, bottom, 2 * cx, k);
                    float logRed = 0;
                    float logBlue = 0;
                    const float w = ratioSample(cell, logRed, logBlue);
                    if (w <= 0)
                        continue;
                    const std::size_t i = map.at(cx / kBlock, by);
                    map.red[i] += w * logRed;
                    map.blue[i] += w * logBlue;
                    map.weight[i] += w;
                }
            }
        }
    });
    // A clipping block's own unclipped cells (a wall beside a blown sky) lend it their colour only
    // where its clipping cells allow it, as a border would.
    for (std::size_t i = 0; i < map.weight.size(); ++i) {
        if (map.clipped[i] && map.weight[i] > 0 && !bounds[i].admits(map.red[i] / map.weight[i], map.blue[i] / map.weight[i]))
            map.red[i] = map.blue[i] = map.weight[i] = 0;
    }
    const RatioMap sums = map;
    resolveRatios(map, bounds);
    smoothBorrowedRatios(map, sums);
    return result;
}

std::shared_ptr<const RawMosaic> reconstructHighlights(std::shared_ptr<const RawMosaic> mosaic, const HighlightMap& highlights,
                                                       CameraRgb multipliers)
{
    const RawMosaic& m = *mosaic;
    const int cellRows = m.height() / 2;
    if (static_cast<int>(highlights.clipping.size()) != cellRows)
        return mosaic;
    const CellConstants k = constantsOf(m, multipliers);
    const ClipThresholds thresholds(k);
    const std::vector<std::uint8_t>& clipping = highlights.clipping;
    const RatioMap& map = highlights.ratios;
    const float balance[2] = {static_cast<float>(std::log(multipliers.r / multipliers.g)),
                              static_cast<float>(std::log(multipliers.b / multipliers.g))};

    std::vector<RawMosaic::ReplacedRow> rows(2 * static_cast<std::size_t>(cellRows));
    std::vector<float> peaks(static_cast<std::size_t>(cellRows), 0.0f);
    const StripRebuild rebuild{m, k, thresholds, clipping, map, {balance[0], balance[1]},
                               {k.ceiling[0][0], k.ceiling[0][1], k.ceiling[1][0], k.ceiling[1][1]}};
    tbb::parallel_for(tbb::blocked_range<int>(0, cellRows, kStripCellRows), [&](const tbb::blocked_range<int>& range) {
        const auto begin = clipping.begin() + range.begin();
        const auto end = clipping.begin() + range.end();
        if (std::find(begin, end, 1) != end)
            rebuild.rebuildStrip(range.begin(), range.end(), rows, peaks);
    });
    std::vector<RawMosaic::ReplacedRow> replaced;
    for (RawMosaic::ReplacedRow& row : rows)
        if (!row.values.empty())
            replaced.push_back(std::move(row));
    const float peak = *std::max_element(peaks.begin(), peaks.end());
    return RawMosaic::withReplacedRows(std::move(mosaic), std::move(replaced), peak);
}

} // namespace pipeline
