#include "pipeline/raw/LinearDevelopment.h"
#include "pipeline/engine/detail/HalfConversion.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <vector>

// Full-size development: Malvar, He and Cutler's gradient-corrected linear demosaic (a 5 × 5
// filter per missing colour that adds the known channel's local curvature to the bilinear
// estimate), or plain bilinear in draft mode. Rows run in strips of kStripRows in parallel.
// Each strip first normalises its rows plus a two-photosite apron into a float plane; the
// image edges are mirrored there once, about the edge photosite, which keeps every
// photosite's filter colour, so the filter loops have no bounds checks.

namespace pipeline::detail {

namespace {

constexpr int kStripRows = 32;
constexpr int kApron = 2;

/// Mirror index i into [0, n) about the first and last element, keeping its parity.
int mirrored(int i, int n)
{
    if (i < 0)
        i = -i;
    if (i >= n)
        i = 2 * (n - 1) - i;
    return i >= 0 && i < n ? i : (i & 1);
}

/// Normalised, white-balanced, clipped photosites of rows [y0 − 2, y1 + 2) with mirrored edges,
/// in `storage` (the calling thread's scratch, kept between strips: fresh pages cost more than
/// the demosaic itself on some machines).
class Plane {
public:
    Plane(const RawMosaic& mosaic, const LinearDevelopSettings& s, int y0, int y1, std::vector<float>& storage)
        : m_stride(mosaic.width() + 2 * kApron), m_firstRow(y0 - kApron), m_values(storage)
    {
        m_values.resize(static_cast<std::size_t>(m_stride) * (y1 - y0 + 2 * kApron));
        const int width = mosaic.width();
        for (int y = m_firstRow; y < y1 + kApron; ++y) {
            const int sy = mirrored(y, mosaic.height());
            const std::uint16_t* source = mosaic.row(sy);
            const int cy = sy & 1;
            float* out = rowAt(y);
            for (int x = -kApron; x < width + kApron; ++x) {
                const int sx = mirrored(x, width);
                const int cx = sx & 1;
                out[x] = std::clamp((source[sx] - s.black[cy][cx]) * s.cellGain[cy][cx], 0.0f, s.clipLevel);
            }
        }
    }

    /// Row y of the mosaic; index it with x in [−2, width + 2).
    const float* rowAt(int y) const { return m_values.data() + (y - m_firstRow) * m_stride + kApron; }
    float* rowAt(int y) { return m_values.data() + (y - m_firstRow) * m_stride + kApron; }

private:
    int m_stride;
    int m_firstRow;
    std::vector<float>& m_values;
};

/// Per-thread scratch of the strips.
struct Scratch {
    std::vector<float> plane;
    std::vector<float> pixels;
};
thread_local Scratch t_scratch;

/// The 5 × 5 neighbourhood of one photosite: at(dy, dx).
struct Window {
    const float* rows[5];
    int x;
    float at(int dy, int dx) const { return rows[dy + 2][x + dx]; }
};

struct Estimate {
    float horizontal; ///< at green: the colour of its left and right neighbours
    float vertical;   ///< at green: the colour of its upper and lower neighbours
};

Estimate atGreenBilinear(const Window& w)
{
    return {0.5f * (w.at(0, -1) + w.at(0, 1)), 0.5f * (w.at(-1, 0) + w.at(1, 0))};
}

Estimate atGreenGradient(const Window& w)
{
    const float c = w.at(0, 0);
    const float diagonals = w.at(-1, -1) + w.at(-1, 1) + w.at(1, -1) + w.at(1, 1);
    const float horizontal = 5 * c + 4 * (w.at(0, -1) + w.at(0, 1)) - (w.at(0, -2) + w.at(0, 2)) - diagonals
        + 0.5f * (w.at(-2, 0) + w.at(2, 0));
    const float vertical = 5 * c + 4 * (w.at(-1, 0) + w.at(1, 0)) - (w.at(-2, 0) + w.at(2, 0)) - diagonals
        + 0.5f * (w.at(0, -2) + w.at(0, 2));
    return {horizontal * 0.125f, vertical * 0.125f};
}

/// At red or blue: green, and the opposite colour on the diagonals.
struct CrossEstimate {
    float green;
    float opposite;
};

CrossEstimate atColourBilinear(const Window& w)
{
    return {0.25f * (w.at(-1, 0) + w.at(1, 0) + w.at(0, -1) + w.at(0, 1)),
            0.25f * (w.at(-1, -1) + w.at(-1, 1) + w.at(1, -1) + w.at(1, 1))};
}

CrossEstimate atColourGradient(const Window& w)
{
    const float c = w.at(0, 0);
    const float far = w.at(-2, 0) + w.at(2, 0) + w.at(0, -2) + w.at(0, 2);
    const float green = 4 * c - far + 2 * (w.at(-1, 0) + w.at(1, 0) + w.at(0, -1) + w.at(0, 1));
    const float opposite = 6 * c - 1.5f * far + 2 * (w.at(-1, -1) + w.at(-1, 1) + w.at(1, -1) + w.at(1, 1));
    return {green * 0.125f, opposite * 0.125f};
}

template <bool kDraft>
void demosaicRow(const RawMosaic& mosaic, const LinearDevelopSettings& s, const Plane& plane, int y,
                 float* pixels)
{
    Window w{{plane.rowAt(y - 2), plane.rowAt(y - 1), plane.rowAt(y), plane.rowAt(y + 1), plane.rowAt(y + 2)}, 0};
    const float clip = s.clipLevel;
    const auto& m = s.srgbFromCamera;
    const int width = mosaic.width();
    for (int x = 0; x < width; ++x) {
        w.x = x;
        float camera[3];
        const int colour = mosaic.colourAt(x, y);
        if (colour == 1) {
            const Estimate e = kDraft ? atGreenBilinear(w) : atGreenGradient(w);
            camera[1] = w.at(0, 0);
            camera[mosaic.colourAt(x + 1, y)] = std::clamp(e.horizontal, 0.0f, clip);
            camera[mosaic.colourAt(x, y + 1)] = std::clamp(e.vertical, 0.0f, clip);
        } else {
            const CrossEstimate e = kDraft ? atColourBilinear(w) : atColourGradient(w);
            camera[colour] = w.at(0, 0);
            camera[1] = std::clamp(e.green, 0.0f, clip);
            camera[2 - colour] = std::clamp(e.opposite, 0.0f, clip);
        }
        float* out = pixels + 4 * static_cast<std::size_t>(x);
        for (int i = 0; i < 3; ++i)
            out[i] = m[i][0] * camera[0] + m[i][1] * camera[1] + m[i][2] * camera[2];
        out[3] = 1.0f;
    }
}

} // namespace

void demosaicFullSize(const RawMosaic& mosaic, const LinearDevelopSettings& settings, Texture& target)
{
    const int height = mosaic.height();
    tbb::parallel_for(tbb::blocked_range<int>(0, height, kStripRows), [&](const tbb::blocked_range<int>& rows) {
        Scratch& scratch = t_scratch;
        const Plane plane(mosaic, settings, rows.begin(), rows.end(), scratch.plane);
        std::vector<float>& pixels = scratch.pixels;
        pixels.resize(4 * static_cast<std::size_t>(mosaic.width()));
        for (int y = rows.begin(); y != rows.end(); ++y) {
            if (settings.draft)
                demosaicRow<true>(mosaic, settings, plane, y, pixels.data());
            else
                demosaicRow<false>(mosaic, settings, plane, y, pixels.data());
            // The texture's row 0 is the image's bottom row.
            floatToHalf(pixels.data(), target.row(height - 1 - y), pixels.size());
        }
    });
}

} // namespace pipeline::detail
