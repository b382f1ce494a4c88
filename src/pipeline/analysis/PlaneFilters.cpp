/*
 * Computes minima, means, guided-filter coefficients and reconstructions over planes of floats.
 * minFilter scans its windows directly, while boxMean reads four corners of a summed-area table,
 * so its cost does not grow with the radius. guidedFilterCoefficients is built from six boxMean
 * calls, and reconstructByDilation repeats dilationSweep in place on one plane. Planes passed
 * together must have the same size, as entries are matched by index.
 */
#include "pipeline/analysis/PlaneFilters.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace pipeline {
namespace {

constexpr int kMaxReconstructionPasses = 64;

std::size_t at(int x, int y, int width)
{
    // Widens each factor before multiplying, so that a large plane does not overflow int.
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
}

// The running minimum starts at the largest finite float; `value < m` is false for a NaN, so a
// NaN never replaces it.
float windowMinimum(const float* first, std::ptrdiff_t stride, int from, int to)
{
    float m = std::numeric_limits<float>::max();
    for (int i = from; i <= to; ++i) {
        const float value = first[static_cast<std::ptrdiff_t>(i) * stride];
        if (value < m)
            m = value;
    }
    return m;
}

// Entry (y, x) of a (height + 1) × (width + 1) table: the sum of rows < y and columns < x.
std::vector<double> summedAreaTable(const Plane& plane, int width, int height)
{
    const std::size_t stride = static_cast<std::size_t>(width) + 1;
    // The extra row and column of zeros let boxMean subtract at index 0 without a special case for
    // the border.
    std::vector<double> table(stride * (static_cast<std::size_t>(height) + 1), 0.0);
    for (int y = 0; y < height; ++y) {
        double rowSum = 0;
        for (int x = 0; x < width; ++x) {
            rowSum += static_cast<double>(plane[at(x, y, width)]);
            table[(y + 1) * stride + x + 1] = rowSum + table[y * stride + x + 1];
        }
    }
    return table;
}

Plane product(const Plane& p, const Plane& q)
{
    Plane result(p.size());
    for (std::size_t i = 0; i < p.size(); ++i)
        result[i] = p[i] * q[i];
    return result;
}

// One sweep over the plane in raster order (forward) or reversed (backward). Each pixel takes the
// largest of itself and its already-visited neighbours, limited by the mask.
bool dilationSweep(Plane& r, const Plane& mask, int width, int height, bool forward)
{
    // The left neighbour and the three above are those a forward sweep has already updated, so one
    // sweep can carry a value across the whole plane. The backward list is the mirror image.
    static constexpr int kForward[4][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    static constexpr int kBackward[4][2] = {{1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    const auto& neighbours = forward ? kForward : kBackward;
    bool changed = false;
    for (int row = 0; row < height; ++row) {
        const int y = forward ? row : height - 1 - row;
        for (int column = 0; column < width; ++column) {
            const int x = forward ? column : width - 1 - column;
            const std::size_t i = at(x, y, width);
            float m = r[i];
            for (const auto& offset : neighbours) {
                const int nx = x + offset[0];
                const int ny = y + offset[1];
                if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                    continue;
                m = std::max(m, r[at(nx, ny, width)]);
            }
            // Pixels are only ever raised, and never above the mask, which is why repeated sweeps
            // settle.
            const float v = std::min(mask[i], m);
            if (v > r[i]) {
                r[i] = v;
                changed = true;
            }
        }
    }
    return changed;
}

} // namespace

// The minimum of a square is the minimum of its row minima, so two line scans are enough: at
// radius 7, at most 15 + 15 reads per pixel instead of 225.
Plane minFilter(const Plane& plane, int width, int height, int radius)
{
    if (width <= 0 || height <= 0)
        return plane;
    Plane rows(plane.size());
    for (int y = 0; y < height; ++y) {
        const float* row = plane.data() + at(0, y, width);
        for (int x = 0; x < width; ++x)
            rows[at(x, y, width)] = windowMinimum(row, 1, std::max(x - radius, 0), std::min(x + radius, width - 1));
    }
    Plane result(plane.size());
    for (int x = 0; x < width; ++x) {
        const float* column = rows.data() + x;
        for (int y = 0; y < height; ++y) {
            result[at(x, y, width)] =
                windowMinimum(column, width, std::max(y - radius, 0), std::min(y + radius, height - 1));
        }
    }
    return result;
}

Plane boxMean(const Plane& plane, int width, int height, int radius)
{
    if (width <= 0 || height <= 0)
        return plane;
    const std::vector<double> s = summedAreaTable(plane, width, height);
    const std::size_t stride = static_cast<std::size_t>(width) + 1;
    Plane result(plane.size());
    for (int y = 0; y < height; ++y) {
        const std::size_t y0 = static_cast<std::size_t>(std::max(y - radius, 0));
        const std::size_t y1 = static_cast<std::size_t>(std::min(y + radius + 1, height));
        for (int x = 0; x < width; ++x) {
            const std::size_t x0 = static_cast<std::size_t>(std::max(x - radius, 0));
            const std::size_t x1 = static_cast<std::size_t>(std::min(x + radius + 1, width));
            // The last term puts back the block that was subtracted twice. At pixel (0, 0) with
            // radius 1, on a plane of at least 2 × 2, x1 and y1 are 2, so the divisor is 4 and not
            // 9: border means count only pixels that exist.
            const double sum = s[y1 * stride + x1] - s[y0 * stride + x1] - s[y1 * stride + x0] + s[y0 * stride + x0];
            result[at(x, y, width)] = static_cast<float>(sum / static_cast<double>((x1 - x0) * (y1 - y0)));
        }
    }
    return result;
}

GuidedCoefficients guidedFilterCoefficients(const Plane& p, const Plane& guide, int width, int height, int radius,
                                            float eps)
{
    const Plane mI = boxMean(guide, width, height, radius);
    const Plane mP = boxMean(p, width, height, radius);
    const Plane mIP = boxMean(product(guide, p), width, height, radius);
    const Plane mII = boxMean(product(guide, guide), width, height, radius);
    Plane a(p.size());
    Plane b(p.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        float variance = mII[i] - mI[i] * mI[i];
        // Rounding can make the variance of a flat guide slightly negative, and this form of the
        // test also catches a NaN. A positive eps then keeps the divisor below above zero.
        if (!(variance > 0))
            variance = 0;
        // Covariance over regularised variance: with both at 0.04 and eps at 0.01, a is 0.8. Where
        // the guide is flat, a is near 0 and b near the mean of p.
        a[i] = (mIP[i] - mI[i] * mP[i]) / (variance + eps);
        b[i] = mP[i] - a[i] * mI[i];
    }
    return {boxMean(a, width, height, radius), boxMean(b, width, height, radius)};
}

// In one row, seed 0.5, 0, 0, 0 under mask 0.9, 0.9, 0.2, 0.9 becomes 0.5, 0.5, 0.2, 0.2: the dip
// in the mask limits what can pass beyond it.
Plane reconstructByDilation(const Plane& seed, const Plane& mask, int width, int height)
{
    Plane r(seed.size());
    for (std::size_t i = 0; i < seed.size(); ++i)
        r[i] = std::min(seed[i], mask[i]);
    if (width <= 0 || height <= 0)
        return r;
    for (int pass = 0; pass < kMaxReconstructionPasses; ++pass) {
        // Both sweeps run before the test, because one that changes nothing does not prove the
        // same of the other. At the pass limit the plane reached so far is returned.
        const bool forwardChanged = dilationSweep(r, mask, width, height, true);
        const bool backwardChanged = dilationSweep(r, mask, width, height, false);
        if (!forwardChanged && !backwardChanged)
            break;
    }
    return r;
}

} // namespace pipeline
