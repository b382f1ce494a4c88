#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

/// A colour in linear sRGB: how a surface looks once the picture is balanced for its light.
struct SceneColour {
    double r = 0.18, g = 0.18, b = 0.18;
};

/// The scene at stored pixel (x, y), counted from the stored image's top-left corner.
using DngScene = std::function<SceneColour(int x, int y)>;

/// The XYZ → camera matrix of our made-up test camera (rows: red, green, blue), positive
/// responses to every light from 2000 K to 50 000 K.
inline constexpr std::array<double, 9> kTestColorMatrix{0.70, -0.08, -0.10, -0.40, 1.25, 0.20, -0.08, 0.22, 0.60};

/// What a generated DNG holds.
struct DngSpec {
    int width = 64;
    int height = 48;
    /// The light on the scene, on the black-body locus; AsShotNeutral is made from it.
    double illuminantKelvin = 5000;
    int orientation = 1;
    std::optional<double> baselineExposure;
    std::uint16_t blackLevel = 256;
    std::uint16_t whiteLevel = 16383;
    /// Raw level of a white surface in the brightest channel, as a fraction of the range.
    double exposureScale = 1.0;
    /// The raw level the sensor saturates at, when below `whiteLevel`: the data clip there while
    /// the file still declares `whiteLevel`, as many cameras' files do.
    std::optional<std::uint16_t> saturationLevel;
    /// Shot noise: the electrons a photosite collects at the white level. Each photosite then
    /// reads its mean level plus the Poisson spread of its count (Gaussian, from a fixed seed,
    /// so a spec always writes the same file). None: noiseless.
    std::optional<double> electronsAtWhite;
    /// Per colour (red, green, blue): the level each channel saturates at, as sensors whose
    /// channels clip apart; overrides `saturationLevel`.
    std::optional<std::array<std::uint16_t, 3>> channelSaturation;
    /// Read noise: the spread (raw units, Gaussian, fixed seed) the read-out adds to every
    /// photosite after the sensor clips, so that saturated photosites scatter about their level as
    /// real cameras' do instead of sitting on it. None: no read noise.
    std::optional<double> readNoise;
    /// Photosites (x, y) stuck at the white level, as a sensor's hot pixels read.
    std::vector<std::array<int, 2>> stuckPhotosites;
    /// Written as AsShotNeutral instead of the illuminant's neutral, as signed rationals so that
    /// a camera's "auto" marker (a negative first value) can be written; the mosaic still
    /// follows the illuminant.
    std::optional<std::array<double, 3>> asShotNeutral;
    DngScene scene;      ///< empty: 18 % grey everywhere
    std::array<double, 9> colorMatrix = kTestColorMatrix;
    /// The colour filter pattern's side and its colours row by row (0 red, 1 green, 2 blue):
    /// RGGB by default. A 6 × 6 X-Trans pattern writes what Fujifilm's X-Trans cameras' DNGs
    /// declare, which this program does not develop.
    int cfaRepeat = 2;
    std::vector<std::uint8_t> cfaPattern = {0, 1, 1, 2};
    std::string make = "Vellomarine";
    std::string model = "Test Camera";
    /// A positive size puts an 8-bit RGB preview of that size first, with the mosaic in a
    /// sub-directory, as cameras write their DNGs; otherwise the mosaic is the only image.
    int previewWidth = 0;
    int previewHeight = 0;
};

/// Writes an uncompressed 16-bit Bayer DNG (RGGB), optionally after a preview, with the tags RAW
/// readers need: DNG version, CFA pattern and its repeat, black and white levels, ColorMatrix1
/// with a D65 calibration illuminant, AsShotNeutral, orientation, an optional BaselineExposure,
/// make, model and unique camera model. Returns false when the file cannot be written.
bool writeBayerDng(const std::filesystem::path& file, const DngSpec& spec);

/// The chromaticity of a black-body light (Kim et al.'s cubic fit, 1667 … 25 000 K): an
/// estimate independent of the isotherm table the decoder uses.
std::array<double, 2> blackBodyChromaticity(double kelvin);

/// The camera's response to a grey surface under a black-body light, green = 1.
std::array<double, 3> cameraNeutral(double kelvin, const std::array<double, 9>& colorMatrix = kTestColorMatrix);

} // namespace testing_support
