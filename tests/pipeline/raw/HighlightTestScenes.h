#pragma once

// What the highlight tests develop and measure: generated DNGs pushed past clipping with
// channels that clip apart, masks of where their mosaic clips, and developed pixels in L*a*b*.

#include "ColourDifference.h"
#include "RawTestFiles.h"
#include "pipeline/raw/RawMosaic.h"

#include <QImage>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace raw_tests {

/// Red, green and blue saturate at their own levels, below the declared white for two of them,
/// as many cameras' channels do.
inline constexpr std::array<std::uint16_t, 3> kChannelClip{15400, 16383, 15800};

struct Light {
    const char* name;
    double kelvin;
};
inline constexpr Light kDaylight{"daylight", 5500};
inline constexpr Light kTungsten{"tungsten", 2850};

/// A DNG of `scene` under `light` with channels clipping apart; `gain` scales the scene.
inline testing_support::DngSpec clippingSpec(int width, int height, Light light, double gain,
                                             testing_support::DngScene scene)
{
    testing_support::DngSpec spec{.width = width, .height = height, .illuminantKelvin = light.kelvin};
    spec.channelSaturation = kChannelClip;
    spec.scene = [scene = std::move(scene), gain](int x, int y) {
        const testing_support::SceneColour c = scene(x, y);
        return testing_support::SceneColour{c.r * gain, c.g * gain, c.b * gain};
    };
    return spec;
}

/// How each 2 × 2 cell of a mosaic clips: 0 none, 1 some colours, 2 every colour.
struct ClipMap {
    int width = 0;  ///< cells
    int height = 0; ///< cells
    std::vector<std::uint8_t> state;

    explicit ClipMap(const pipeline::RawMosaic& mosaic)
        : width(mosaic.width() / 2), height(mosaic.height() / 2), state(static_cast<std::size_t>(width) * height)
    {
        for (int cy = 0; cy < height; ++cy) {
            for (int cx = 0; cx < width; ++cx) {
                bool clipped[3] = {};
                for (int i = 0; i < 4; ++i) {
                    const int x = 2 * cx + (i & 1);
                    const int y = 2 * cy + (i >> 1);
                    const int colour = mosaic.colourAt(x, y);
                    const float black = mosaic.blackAt(x, y);
                    const float fraction = (mosaic.row(y)[x] - black) / (mosaic.saturationLevel(colour) - black);
                    clipped[colour] = clipped[colour] || fraction >= 0.99f;
                }
                const int count = clipped[0] + clipped[1] + clipped[2];
                state[static_cast<std::size_t>(cy) * width + cx] = count == 3 ? 2 : count > 0 ? 1 : 0;
            }
        }
    }

    /// Whether every cell within `margin` cells of cell (cx, cy) is in `wanted`.
    bool everywhereAround(int cx, int cy, int margin, std::uint8_t wanted) const
    {
        for (int y = cy - margin; y <= cy + margin; ++y)
            for (int x = cx - margin; x <= cx + margin; ++x)
                if (x < 0 || y < 0 || x >= width || y >= height || state[static_cast<std::size_t>(y) * width + x] != wanted)
                    return false;
        return true;
    }
};

/// The cell of a developed pixel (texture coordinates, row 0 at the bottom) at `reduction`.
inline std::array<int, 2> cellOf(const pipeline::Texture& developed, int x, int y, int reduction)
{
    const int storedRow = developed.height() - 1 - y;
    return {x * reduction / 2, storedRow * reduction / 2};
}

inline std::array<double, 3> labAt(const pipeline::Texture& t, int x, int y)
{
    return labOf(t.pixel(x, y));
}

/// 8-bit sRGB of a linear display value.
inline int srgbByte(float linear)
{
    const double v = std::clamp(static_cast<double>(linear), 0.0, 1.0);
    const double encoded = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return static_cast<int>(std::lround(255 * encoded));
}

/// The developed texture's crop (upright: the texture's top row first) as an image.
inline QImage imageOf(const pipeline::Texture& t, int x0, int top, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            const pipeline::Rgba p = t.pixel(std::clamp(x0 + i, 0, t.width() - 1),
                                             std::clamp(t.height() - 1 - (top + j), 0, t.height() - 1));
            image.setPixel(i, j, qRgb(srgbByte(p.r), srgbByte(p.g), srgbByte(p.b)));
        }
    }
    return image;
}

} // namespace raw_tests
