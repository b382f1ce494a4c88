/*
 * Estimates the haze in an image from its dark channel, the smallest colour component in a
 * neighbourhood. estimateHaze renders a reduced copy and passes its floats to hazeModelFromPixels,
 * which first finds the airlight, then divides each pixel by it and filters the ratios into the
 * planes of the map. The airlight has to be settled first, since the dark channel, the guide and
 * the bound all depend on those ratios. Pixels are cleaned for the airlight estimate only; the
 * ratios use the raw floats, so their helpers handle negative and non-finite values themselves.
 */
#include "pipeline/analysis/HazeEstimation.h"

#include "pipeline/engine/RenderContext.h"
#include "pipeline/graph/AnalysisMaps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace pipeline {
namespace {

constexpr double kHazeLongEdge = 512;
constexpr float kMinimumAirlight = 0.000001f;
// Multiplies the dark-channel radius: a 512-pixel long side has radius 6, so the guided filter
// works with 48.
constexpr int kGuideRadiusFactor = 8;
constexpr float kGuidedFilterEps = 0.001f;
constexpr float kMaxHazeGuide = 1.5f;

float positiveOrZero(float value)
{
    return std::isfinite(value) && value > 0 ? value : 0.0f;
}

// Pixel indices ordered by `value` descending, equal values by index ascending; only the first
// `count` are sorted into place.
std::vector<std::size_t> topIndices(const std::vector<float>& value, std::size_t count)
{
    std::vector<std::size_t> order(value.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The index tie-break makes the order total, so equal values select the same pixels on every
    // run.
    const auto before = [&value](std::size_t i, std::size_t j) {
        return value[i] > value[j] || (value[i] == value[j] && i < j);
    };
    count = std::min(count, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count), order.end(), before);
    order.resize(count);
    return order;
}

// The dark channel relative to the airlight, clamped to 0 … 1; a NaN ratio is ignored by the
// minimum and a non-finite result clamps like any other.
float relativeDarkChannel(float r, float g, float b)
{
    // Three NaN ratios still give 0, because fmax prefers the 0 to the NaN; +∞ in all three gives
    // 1.
    return std::fmin(std::fmax(std::fmin(std::fmin(r, g), b), 0.0f), 1.0f);
}

// The haze guide: the mean of the three ratios, at most 1.5. Its planes feed sums over the whole
// image, so a NaN or −∞ mean counts as 0 rather than spreading through every window.
float hazeGuide(float r, float g, float b)
{
    const float mean = (r + g + b) / 3;
    if (std::isfinite(mean))
        return std::min(mean, kMaxHazeGuide);
    // A mean of +∞ is capped like any large one; NaN fails the comparison and falls to 0.
    return mean > 0 ? kMaxHazeGuide : 0.0f;
}

} // namespace

std::vector<Colour> positivePixels(std::span<const float> buffer, std::size_t first, std::size_t end)
{
    std::vector<Colour> colours;
    // The test keeps an end before first from wrapping round to a huge unsigned size.
    colours.reserve(end > first ? end - first : 0);
    for (std::size_t i = first; i < end; ++i) {
        const float* p = buffer.data() + 4 * i;
        colours.push_back({positiveOrZero(p[0]), positiveOrZero(p[1]), positiveOrZero(p[2])});
    }
    return colours;
}

Colour estimateAirlight(const std::vector<Colour>& colours, int width, int height, int radius)
{
    const std::size_t n = colours.size();
    if (n == 0)
        return {0, 0, 0};
    Plane darkest(n);
    for (std::size_t i = 0; i < n; ++i)
        darkest[i] = std::min(std::min(colours[i][0], colours[i][1]), colours[i][2]);
    const Plane dark = minFilter(darkest, width, height, radius);

    // A 512 × 341 copy has 174592 pixels, so k is 174 and j below becomes 17. Fewer than 2000
    // pixels leave k at 1.
    const std::size_t k = n >= 1000 ? n / 1000 : 1;
    const std::vector<std::size_t> brightestDark = topIndices(dark, k);

    // Only the candidates get a real sum; the sort below reads no other entry.
    std::vector<float> sums(n, 0.0f);
    for (const std::size_t i : brightestDark)
        sums[i] = 0.0f + colours[i][0] + colours[i][1] + colours[i][2];
    std::vector<std::size_t> candidates = brightestDark;
    std::stable_sort(candidates.begin(), candidates.end(), [&sums](std::size_t i, std::size_t j) {
        return sums[i] > sums[j] || (sums[i] == sums[j] && i < j);
    });

    // j never exceeds k, so the averaging loop stays within the candidates. For k below 20 the
    // single brightest candidate is used.
    std::size_t j = k / 10;
    if (j < 2)
        j = 1;
    Colour sum{0, 0, 0};
    for (std::size_t c = 0; c < j; ++c) {
        for (int channel = 0; channel < 3; ++channel)
            sum[channel] += colours[candidates[c]][channel];
    }
    const float count = static_cast<float>(j);
    return {sum[0] / count, sum[1] / count, sum[2] / count};
}

int hazeRadius(int width, int height)
{
    // A long side of 512 gives 6.4, hence 6; 120 gives 1.5, which rounds to 2; 100 gives 1.25,
    // hence 1.
    const double r = std::round(static_cast<double>(std::max(width, height)) * 0.025 * 0.5);
    return r < 2 ? 1 : static_cast<int>(r);
}

std::optional<HazeModel> hazeModelFromPixels(std::span<const float> buffer, int width, int height,
                                             float airlightFloor)
{
    if (width < 1 || height < 1)
        return std::nullopt;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Dividing the buffer size, rather than multiplying n by 4, keeps the comparison free of
    // overflow.
    if (buffer.size() / 4 < n)
        return std::nullopt;
    const int r = hazeRadius(width, height);
    Colour airlight = estimateAirlight(positivePixels(buffer, 0, n), width, height, r);
    // The floor keeps the divisors below above zero even for a black image, whose airlight would
    // be 0 in each channel.
    const float floor = std::max(airlightFloor, kMinimumAirlight);
    for (float& channel : airlight)
        channel = std::max(channel, floor);

    Plane t(n);
    Plane guide(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float* p = buffer.data() + 4 * i;
        const float red = p[0] / airlight[0];
        const float green = p[1] / airlight[1];
        const float blue = p[2] / airlight[2];
        t[i] = relativeDarkChannel(red, green, blue);
        guide[i] = hazeGuide(red, green, blue);
    }
    // The same radius r serves the airlight search and this filter. The result is both the plane
    // the guided filter fits against the guide and, with the unfiltered t, the input to the bound.
    const Plane dark = minFilter(t, width, height, r);
    const GuidedCoefficients fit =
        guidedFilterCoefficients(dark, guide, width, height, kGuideRadiusFactor * r, kGuidedFilterEps);
    const Plane bound = reconstructByDilation(dark, t, width, height);

    std::vector<Rgba> pixels(n);
    // The channel order is what readers of the map rely on: slope, offset, bound, then an opaque
    // alpha.
    for (std::size_t i = 0; i < n; ++i)
        pixels[i] = {fit.a[i], fit.b[i], bound[i], 1.0f};
    auto map = makeAnalysisMap(std::move(pixels), width, height, true);
    if (!map)
        return std::nullopt;
    return HazeModel{airlight, std::move(*map)};
}

std::optional<HazeModel> estimateHaze(const Image& image, const RenderContext& context, float airlightFloor)
{
    const Image small = downscaleToLongEdge(image, kHazeLongEdge);
    if (small.isNull())
        return std::nullopt;
    const IntRect rect = small.extent().integral();
    if (rect.width < 1 || rect.height < 1)
        return std::nullopt;
    try {
        const std::vector<Rgba> pixels = context.renderPixels(small, rect);
        // The span views the pixels as r, g, b, a floats without copying, so the vector must
        // outlive the call. This relies on Rgba being four tightly packed floats.
        return hazeModelFromPixels(std::span<const float>(&pixels.data()->r, pixels.size() * 4), rect.width,
                                   rect.height, airlightFloor);
    } catch (const RenderTaskError&) {
        return std::nullopt;
    }
}

} // namespace pipeline
