/*
 * Turns a decoded image into an upright half-float texture along one of two paths. A quarter turn
 * at full size collects each upright row from the stored pixels, then converts and stores it
 * whole. Everything else goes by stored rows: they are converted, averaged into blocks and placed
 * where the orientation puts them. Both paths share the image, converter and mapping read-only
 * between parallel tasks, while row buffers belong to one task.
 */
#include "pipeline/io/TextureWriter.h"

#include "pipeline/io/LinearRowConverter.h"
#include "pipeline/io/Orientation.h"
#include "pipeline/engine/detail/HalfConversion.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace pipeline::io {
namespace {

// Stored rows per task: enough to amortise scheduling; in quarter-turn orientations a task's
// rows become neighbouring columns, so a few cache lines per texture row are shared at most.
constexpr int kRowsPerTask = 32;

// Rounds up, so leftover pixels get a block of their own: length 10 with factor 4 gives 13 / 4 =
// 3, the last block holding 2.
int reducedLength(int length, int factor) { return (length + factor - 1) / factor; }

// Averages `factor` stored rows block by block into one reduced row.
class RowReducer {
public:
    // Keeps references, so the image and converter must outlive the reducer. The interleaving
    // buffer stays empty for interleaved images, whose stored row is handed back without touching
    // it.
    RowReducer(const StoredImage& image, const LinearRowConverter& converter, int factor)
        : m_image(image), m_converter(converter), m_factor(factor)
        , m_reducedWidth(reducedLength(image.width, factor))
        , m_stored(static_cast<std::size_t>(image.width) * 4)
        , m_reduced(static_cast<std::size_t>(m_reducedWidth) * 4)
        , m_interleaved(image.planes.empty() ? 0
                                             : static_cast<std::size_t>(image.width) * image.samplesPerPixel
                                                   * bytesPerSample(image.sampleType)) {}

    /// Reduced row `r`; the pointer stays valid until the next call.
    float* row(int r)
    {
        if (m_factor == 1) {
            m_converter.convert(m_image.interleavedRow(r, m_interleaved.data()), m_stored.data());
            return m_stored.data();
        }
        // The sums build up in a buffer reused from the previous call.
        std::fill(m_reduced.begin(), m_reduced.end(), 0.0f);
        const int first = r * m_factor;
        const int last = std::min(m_image.height, first + m_factor);
        for (int y = first; y < last; ++y) {
            m_converter.convert(m_image.interleavedRow(y, m_interleaved.data()), m_stored.data());
            // The converted samples are already linear and premultiplied, so a plain sum weights
            // colour by coverage and transparent pixels don't bleed into the average.
            for (int x = 0; x < m_image.width; ++x)
                for (int c = 0; c < 4; ++c)
                    m_reduced[(x / m_factor) * 4 + c] += m_stored[x * 4 + c];
        }
        for (int bx = 0; bx < m_reducedWidth; ++bx) {
            // Blocks at the right and bottom edges may be cut short, so the divisor is the real
            // pixel count. With a 10 x 10 image and factor 4, the corner block has 10 - 8 = 2
            // columns and 2 rows, hence a scale of 1/4; dividing by 16 would darken it.
            const int columns = std::min(m_image.width, (bx + 1) * m_factor) - bx * m_factor;
            const float scale = 1.0f / float(columns * (last - first));
            for (int c = 0; c < 4; ++c)
                m_reduced[bx * 4 + c] *= scale;
        }
        return m_reduced.data();
    }

private:
    const StoredImage& m_image;
    const LinearRowConverter& m_converter;
    int m_factor;
    int m_reducedWidth;
    std::vector<float> m_stored;
    std::vector<float> m_reduced;
    std::vector<std::uint8_t> m_interleaved; // a planar image's row
};

void reversePixels(float* rgba, int width)
{
    for (int left = 0, right = width - 1; left < right; ++left, --right)
        std::swap_ranges(rgba + 4 * left, rgba + 4 * left + 4, rgba + 4 * right);
}

// Places reduced stored row `r` into the texture. Orientations 1–4 keep rows as rows (possibly
// mirrored); 5–8 scatter the row down a column.
void placeRow(float* rgba, int r, const UprightMapping& mapping, Texture& texture)
{
    const int width = mapping.storedWidth;
    const int topDownToBottomUp = texture.height() - 1;
    int u = 0;
    int v = 0;
    if (!orientationSwapsAxes(mapping.orientation)) {
        // Where the row's first pixel lands tells whether the row is mirrored: u is 0 when it
        // isn't. The reversal happens in the caller's buffer.
        mapping.map(0, r, u, v);
        if (u != 0)
            reversePixels(rgba, width);
        // The mapping counts v from the top but texture row 0 is the bottom: at height 100, v = 0
        // goes to row 99.
        pipeline::detail::floatToHalf(rgba, texture.row(topDownToBottomUp - v), static_cast<std::size_t>(width) * 4);
        return;
    }
    // Neighbours in the stored row land in different texture rows, so each pixel is converted
    // alone. Only reduced images get here, as full-size turns are gathered instead.
    for (int x = 0; x < width; ++x) {
        mapping.map(x, r, u, v);
        pipeline::detail::floatToHalf(rgba + 4 * x, texture.row(topDownToBottomUp - v) + 4 * u, 4);
    }
}

// Copies the stored pixels of upright row v (top-down) into one contiguous run, so that a
// quarter-turned image converts and stores whole rows instead of scattering single pixels.
void gatherUprightRow(const StoredImage& image, const UprightMapping& mapping, int v, int uprightWidth,
                      std::uint8_t* out)
{
    const std::size_t pixelBytes = image.samplesPerPixel * bytesPerSample(image.sampleType);
    int x = 0;
    int y = 0;
    for (int u = 0; u < uprightWidth; ++u, out += pixelBytes) {
        mapping.storedPosition(u, v, x, y);
        // Planar images keep their samples in the planes, not in the buffer that row() points
        // into.
        if (!image.planes.empty()) {
            image.copyPixel(x, y, out);
            continue;
        }
        const std::uint8_t* from = image.row(y) + x * pixelBytes;
        if (pixelBytes == 3) {
            out[0] = from[0], out[1] = from[1], out[2] = from[2];
            continue;
        }
        std::memcpy(out, from, pixelBytes);
    }
}

void writeTurnedByGathering(const StoredImage& image, const LinearRowConverter& converter,
                            const UprightMapping& mapping, Texture& texture)
{
    const int width = texture.width();
    const std::size_t pixelBytes = image.samplesPerPixel * bytesPerSample(image.sampleType);
    tbb::parallel_for(tbb::blocked_range<int>(0, texture.height(), kRowsPerTask), [&](const tbb::blocked_range<int>& rows) {
        std::vector<std::uint8_t> gathered(static_cast<std::size_t>(width) * pixelBytes);
        std::vector<float> rgba(static_cast<std::size_t>(width) * 4);
        for (int v = rows.begin(); v != rows.end(); ++v) {
            gatherUprightRow(image, mapping, v, width, gathered.data());
            // The width is passed because a gathered row is as long as the upright image is wide:
            // a 6000 x 4000 image turned upright has rows of 4000 pixels.
            converter.convert(gathered.data(), rgba.data(), width);
            pipeline::detail::floatToHalf(rgba.data(), texture.row(texture.height() - 1 - v), rgba.size());
        }
    });
}

} // namespace

void uprightReducedSize(const StoredImage& image, int reductionFactor, int& width, int& height)
{
    // A factor of zero or less counts as 1, which also keeps the division valid.
    const int factor = std::max(1, reductionFactor);
    width = reducedLength(image.width, factor);
    height = reducedLength(image.height, factor);
    // Swapped after rounding: 4001 x 3000 with factor 2 becomes 2001 x 1500, then 1500 x 2001.
    if (orientationSwapsAxes(image.orientation))
        std::swap(width, height);
}

std::shared_ptr<Texture> writeTexture(const StoredImage& image, int reductionFactor, std::string* note)
{
    const int factor = std::max(1, reductionFactor);
    int width = 0;
    int height = 0;
    uprightReducedSize(image, factor, width, height);
    auto texture = Texture::makeUninitialized(width, height); // every pixel is written below
    const LinearRowConverter converter(image);
    if (note)
        *note = converter.note();
    // Built from the reduced size, so placeRow can pass reduced coordinates straight in.
    const UprightMapping mapping{sanitizedOrientation(image.orientation), reducedLength(image.width, factor),
                                 reducedLength(image.height, factor)};
    if (factor == 1 && orientationSwapsAxes(mapping.orientation)) {
        writeTurnedByGathering(image, converter, mapping, *texture);
        return texture;
    }

    tbb::parallel_for(tbb::blocked_range<int>(0, mapping.storedHeight, kRowsPerTask),
                      [&](const tbb::blocked_range<int>& rows) {
                          // One reducer per task, since its buffers are overwritten by each row.
                          // Tasks need no lock: different stored rows map to different texture
                          // pixels.
                          RowReducer reducer(image, converter, factor);
                          for (int r = rows.begin(); r != rows.end(); ++r)
                              placeRow(reducer.row(r), r, mapping, *texture);
                      });
    return texture;
}

} // namespace pipeline::io
