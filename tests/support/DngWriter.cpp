/*
 * Writes small synthetic DNG files whose raw values follow from a scene described in numbers.
 * `mosaicOf` turns each scene colour into what a camera with the given matrix and light would
 * record, adds noise and clipping, and returns the strip. The tag functions fill a `TiffDirectory`
 * with matching metadata, and its `placed` fixes the offsets and lays out the bytes.
 * `writeBayerDng` joins these into one directory, or into a preview directory that points to the
 * mosaic's own.
 */
#include "support/DngWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

namespace testing_support {

namespace {

using Matrix = std::array<double, 9>;

enum TiffType : std::uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kSRational = 10 };

/// One IFD built in memory: entries sorted by tag, values that do not fit in four bytes laid
/// out after the directory, then the pixel strip.
class TiffDirectory {
public:
    /// Sets the tag's value; a directory holds each tag once.
    void add(std::uint16_t tag, TiffType type, std::uint32_t count, std::vector<std::uint8_t> bytes)
    {
        // A second call for the same tag replaces the first, which lets `writeBayerDng` fill in
        // the sub-directory offset after a placeholder.
        std::erase_if(m_entries, [&](const Entry& e) { return e.tag == tag; });
        m_entries.push_back({tag, type, count, std::move(bytes)});
    }
    void shorts(std::uint16_t tag, std::initializer_list<std::uint16_t> values)
    {
        add(tag, kShort, static_cast<std::uint32_t>(values.size()), bytesOf(values));
    }
    void longs(std::uint16_t tag, std::initializer_list<std::uint32_t> values)
    {
        add(tag, kLong, static_cast<std::uint32_t>(values.size()), bytesOf(values));
    }
    void bytes(std::uint16_t tag, std::vector<std::uint8_t> values)
    {
        const auto count = static_cast<std::uint32_t>(values.size());
        add(tag, kByte, count, std::move(values));
    }
    void ascii(std::uint16_t tag, const std::string& text)
    {
        std::vector<std::uint8_t> data(text.begin(), text.end());
        data.push_back(0);
        add(tag, kAscii, static_cast<std::uint32_t>(data.size()), std::move(data));
    }
    /// Signed or unsigned rationals over a fixed denominator.
    void rationals(std::uint16_t tag, bool isSigned, const std::vector<double>& values, std::int32_t denominator)
    {
        std::vector<std::int32_t> parts;
        for (double v : values) {
            // Each value becomes a numerator and denominator of 32 bits: 0.4567 over 10000 is
            // stored as 4567/10000. The product must fit in a signed 32-bit integer, for unsigned
            // rationals too.
            parts.push_back(static_cast<std::int32_t>(std::lround(v * denominator)));
            parts.push_back(denominator);
        }
        std::vector<std::uint8_t> data(parts.size() * 4);
        std::memcpy(data.data(), parts.data(), data.size());
        add(tag, isSigned ? kSRational : kRational, static_cast<std::uint32_t>(values.size()), std::move(data));
    }

    /// The whole file of this one directory: header, directory, outside values, strip.
    std::vector<std::uint8_t> file(const std::vector<std::uint8_t>& strip)
    {
        // The TIFF header: "II" for little-endian, the number 42, and 8 as the offset of the first
        // directory, which directly follows these eight bytes.
        std::vector<std::uint8_t> out{'I', 'I', 42, 0, 8, 0, 0, 0};
        const auto directory = placed(8, strip);
        out.insert(out.end(), directory.begin(), directory.end());
        return out;
    }

    /// The directory as laid out at file offset `at`, followed by its outside values and strip;
    /// `kStripOffsets` entries are patched with the strip's place.
    std::vector<std::uint8_t> placed(std::uint32_t at, const std::vector<std::uint8_t>& strip)
    {
        // TIFF wants the entries in ascending tag order, while callers add them in any order.
        std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
        // Two bytes for the entry count, twelve for each entry and four for the link to the next
        // directory: ten entries take 2 + 120 + 4 = 126 bytes.
        const std::uint32_t directorySize = 2 + 12 * static_cast<std::uint32_t>(m_entries.size()) + 4;
        std::uint32_t outside = at + directorySize;
        // Values over four bytes go outside, each rounded up to an even length: 5 becomes (5 + 1)
        // & ~1 = 6. This must agree with the padding in the loop below, or the strip offset would
        // miss the strip.
        for (const Entry& e : m_entries)
            if (e.bytes.size() > 4)
                outside += static_cast<std::uint32_t>((e.bytes.size() + 1) & ~std::size_t(1));
        const std::uint32_t stripOffset = outside;
        // The offset takes four bytes and so stays inside its entry. Callers must have added the
        // tag as one long, so that this patch changes neither the directory's size nor the offset
        // just computed.
        for (Entry& e : m_entries)
            if (e.tag == kStripOffsets)
                e.bytes = bytesOf({stripOffset});

        std::vector<std::uint8_t> out;
        append16(out, static_cast<std::uint16_t>(m_entries.size()));
        std::vector<std::uint8_t> values;
        for (const Entry& e : m_entries) {
            append16(out, e.tag);
            append16(out, e.type);
            append32(out, e.count);
            // Short values sit in the entry itself, from its first byte and filled up with zeros:
            // the 16-bit number 16 becomes 16, 0, 0, 0.
            if (e.bytes.size() <= 4) {
                std::vector<std::uint8_t> inline4 = e.bytes;
                inline4.resize(4, 0);
                out.insert(out.end(), inline4.begin(), inline4.end());
                continue;
            }
            // The offset counts from the start of the file, hence `at`. With `at` 8 and a
            // directory of 126 bytes, the first outside value lies at 134.
            append32(out, at + directorySize + static_cast<std::uint32_t>(values.size()));
            values.insert(values.end(), e.bytes.begin(), e.bytes.end());
            // Keeps the next outside value on an even offset, as TIFF requires. The entry's count
            // still gives the unpadded length.
            if (values.size() & 1)
                values.push_back(0);
        }
        // A zero link ends the chain of directories; the mosaic's sub-directory is reached through
        // a tag instead.
        append32(out, 0);
        out.insert(out.end(), values.begin(), values.end());
        out.insert(out.end(), strip.begin(), strip.end());
        return out;
    }

    static constexpr std::uint16_t kStripOffsets = 273;

private:
    struct Entry {
        std::uint16_t tag;
        TiffType type;
        std::uint32_t count;
        std::vector<std::uint8_t> bytes;
    };

    // `T` sets the bytes per value, so it must match the TIFF type written beside it: 16 bits for
    // `kShort`, 32 for `kLong`.
    template <typename T>
    static std::vector<std::uint8_t> bytesOf(std::initializer_list<T> values)
    {
        std::vector<std::uint8_t> data(values.size() * sizeof(T));
        std::memcpy(data.data(), std::data(values), data.size());
        return data;
    }
    static void append16(std::vector<std::uint8_t>& out, std::uint16_t v) { out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
    static void append32(std::vector<std::uint8_t>& out, std::uint32_t v)
    {
        append16(out, std::uint16_t(v));
        append16(out, std::uint16_t(v >> 16));
    }

    std::vector<Entry> m_entries;
};

// The matrix is stored row by row and multiplies a column vector.
std::array<double, 3> multiply(const Matrix& m, const std::array<double, 3>& v)
{
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

/// Linear sRGB → the camera's white-balanced space: the camera's response to the sRGB
/// primaries with each row scaled so that sRGB white gives (1, 1, 1).
Matrix balancedCameraFromSrgb(const Matrix& colorMatrix)
{
    // Linear sRGB to XYZ, with D65 as white.
    constexpr Matrix kXyzFromSrgb{0.412453, 0.357580, 0.180423, 0.212671, 0.715160, 0.072169,
                                  0.019334, 0.119193, 0.950227};
    Matrix out{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                out[3 * i + j] += colorMatrix[3 * i + k] * kXyzFromSrgb[3 * k + j];
        // The row's sum is this channel's response to sRGB white (1, 1, 1), so dividing by it
        // makes white come out as 1. The sum must not be zero.
        const double sum = out[3 * i] + out[3 * i + 1] + out[3 * i + 2];
        for (int j = 0; j < 3; ++j)
            out[3 * i + j] /= sum;
    }
    return out;
}

/// The 16-bit RGGB mosaic of the DngSpec's scene, as the strip's little-endian bytes.
std::vector<std::uint8_t> mosaicOf(const DngSpec& spec)
{
    const auto neutral = cameraNeutral(spec.illuminantKelvin, spec.colorMatrix);
    // Dividing by the strongest channel lets scene white reach the white level in that channel at
    // an exposure scale of 1, while the others stay below or equal to it.
    const double brightest = std::max({neutral[0], neutral[1], neutral[2]});
    const Matrix toCamera = balancedCameraFromSrgb(spec.colorMatrix);
    const double range = spec.whiteLevel - spec.blackLevel;
    // Clipping points are fractions of the range from black to white: with black 1000, white 11000
    // and saturation 6000, the limit is 5000 / 10000 = 0.5. Limits per channel, when given,
    // replace this common one.
    const double saturationAll = spec.saturationLevel ? (*spec.saturationLevel - spec.blackLevel) / range : 1.0;
    std::array<double, 3> saturation{saturationAll, saturationAll, saturationAll};
    if (spec.channelSaturation)
        for (int c = 0; c < 3; ++c)
            saturation[c] = ((*spec.channelSaturation)[c] - spec.blackLevel) / range;
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(spec.width) * spec.height * 2);
    // The fixed seed makes the same spec give the same noise on each run with the same standard
    // library.
    std::mt19937 random(20261215u);
    std::normal_distribution<double> normal;
    for (int y = 0; y < spec.height; ++y) {
        for (int x = 0; x < spec.width; ++x) {
            const SceneColour c = spec.scene ? spec.scene(x, y) : SceneColour{};
            const auto camera = multiply(toCamera, {c.r, c.g, c.b});
            // Finds the photosite's place in the repeating pattern. With a repeat of 2, x = 3 and
            // y = 2 give 0 * 2 + 1 = 1, the second entry, which is green in RGGB. Entries index
            // red, green and blue as 0, 1 and 2.
            const int channel = spec.cfaPattern[std::size_t((y % spec.cfaRepeat) * spec.cfaRepeat + x % spec.cfaRepeat)];
            // Multiplying by the neutral undoes the white balance, giving the raw signal under the
            // chosen light. Scene white in a channel with neutral 0.5, where the strongest is 1,
            // gives a mean of 0.5.
            double mean = camera[channel] * neutral[channel] / brightest * spec.exposureScale;
            // Shot noise grows with the square root of the signal. With 10000 electrons at white,
            // a mean of 0.25 is 2500 electrons with a deviation of 50, or 0.005 of the range. The
            // inner `max` keeps the root from a negative mean, which a saturated scene colour can
            // produce.
            if (spec.electronsAtWhite)
                mean += std::sqrt(std::max(mean, 0.0) / *spec.electronsAtWhite) * normal(random);
            // Clipping follows the shot noise but precedes the read noise, so a clipped photosite
            // still scatters around its saturation level.
            const double level = std::clamp(mean, 0.0, saturation[channel]);
            double read = spec.blackLevel + level * range;
            // Read noise is in raw levels, not fractions. The lower bound is 0 and not the black
            // level, so dark photosites may fall below black.
            if (spec.readNoise)
                read = std::clamp(read + *spec.readNoise * normal(random), 0.0, double(spec.whiteLevel));
            const auto value = static_cast<std::uint16_t>(std::lround(read));
            const std::size_t at = (static_cast<std::size_t>(y) * spec.width + x) * 2;
            // Low byte first, as the "II" header promises.
            strip[at] = static_cast<std::uint8_t>(value);
            strip[at + 1] = static_cast<std::uint8_t>(value >> 8);
        }
    }
    // Written last, so that scene, noise and clipping cannot change them. The coordinates index
    // the strip directly and must lie inside the image.
    for (const auto [x, y] : spec.stuckPhotosites) {
        const std::size_t at = (static_cast<std::size_t>(y) * spec.width + x) * 2;
        strip[at] = static_cast<std::uint8_t>(spec.whiteLevel);
        strip[at + 1] = static_cast<std::uint8_t>(spec.whiteLevel >> 8);
    }
    return strip;
}

} // namespace

// Approximates the CIE xy colour of a black body at `t` kelvin with cubics, in 1/t for x and in x
// for y; the pieces change at 2222 K and 4000 K. At 6500 K they give about (0.3135, 0.3237).
std::array<double, 2> blackBodyChromaticity(double t)
{
    const double x = t <= 4000 ? -0.2661239e9 / (t * t * t) - 0.2343589e6 / (t * t) + 0.8776956e3 / t + 0.179910
                               : -3.0258469e9 / (t * t * t) + 2.1070379e6 / (t * t) + 0.2226347e3 / t + 0.240390;
    const double y = t <= 2222   ? -1.1063814 * x * x * x - 1.34811020 * x * x + 2.18555832 * x - 0.20219683
                     : t <= 4000 ? -0.9549476 * x * x * x - 1.37418593 * x * x + 2.09137015 * x - 0.16748867
                                 : 3.0817580 * x * x * x - 5.87338670 * x * x + 3.75112997 * x - 0.37001483;
    return {x, y};
}

std::array<double, 3> cameraNeutral(double kelvin, const std::array<double, 9>& colorMatrix)
{
    const auto [x, y] = blackBodyChromaticity(kelvin);
    // Turns xy into XYZ with Y = 1: 6500 K gives about (0.968, 1, 1.121). The result is then
    // divided by the camera's green, so green is 1 whatever the matrix's scale.
    const auto camera = multiply(colorMatrix, {x / y, 1.0, (1 - x - y) / y});
    return {camera[0] / camera[1], 1.0, camera[2] / camera[1]};
}

namespace {

// Tags of the camera and its colour: in the first directory, whichever image that holds.
void addCameraTags(TiffDirectory& ifd, const DngSpec& spec)
{
    const auto neutral = cameraNeutral(spec.illuminantKelvin, spec.colorMatrix);
    ifd.ascii(271, spec.make);
    ifd.ascii(272, spec.model);
    ifd.shorts(274, {static_cast<std::uint16_t>(spec.orientation)});
    ifd.bytes(50706, {1, 4, 0, 0});                      // DNGVersion
    ifd.bytes(50707, {1, 1, 0, 0});                      // DNGBackwardVersion
    ifd.ascii(50708, spec.make + " " + spec.model);      // UniqueCameraModel
    // Signed, because colour matrices commonly hold negative entries; the denominator keeps four
    // decimals.
    ifd.rationals(50721, true, {spec.colorMatrix.begin(), spec.colorMatrix.end()}, 10000); // ColorMatrix1
    // An explicit neutral changes only this tag. `mosaicOf` still uses the illuminant, so a spec
    // can state a white balance that differs from the light in the scene.
    if (spec.asShotNeutral)
        ifd.rationals(50728, true, {spec.asShotNeutral->begin(), spec.asShotNeutral->end()}, 1000000);
    else
        ifd.rationals(50728, false, {neutral[0], neutral[1], neutral[2]}, 1000000);       // AsShotNeutral
    if (spec.baselineExposure)
        ifd.rationals(50730, true, {*spec.baselineExposure}, 1000);                       // BaselineExposure
    ifd.shorts(50778, {21});                             // CalibrationIlluminant1: D65
}

// Tags of the mosaic itself, in one strip.
void addMosaicTags(TiffDirectory& ifd, const DngSpec& spec, std::size_t stripBytes)
{
    const auto width = static_cast<std::uint32_t>(spec.width);
    const auto height = static_cast<std::uint32_t>(spec.height);
    ifd.longs(254, {0});                                 // NewSubfileType: the main image
    ifd.longs(256, {width});
    ifd.longs(257, {height});
    ifd.shorts(258, {16});                               // BitsPerSample
    ifd.shorts(259, {1});                                // no compression
    ifd.shorts(262, {32803});                            // PhotometricInterpretation: CFA
    // A placeholder that `placed` overwrites once it knows where the strip lies.
    ifd.longs(TiffDirectory::kStripOffsets, {0});
    ifd.shorts(277, {1});                                // SamplesPerPixel
    ifd.longs(278, {height});                            // RowsPerStrip: one strip
    ifd.longs(279, {static_cast<std::uint32_t>(stripBytes)});
    ifd.shorts(284, {1});                                // PlanarConfiguration
    const auto side = static_cast<std::uint16_t>(spec.cfaRepeat);
    ifd.shorts(33421, {side, side});                     // CFARepeatPatternDim
    // Needs `side` * `side` entries, in the same row order that `mosaicOf` reads.
    ifd.bytes(33422, spec.cfaPattern);                   // CFAPattern
    ifd.bytes(50710, {0, 1, 2});                         // CFAPlaneColor
    ifd.shorts(50711, {1});                              // CFALayout: rectangular
    ifd.shorts(50713, {1, 1});                           // BlackLevelRepeatDim
    // The same two levels that scaled the mosaic, so a reader can map the raw values back to the
    // scene's range.
    ifd.longs(50714, {spec.blackLevel});
    ifd.longs(50717, {spec.whiteLevel});
}

// An 8-bit RGB preview of mid grey, as cameras put first.
std::vector<std::uint8_t> addPreviewTags(TiffDirectory& ifd, const DngSpec& spec)
{
    const auto width = static_cast<std::uint32_t>(spec.previewWidth);
    const auto height = static_cast<std::uint32_t>(spec.previewHeight);
    std::vector<std::uint8_t> strip(std::size_t(width) * height * 3, 118);
    ifd.longs(254, {1});                                 // NewSubfileType: a reduced image
    ifd.longs(256, {width});
    ifd.longs(257, {height});
    // Three shorts take six bytes, so unlike the mosaic's single one they are stored outside the
    // directory.
    ifd.shorts(258, {8, 8, 8});
    ifd.shorts(259, {1});
    ifd.shorts(262, {2});                                // RGB
    ifd.longs(TiffDirectory::kStripOffsets, {0});
    ifd.shorts(277, {3});
    ifd.longs(278, {height});
    ifd.longs(279, {static_cast<std::uint32_t>(strip.size())});
    ifd.shorts(284, {1});
    return strip;
}

bool writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes)
{
    // If the file cannot be opened the stream is already in a failed state, the write does nothing
    // and the result is false.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

bool writeBayerDng(const std::filesystem::path& file, const DngSpec& spec)
{
    const auto strip = mosaicOf(spec);
    // Without a usable preview size, the mosaic and the camera tags share the only directory.
    if (spec.previewWidth <= 0 || spec.previewHeight <= 0) {
        TiffDirectory ifd;
        addCameraTags(ifd, spec);
        addMosaicTags(ifd, spec, strip.size());
        return writeBytes(file, ifd.file(strip));
    }
    // The preview in the first directory, the mosaic in its sub-directory (SubIFDs). The first
    // directory's size does not depend on where the sub-directory goes, so it is laid out twice.
    TiffDirectory first;
    addCameraTags(first, spec);
    const auto previewStrip = addPreviewTags(first, spec);
    // The placeholder has the same type and count as the final offset, so both layouts of the
    // first directory have equal length.
    first.longs(330, {0});
    const auto mosaicAt = static_cast<std::uint32_t>(8 + first.placed(8, previewStrip).size());
    first.longs(330, {mosaicAt});
    TiffDirectory mosaic;
    addMosaicTags(mosaic, spec, strip.size());
    std::vector<std::uint8_t> bytes{'I', 'I', 42, 0, 8, 0, 0, 0};
    const auto firstBytes = first.placed(8, previewStrip);
    // Laid out for `mosaicAt`, so its bytes must come right after the header and the first
    // directory's, as the inserts below place them.
    const auto mosaicBytes = mosaic.placed(mosaicAt, strip);
    bytes.insert(bytes.end(), firstBytes.begin(), firstBytes.end());
    bytes.insert(bytes.end(), mosaicBytes.begin(), mosaicBytes.end());
    return writeBytes(file, bytes);
}

} // namespace testing_support
