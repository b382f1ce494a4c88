/*
 * Sizes a photo so that its border fits inside a long edge, and resamples 16-bit photos to a given
 * size. The resampling works one axis at a time: a weight table is built per axis, a horizontal
 * pass decodes to linear light and stores floats, then a vertical pass combines those rows and
 * encodes them. The horizontal pass must end before the vertical one starts, because an output row
 * may draw on input rows from several parallel ranges.
 */
#include "export/PixelResize.h"

#include "export/ExportBorder.h"
#include "export/detail/TransferCurve.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace exporting {

namespace {

constexpr double kLobes = 3;

double lanczos(double x)
{
    x = std::abs(x);
    // The formula is 0/0 at the centre, where its limit is 1.
    if (x < 1e-9)
        return 1;
    if (x >= kLobes)
        return 0;
    const double px = std::numbers::pi * x;
    return kLobes * std::sin(px) * std::sin(px / kLobes) / (px * px);
}

// The input samples and normalised weights that make one output sample along an axis.
struct Taps {
    int first = 0;
    std::vector<float> weights;
};

// One entry per output position; computed once per axis so the pixel loops are pure arithmetic.
// Taps outside the input are dropped and the rest renormalised, which keeps edges unshifted.
std::vector<Taps> tapsForAxis(int inputLength, int outputLength)
{
    const double scale = double(outputLength) / inputLength;
    // Reducing stretches the filter over more input: 6000 to 1500 gives scale 0.25, widen 4 and
    // support 12, so about 24 samples feed one output. Enlarging leaves widen at 1 and the support
    // at three samples.
    const double widen = std::max(1.0, 1.0 / scale);
    const double support = kLobes * widen;
    std::vector<Taps> table(static_cast<std::size_t>(outputLength));
    for (int out = 0; out < outputLength; ++out) {
        // Lines up pixel centres, not left edges: at scale 0.25 output 0 covers inputs 0 to 3, and
        // its centre is 0.5 / 0.25 - 0.5 = 1.5. Without the halves the picture would shift.
        const double centre = (out + 0.5) / scale - 0.5;
        const int first = std::max(0, int(std::ceil(centre - support)));
        const int last = std::min(inputLength - 1, int(std::floor(centre + support)));
        Taps& taps = table[std::size_t(out)];
        taps.first = first;
        double sum = 0;
        for (int in = first; in <= last; ++in) {
            const double weight = lanczos((in - centre) / widen);
            taps.weights.push_back(float(weight));
            sum += weight;
        }
        // The raw sum grows with widen (near 4 at quarter size) and changes where an edge cuts
        // taps off; dividing by it lets flat areas keep their value.
        for (float& weight : taps.weights)
            weight = float(weight / sum);
    }
    return table;
}

} // namespace

int pictureLongSide(int longEdge, double borderFraction)
{
    return longEdge - 2 * borderWidthWithin(longEdge, borderFraction);
}

std::optional<LongEdgeFit> fitToLongEdge(QSize size, std::optional<int> longEdge, double borderFraction)
{
    if (!longEdge || *longEdge < 1 || size.isEmpty())
        return std::nullopt;
    const int longer = std::max(size.width(), size.height());
    const int pictureLonger = pictureLongSide(*longEdge, borderFraction);
    // A border that uses up the long edge leaves no picture. Equal lengths pass and give scale 1.
    if (pictureLonger < 1 || longer < pictureLonger)
        return std::nullopt;
    const double scale = double(pictureLonger) / longer;
    // The longer side takes its target directly, so rounding cannot miss it. 6000 × 4000 with a
    // picture side of 1500 gives 1500 × 1000; a side of 1 would round to 0 and is held at 1.
    const auto scaled = [&](int side) { return side == longer ? pictureLonger : std::max(1, int(std::lround(side * scale))); };
    // This is the width pictureLongSide subtracted twice, so picture and borders add up to the
    // long edge exactly.
    return LongEdgeFit{QSize(scaled(size.width()), scaled(size.height())), borderWidthWithin(*longEdge, borderFraction)};
}

std::optional<RenderedPhoto> lanczosResize(const RenderedPhoto& photo, QSize target)
{
    if (target.isEmpty())
        return std::nullopt;
    auto output = RenderedPhoto::make(target.width(), target.height(), photo.space());
    if (!output)
        return std::nullopt;
    const int inWidth = photo.width();
    const int inHeight = photo.height();
    const int outWidth = target.width();
    const std::vector<Taps> columns = tapsForAxis(inWidth, outWidth);
    const std::vector<Taps> rows = tapsForAxis(inHeight, target.height());
    const auto& toLinear = detail::linearFromCode();

    // Horizontal pass: every input row, linear RGB floats at the output width.
    std::vector<float> between;
    try {
        // Output width by input height: 6000 × 4000 reduced to 1500 × 1000 needs 1500 × 4000 × 3
        // floats, about 72 MB.
        between.resize(std::size_t(outWidth) * std::size_t(inHeight) * 3);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    tbb::parallel_for(tbb::blocked_range<int>(0, inHeight), [&](const tbb::blocked_range<int>& range) {
        for (int y = range.begin(); y != range.end(); ++y) {
            const auto source = photo.row(y);
            // Each input row has its own slice, so parallel ranges never write the same floats.
            // The name hides the QSize `target` inside this loop.
            float* target = &between[std::size_t(y) * std::size_t(outWidth) * 3];
            for (int x = 0; x < outWidth; ++x) {
                const Taps& taps = columns[std::size_t(x)];
                float r = 0, g = 0, b = 0;
                const std::uint16_t* pixel = &source[std::size_t(taps.first) * 4];
                for (const float weight : taps.weights) {
                    r += weight * toLinear[pixel[0]];
                    g += weight * toLinear[pixel[1]];
                    b += weight * toLinear[pixel[2]];
                    pixel += 4;
                }
                // Stored unclipped: negative lobes can push a sum outside 0…1, and the vertical
                // pass still needs the true value.
                target[3 * x] = r;
                target[3 * x + 1] = g;
                target[3 * x + 2] = b;
            }
        }
    });

    // Vertical pass: every output row from the rows it needs, encoded back to 16 bits.
    tbb::parallel_for(tbb::blocked_range<int>(0, target.height()), [&](const tbb::blocked_range<int>& range) {
        // One accumulator per range, reused by its rows, hence the reset for each.
        std::vector<float> sums(std::size_t(outWidth) * 3);
        for (int y = range.begin(); y != range.end(); ++y) {
            std::fill(sums.begin(), sums.end(), 0.0f);
            const Taps& taps = rows[std::size_t(y)];
            for (std::size_t k = 0; k < taps.weights.size(); ++k) {
                const float weight = taps.weights[k];
                const float* source = &between[std::size_t(taps.first + int(k)) * std::size_t(outWidth) * 3];
                for (std::size_t i = 0; i < sums.size(); ++i)
                    sums[i] += weight * source[i];
            }
            auto out = output->row(y);
            for (int x = 0; x < outWidth; ++x) {
                out[4 * x] = detail::codeFromLinear(sums[3 * x]);
                out[4 * x + 1] = detail::codeFromLinear(sums[3 * x + 1]);
                out[4 * x + 2] = detail::codeFromLinear(sums[3 * x + 2]);
                out[4 * x + 3] = 65535;
            }
        }
    });
    return output;
}

} // namespace exporting
