#include "pipeline/raw/BaseRendering.h"

#include "pipeline/kernels/SceneShoulder.h"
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

/// Luminance minus its 3 × 3 binomial blur at column x; columns repeat at the edges.
float highPass(const StripRows& rows, int row, int x, int width)
{
    const int left = std::max(x - 1, 0);
    const int right = std::min(x + 1, width - 1);
    auto blurredRow = [&](const float* l) { return l[left] + 2 * l[x] + l[right]; };
    const float blurred = (blurredRow(rows.luma(row - 1)) + 2 * blurredRow(rows.luma(row)) + blurredRow(rows.luma(row + 1)))
        * (1.0f / 16.0f);
    return rows.luma(row)[x] - blurred;
}

/// A channel with the sharpening detail added. Negative channels are colours beyond sRGB in the
/// extended working space and pass on to the output conversion. Sharpening takes no channel
/// below zero, nor a negative one further down, so its dark halos cannot invent such colours.
float sharpened(float channel, float detail)
{
    return std::max(channel + detail, std::min(channel, 0.0f));
}

/// Scene values of columns 1 … width − 2 of a row: sharpened by the luminance high-pass (from
/// the rows above, here and below) and scaled by the baseline gain. Branch-free over whole
/// neighbourhoods, so that it runs as vectors; the edges take `sceneAt`.
void sceneInterior(const float* above, const float* here, const float* below, const float* rgba, int width,
                   float amount, float gain, float* out)
{
#pragma omp simd
    for (int x = 1; x < width - 1; ++x) {
        const float blurred = ((above[x - 1] + 2 * above[x] + above[x + 1])
                               + 2 * (here[x - 1] + 2 * here[x] + here[x + 1])
                               + (below[x - 1] + 2 * below[x] + below[x + 1]))
            * (1.0f / 16.0f);
        const float detail = amount * (here[x] - blurred);
        out[4 * x] = sharpened(rgba[4 * x], detail) * gain;
        out[4 * x + 1] = sharpened(rgba[4 * x + 1], detail) * gain;
        out[4 * x + 2] = sharpened(rgba[4 * x + 2], detail) * gain;
        out[4 * x + 3] = 1.0f;
    }
}

void sceneAt(const StripRows& rows, int row, int x, int width, const BaseRenderSettings& s, float* out)
{
    const float* p = rows.rgba(row) + 4 * x;
    const float detail = s.sharpnessAmount * highPass(rows, row, x, width);
    for (int c = 0; c < 3; ++c)
        out[4 * x + c] = sharpened(p[c], detail) * s.baselineGain;
    out[4 * x + 3] = 1.0f;
}

void renderRow(const StripRows& rows, int row, int width, const BaseRenderSettings& s, float* out)
{
    sceneAt(rows, row, 0, width, s, out);
    if (width > 1)
        sceneAt(rows, row, width - 1, width, s, out);
    if (width > 2)
        detail::runExactSpanVariant<sceneInterior>(rows.luma(row - 1), rows.luma(row), rows.luma(row + 1),
                                                   rows.rgba(row), width, s.sharpnessAmount, s.baselineGain, out);
    // The shoulder's span form takes at most a span node's run at a time.
    Rgba* pixels = reinterpret_cast<Rgba*>(out);
    for (int x = 0; x < width; x += SpanNode::kMaxSpan) {
        const Rgba* in = pixels + x;
        kernels::sceneToBitmap{}.applySpan(&in, {}, std::min(SpanNode::kMaxSpan, width - x), pixels + x);
    }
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
