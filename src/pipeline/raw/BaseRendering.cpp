#include "pipeline/raw/BaseRendering.h"

#include "pipeline/kernels/SceneShoulder.h"
#include "pipeline/io/Orientation.h"
#include "pipeline/engine/detail/HalfConversion.h"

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

void renderRow(const StripRows& rows, int row, int width, const BaseRenderSettings& s, float* out)
{
    const float* in = rows.rgba(row);
    const kernels::sceneToBitmap shoulder;
    for (int x = 0; x < width; ++x) {
        const float* p = in + 4 * x;
        const float detail = s.sharpnessAmount > 0 ? s.sharpnessAmount * highPass(rows, row, x, width) : 0.0f;
        const Rgba scene{sharpened(p[0], detail) * s.baselineGain, sharpened(p[1], detail) * s.baselineGain,
                         sharpened(p[2], detail) * s.baselineGain, 1.0f};
        const Rgba display = shoulder(scene);
        std::memcpy(out + 4 * x, &display, sizeof display);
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
