#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

// Writers of small image files for decoder tests, built with the same libraries the decoders
// use, so each test states its pixels exactly.
namespace pipeline::io::fixtures {

/// Samples interleaved, rows top to bottom; `bits` 8, 16 or 32 (32 = float).
struct RawPixels {
    int width = 0;
    int height = 0;
    int channels = 3;
    int bits = 8;
    std::vector<std::uint8_t> bytes;

    static RawPixels rgb8(int width, int height, const std::vector<std::uint8_t>& samples);
    static RawPixels rgb16(int width, int height, int channels, const std::vector<std::uint16_t>& samples);
    static RawPixels float32(int width, int height, int channels, const std::vector<float>& samples);
};

/// A baseline JPEG (quality 100, no chroma subsampling) with an optional EXIF orientation and ICC
/// profile.
void writeJpeg(const std::filesystem::path& file, const RawPixels& pixels, int orientation = 0,
               const std::vector<std::uint8_t>& iccProfile = {});

/// A PNG of 8- or 16-bit samples (1–4 channels) with an optional eXIf orientation (before the
/// image data) and ICC profile.
void writePng(const std::filesystem::path& file, const RawPixels& pixels, int orientation = 0,
              const std::vector<std::uint8_t>& iccProfile = {});

enum class TiffLayout { Strips, SeparatePlanes, Tiles };

/// A TIFF of 8/16-bit integer or 32-bit float samples, in the given storage layout. A fourth
/// channel is marked as straight alpha.
void writeTiff(const std::filesystem::path& file, const RawPixels& pixels, TiffLayout layout = TiffLayout::Strips,
               int orientation = 1, const std::vector<std::uint8_t>& iccProfile = {});

/// A TIFF of two 8-bit RGB images: `main` (with `orientation`) in IFD0 and `preview` in IFD1,
/// marked as a reduced image when `markedReduced`.
void writeTiffWithPreview(const std::filesystem::path& file, const RawPixels& main, const RawPixels& preview,
                          int orientation = 1, bool markedReduced = true);

/// An RGB ICC profile with the given primaries and the sRGB curve, serialised by lcms2.
std::vector<std::uint8_t> displayP3Profile();
std::vector<std::uint8_t> srgbProfile();

} // namespace pipeline::io::fixtures
