/*
 * Encodes raw samples into small JPEG, PNG and TIFF files and builds the ICC profiles that can be
 * embedded in them. RawPixels carries the samples as packed bytes in the host's byte order, and
 * the writers find their way through them by width, channels and bits alone. JPEG and PNG share
 * one hand-made EXIF block for the orientation, while TIFF has a tag of its own for it. The
 * writers return void because they use ASSERT; a failure leaves the writer but not the test that
 * called it.
 */
#include "FixtureFiles.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <png.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstring>
#include <fstream>

namespace pipeline::io::fixtures {
namespace {

// Copies the samples as they lie in memory, so 16-bit and float values keep the host's byte order.
// The count is checked with EXPECT because ASSERT cannot be used in a function that returns a
// value.
template <typename T>
RawPixels fromSamples(int width, int height, int channels, int bits, const std::vector<T>& samples)
{
    RawPixels pixels{width, height, channels, bits, {}};
    pixels.bytes.resize(samples.size() * sizeof(T));
    std::memcpy(pixels.bytes.data(), samples.data(), pixels.bytes.size());
    EXPECT_EQ(samples.size(), std::size_t(width) * height * channels);
    return pixels;
}

// A big-endian TIFF block holding IFD0 with one orientation entry.
std::vector<std::uint8_t> exifWithOrientation(int orientation)
{
    // The value sits at the front of its four-byte field, so orientation 6 is stored as 0, 6, 0,
    // 0. The whole block is 8 + 2 + 12 + 4 = 26 bytes.
    return {'M', 'M', 0, 42, 0, 0, 0, 8,                                  // header, IFD0 at 8
            0, 1,                                                         // one entry
            0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, std::uint8_t(orientation), 0, 0, // orientation SHORT
            0, 0, 0, 0};                                                  // no IFD1
}

// The length field counts its own two bytes but not the marker: an EXIF payload of 6 + 26 bytes
// gives 34, stored as 0x00 0x22. Sixteen bits limit the payload to 65533 bytes.
void appendSegment(std::vector<std::uint8_t>& out, std::uint8_t marker, const std::vector<std::uint8_t>& payload)
{
    const std::size_t length = payload.size() + 2;
    out.insert(out.end(), {0xFF, marker, std::uint8_t(length >> 8), std::uint8_t(length & 0xFF)});
    out.insert(out.end(), payload.begin(), payload.end());
}

// Takes over the profile and closes it, so the caller must not use the handle afterwards. The
// first save, without a buffer, only asks for the size.
std::vector<std::uint8_t> saveProfile(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

std::vector<std::uint8_t> rgbProfile(const cmsCIExyYTRIPLE& primaries)
{
    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    // In the order lcms2 expects for type 4: gamma, a, b, c, d. From d upwards the curve is (a·x +
    // b)^gamma, below it c·x; 0.5 gives about 0.214, and 0.04 gives 0.04 / 12.92, about 0.0031.
    const double srgbCurve[] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    auto bytes = saveProfile(cmsCreateRGBProfile(&d65, &primaries, curves));
    // All three channels point to this one curve, so it is freed once, after the profile has been
    // serialised and closed.
    cmsFreeToneCurve(curve);
    return bytes;
}

} // namespace

RawPixels RawPixels::rgb8(int width, int height, const std::vector<std::uint8_t>& samples)
{
    return fromSamples(width, height, 3, 8, samples);
}
RawPixels RawPixels::rgb16(int width, int height, int channels, const std::vector<std::uint16_t>& samples)
{
    return fromSamples(width, height, channels, 16, samples);
}
RawPixels RawPixels::float32(int width, int height, int channels, const std::vector<float>& samples)
{
    return fromSamples(width, height, channels, 32, samples);
}

void writeJpeg(const std::filesystem::path& file, const RawPixels& pixels, int orientation,
               const std::vector<std::uint8_t>& iccProfile)
{
    // The encoder is told TJPF_RGB with a pitch of 0, so the samples must also be three per pixel
    // with no padding between rows.
    ASSERT_EQ(pixels.bits, 8);
    tjhandle handle = tjInitCompress();
    unsigned char* encoded = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(tjCompress2(handle, pixels.bytes.data(), pixels.width, 0, pixels.height, TJPF_RGB, &encoded, &size,
                          TJSAMP_444, 100, 0), 0) << tjGetErrorStr2(handle);
    // The file is put together by hand: start marker, then the optional EXIF and ICC segments,
    // then the encoder's stream. The metadata thus comes before everything the encoder wrote.
    std::vector<std::uint8_t> out = {0xFF, 0xD8};
    if (orientation > 0) {
        std::vector<std::uint8_t> app1 = {'E', 'x', 'i', 'f', 0, 0};
        const auto exif = exifWithOrientation(orientation);
        app1.insert(app1.end(), exif.begin(), exif.end());
        appendSegment(out, 0xE1, app1);
    }
    if (!iccProfile.empty()) {
        // The signature ends with "chunk 1 of 1", so the profile must fit in a single segment with
        // these 14 bytes: at most 65519 bytes.
        std::vector<std::uint8_t> app2 = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1};
        app2.insert(app2.end(), iccProfile.begin(), iccProfile.end());
        appendSegment(out, 0xE2, app2);
    }
    out.insert(out.end(), encoded + 2, encoded + size); // the encoder's stream after its SOI
    tjFree(encoded);
    tjDestroy(handle);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

void writePng(const std::filesystem::path& file, const RawPixels& pixels, int orientation,
              const std::vector<std::uint8_t>& iccProfile)
{
    ASSERT_TRUE(pixels.bits == 8 || pixels.bits == 16);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    // Indexed by the number of channels, 1 to 4; entry 0 is only filler.
    static constexpr int kColourTypes[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                           PNG_COLOR_TYPE_RGBA};
    png_set_IHDR(png, info, pixels.width, pixels.height, pixels.bits, kColourTypes[pixels.channels],
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!iccProfile.empty())
        png_set_iCCP(png, info, "fixture", 0, iccProfile.data(), static_cast<png_uint_32>(iccProfile.size()));
    auto exif = exifWithOrientation(orientation);
    if (orientation > 0)
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(exif.size()), exif.data());
    // Writes the chunks set so far, which is why the profile and the orientation are attached
    // before this call.
    png_write_info(png, info);
    // PNG stores 16-bit samples with the high byte first, and the samples are in host order, so
    // this swap presumes a little-endian host.
    if (pixels.bits == 16)
        png_set_swap(png);
    const std::size_t rowBytes = std::size_t(pixels.width) * pixels.channels * pixels.bits / 8;
    for (int y = 0; y < pixels.height; ++y)
        png_write_row(png, pixels.bytes.data() + y * rowBytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

void writeTiff(const std::filesystem::path& file, const RawPixels& pixels, TiffLayout layout, int orientation,
               const std::vector<std::uint8_t>& iccProfile)
{
    TIFF* tiff = TIFFOpen(file.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    const bool separate = layout == TiffLayout::SeparatePlanes;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, pixels.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, pixels.height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, pixels.channels);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, pixels.bits);
    // The bit depth alone tells floats from integers: 32 means float.
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, pixels.bits == 32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, pixels.channels >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    // With two or four channels the last one is declared as alpha not multiplied into the colour;
    // otherwise a reader would meet an extra sample of unstated meaning.
    if (pixels.channels == 4 || pixels.channels == 2) {
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (!iccProfile.empty())
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(iccProfile.size()), iccProfile.data());

    const std::size_t sampleBytes = pixels.bits / 8;
    const std::size_t pixelBytes = sampleBytes * pixels.channels;
    if (layout == TiffLayout::Tiles) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
        std::vector<std::uint8_t> tile(16 * 16 * pixelBytes);
        for (int ty = 0; ty < pixels.height; ty += 16)
            for (int tx = 0; tx < pixels.width; tx += 16) {
                // The buffer is reused, and tiles at the right and bottom edges are only partly
                // filled. At width 20 the second tile has 4 columns of picture and 12 of padding,
                // which would otherwise show the previous tile's pixels.
                std::fill(tile.begin(), tile.end(), 0);
                for (int y = ty; y < std::min(pixels.height, ty + 16); ++y)
                    for (int x = tx; x < std::min(pixels.width, tx + 16); ++x)
                        std::memcpy(&tile[((y - ty) * 16 + (x - tx)) * pixelBytes],
                                    &pixels.bytes[(std::size_t(y) * pixels.width + x) * pixelBytes], pixelBytes);
                TIFFWriteTile(tiff, tile.data(), tx, ty, 0, 0);
            }
    } else {
        // Two rows per strip make even a small picture span several strips: 5 rows take 3.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 2);
        std::vector<std::uint8_t> row(pixels.width * pixelBytes);
        const int planes = separate ? pixels.channels : 1;
        // A plane is written from top to bottom before the next begins, because libtiff needs the
        // rows of a compressed strip in sequence. Interleaved samples count as one plane.
        for (int plane = 0; plane < planes; ++plane)
            for (int y = 0; y < pixels.height; ++y) {
                const std::uint8_t* source = &pixels.bytes[std::size_t(y) * pixels.width * pixelBytes];
                if (!separate) {
                    TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(source), y, 0);
                    continue;
                }
                // Gathers one channel out of the interleaved row. For 16-bit RGB, plane 2 of pixel
                // 3 is read at byte 3 × 6 + 2 × 2 = 22 and stored at byte 6.
                for (int x = 0; x < pixels.width; ++x)
                    std::memcpy(&row[x * sampleBytes], source + x * pixelBytes + plane * sampleBytes, sampleBytes);
                TIFFWriteScanline(tiff, row.data(), y, static_cast<std::uint16_t>(plane));
            }
    }
    TIFFClose(tiff);
}

void writeTiffWithPreview(const std::filesystem::path& file, const RawPixels& main, const RawPixels& preview,
                          int orientation, bool markedReduced)
{
    TIFF* tiff = TIFFOpen(file.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    for (const RawPixels* pixels : {&main, &preview}) {
        ASSERT_EQ(pixels->channels, 3);
        ASSERT_EQ(pixels->bits, 8);
        // The preview is recognised by its address. Unmarked, it gets type 0 like the main image
        // and looks like an ordinary second page.
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, pixels == &preview && markedReduced ? FILETYPE_REDUCEDIMAGE : 0);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, pixels->width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, pixels->height);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // Both images get the same orientation, the preview included.
        TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
        for (int y = 0; y < pixels->height; ++y)
            TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(&pixels->bytes[std::size_t(y) * pixels->width * 3]), y, 0);
        // Closes the current directory and starts an empty one, so the next image has to set all
        // its tags again.
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
}

// Shares the white point, the curve and the blue primary with srgbProfile; only red and green
// differ, so a pure blue has the same chromaticity in both.
std::vector<std::uint8_t> displayP3Profile()
{
    return rgbProfile({{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}});
}

std::vector<std::uint8_t> srgbProfile()
{
    return rgbProfile({{0.640, 0.330, 1.0}, {0.300, 0.600, 1.0}, {0.150, 0.060, 1.0}});
}

} // namespace pipeline::io::fixtures
