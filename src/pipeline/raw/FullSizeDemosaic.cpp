#include "pipeline/raw/LinearDevelopment.h"
#include "pipeline/raw/detail/MosaicApron.h"
#include "pipeline/engine/detail/HalfConversion.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <vector>

// Full-size development in draft mode: bilinear demosaic, the average of the nearest
// photosites of each missing colour. Rows run in strips of kStripRows in parallel. Each strip
// first develops its rows plus a one-photosite apron into a float plane, image edges mirrored,
// so the filter loops have no bounds checks. Outside draft mode the ratio-corrected demosaic
// runs instead.

namespace pipeline::detail {

namespace {

constexpr int kStripRows = 32;
constexpr int kApron = 1;

/// Normalised, white-balanced, clipped photosites of rows [y0 − 1, y1 + 1) with mirrored edges,
/// in `storage` (the calling thread's scratch, kept between strips: fresh pages cost more than
/// the demosaic itself on some machines).
class Plane {
public:
    Plane(const RawMosaic& mosaic, const LinearDevelopSettings& s, int y0, int y1, std::vector<float>& storage)
        : m_stride(mosaic.width() + 2 * kApron), m_firstRow(y0 - kApron), m_values(storage)
    {
        m_values.resize(static_cast<std::size_t>(m_stride) * (y1 - y0 + 2 * kApron));
        for (int y = m_firstRow; y < y1 + kApron; ++y)
            loadApronRow(mosaic, s, y, -kApron, m_stride, rowAt(y) - kApron);
    }

    /// Row y of the mosaic; index it with x in [−1, width + 1).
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

/// The 3 × 3 neighbourhood of one photosite: at(dy, dx).
struct Window {
    const float* rows[3];
    int x;
    float at(int dy, int dx) const { return rows[dy + 1][x + dx]; }
};

void demosaicRow(const RawMosaic& mosaic, const LinearDevelopSettings& s, const Plane& plane, int y, float* pixels)
{
    Window w{{plane.rowAt(y - 1), plane.rowAt(y), plane.rowAt(y + 1)}, 0};
    const auto& m = s.srgbFromCamera;
    const int width = mosaic.width();
    for (int x = 0; x < width; ++x) {
        w.x = x;
        float camera[3];
        const int colour = mosaic.colourAt(x, y);
        camera[colour] = w.at(0, 0);
        if (colour == 1) {
            camera[mosaic.colourAt(x + 1, y)] = 0.5f * (w.at(0, -1) + w.at(0, 1));
            camera[mosaic.colourAt(x, y + 1)] = 0.5f * (w.at(-1, 0) + w.at(1, 0));
        } else {
            camera[1] = 0.25f * (w.at(-1, 0) + w.at(1, 0) + w.at(0, -1) + w.at(0, 1));
            camera[2 - colour] = 0.25f * (w.at(-1, -1) + w.at(-1, 1) + w.at(1, -1) + w.at(1, 1));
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
    if (!settings.draft) {
        demosaicRatioCorrected(mosaic, settings, target);
        return;
    }
    const int height = mosaic.height();
    tbb::parallel_for(tbb::blocked_range<int>(0, height, kStripRows), [&](const tbb::blocked_range<int>& rows) {
        Scratch& scratch = t_scratch;
        const Plane plane(mosaic, settings, rows.begin(), rows.end(), scratch.plane);
        std::vector<float>& pixels = scratch.pixels;
        pixels.resize(4 * static_cast<std::size_t>(mosaic.width()));
        for (int y = rows.begin(); y != rows.end(); ++y) {
            demosaicRow(mosaic, settings, plane, y, pixels.data());
            // The texture's row 0 is the image's bottom row.
            floatToHalf(pixels.data(), target.row(height - 1 - y), pixels.size());
        }
    });
}

} // namespace pipeline::detail
