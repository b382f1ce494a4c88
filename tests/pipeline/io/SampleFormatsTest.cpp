/*
 * Tests the pixels and sizes that decoding gives for different sample types, layouts, colour
 * profiles and reduced requests. Most tests write a small file with known samples, decode it and
 * compare single texture pixels with linear, alpha-premultiplied sRGB values worked out here; the
 * rest decode sample photos and check sizes. Reduced requests name the smallest acceptable long
 * edge, which may be met by scaling the image or, when allowed, by an embedded thumbnail, while
 * the reported full size stays that of the photo. The last test expects oversized images to be
 * refused with their own error kind.
 */
#include "pipeline/io/ImageDecoder.h"

#include "DecodedPixels.h"
#include "FixtureFiles.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace pipeline::io {
namespace {

using fixtures::RawPixels;

using testing_support::kTestData;

using fixtures::pixelFromTop;

// The obvious reference: the sRGB decoding curve on a normalised sample.
float srgbToLinear(double encoded)
{
    // The curve is a straight line near black and a power above it: 0.5 decodes to about 0.214.
    // The work is done in double and narrowed once at the end, so the reference adds little
    // rounding of its own.
    return float(encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4));
}

// The allowance grows with the expected value, plus a small floor so that an expected 0 is not
// held to exact equality. With 0.5 and a tolerance of 2e-3 it is 0.001 + 0.00002 = 0.00102.
void expectPixelRelative(const std::array<float, 4>& actual, const std::array<float, 4>& expected, float relativeTolerance)
{
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(actual[c], expected[c], relativeTolerance * std::abs(expected[c]) + 2e-5f)
            << "channel " << c;
}

// Records a failure and returns zeros when decoding fails. GoogleTest's ASSERT macros return
// without a value, so they cannot be used in a function that returns an array; the early return
// keeps the missing result from being dereferenced.
std::array<float, 4> decodeFirstPixel(const std::filesystem::path& file)
{
    const auto decoded = decodeImageFile(file);
    EXPECT_TRUE(decoded.has_value()) << (decoded ? "" : decoded.error().detail);
    if (!decoded)
        return {};
    return pixelFromTop(*decoded->texture, 0, 0);
}

// 16-bit samples that 8 bits cannot express: the decoder must keep them.
const std::vector<std::uint16_t> kDeepRgba = {1000, 32768, 65535, 32768, /* second pixel */ 0, 0, 0, 0};

// The colour is decoded to linear light first and multiplied by alpha afterwards; alpha itself
// does not go through the curve. Full blue therefore comes out equal to alpha.
TEST(SampleFormats, SixteenBitPngKeepsItsPrecisionAndPremultipliesAlpha)
{
    testing_support::TempFolder folder;
    fixtures::writePng(folder / "deep.png", RawPixels::rgb16(2, 1, 4, kDeepRgba));
    // 32768 lies between the 8-bit codes 127 and 128, which widen to 32639 and 32896. Either would
    // put alpha about 0.002 off, twice the allowance, so a decoder that drops to 8 bits fails
    // here.
    const float alpha = 32768 / 65535.0f;
    expectPixelRelative(decodeFirstPixel(folder / "deep.png"),
                {srgbToLinear(1000 / 65535.0) * alpha, srgbToLinear(32768 / 65535.0) * alpha, alpha, alpha}, 2e-3f);
}

// Writes the same kinds of samples as strips, tiles and separate planes, and expects the layout to
// make no difference to the pixels. Integer samples go through the sRGB curve, float samples do
// not, and images without an alpha channel come out with alpha 1.
TEST(SampleFormats, TiffSampleTypesAndLayouts)
{
    struct Case {
        const char* name;
        RawPixels pixels;
        fixtures::TiffLayout layout;
        std::array<float, 4> expected;
    };
    const float alpha = 32768 / 65535.0f;
    const std::array<float, 4> deepExpected = {srgbToLinear(1000 / 65535.0) * alpha,
                                               srgbToLinear(32768 / 65535.0) * alpha, alpha, alpha};
    // Float samples are linear light and may leave [0, 1]: nothing clips them.
    const std::vector<float> floats = {2.5f, -0.125f, 0.5f, 0.25f, 0.75f, 1.0f};
    const std::vector<std::uint8_t> bytes = {255, 128, 0, 10, 20, 30};
    std::vector<float> wideFloats;
    std::vector<std::uint8_t> wideBytes;
    // Just the first three values are copied, so the 800 pixels share one colour and any of them
    // can be checked against it. 40 × 20 needs 3 × 2 tiles, the right and bottom ones partly
    // filled.
    for (int i = 0; i < 40 * 20; ++i) { // larger than one 16 × 16 tile
        wideFloats.insert(wideFloats.end(), floats.begin(), floats.begin() + 3);
        wideBytes.insert(wideBytes.end(), bytes.begin(), bytes.begin() + 3);
    }
    const Case cases[] = {
        {"16-bit strips", RawPixels::rgb16(2, 1, 4, kDeepRgba), fixtures::TiffLayout::Strips, deepExpected},
        {"16-bit planes", RawPixels::rgb16(2, 1, 4, kDeepRgba), fixtures::TiffLayout::SeparatePlanes, deepExpected},
        {"float strips", RawPixels::float32(2, 1, 3, floats), fixtures::TiffLayout::Strips, {2.5f, -0.125f, 0.5f, 1}},
        {"float tiles", RawPixels::float32(40, 20, 3, wideFloats), fixtures::TiffLayout::Tiles, {2.5f, -0.125f, 0.5f, 1}},
        {"8-bit planes", RawPixels::rgb8(40, 20, wideBytes), fixtures::TiffLayout::SeparatePlanes,
         {1.0f, srgbToLinear(128 / 255.0), 0, 1}},
    };
    testing_support::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder / (std::string(c.name) + ".tif");
        fixtures::writeTiff(file, c.pixels, c.layout);
        const auto decoded = decodeImageFile(file);
        ASSERT_TRUE(decoded.has_value()) << decoded.error().detail;
        EXPECT_EQ(decoded->texture->width(), c.pixels.width);
        EXPECT_EQ(decoded->texture->height(), c.pixels.height);
        expectPixelRelative(pixelFromTop(*decoded->texture, 0, 0), c.expected, 2e-3f);
        // The bottom-left pixel shows whether later data lands in the right place: in the tiled
        // image, row 19 belongs to the second row of tiles. For the images of height 1 this is the
        // same pixel as above.
        expectPixelRelative(pixelFromTop(*decoded->texture, 0, c.pixels.height - 1), c.expected, 2e-3f);
    }
}

TEST(SampleFormats, TiffOrientationTagIsApplied)
{
    testing_support::TempFolder folder;
    // 2 × 1: red then blue; orientation 8 turns the stored row into the left column, bottom up.
    fixtures::writeTiff(folder / "turned.tif", RawPixels::rgb8(2, 1, {255, 0, 0, 0, 0, 255}),
                        fixtures::TiffLayout::Strips, 8);
    const auto decoded = decodeImageFile(folder / "turned.tif");
    ASSERT_TRUE(decoded.has_value());
    // The size is asserted before the pixels are read, because row 1 exists only if the turn was
    // applied.
    ASSERT_EQ(decoded->texture->width(), 1);
    ASSERT_EQ(decoded->texture->height(), 2);
    // Red was stored first, so it ends at the bottom of the column and blue at the top.
    expectPixelRelative(pixelFromTop(*decoded->texture, 0, 1), {1, 0, 0, 1}, 1e-3f);
    expectPixelRelative(pixelFromTop(*decoded->texture, 0, 0), {0, 0, 1, 1}, 1e-3f);
}

// Covers a wide-gamut profile at 8 and 16 bits and in a JPEG, a profile on float samples, and a
// profile that cannot be parsed. The result may leave [0, 1], since linear sRGB is the working
// space and not a limit.
TEST(SampleFormats, EmbeddedProfilesAreConvertedToLinearSrgb)
{
    // Display P3's pure red lies outside sRGB: in linear sRGB it is about (1.2249, -0.0420, -0.0197).
    const std::array<float, 4> p3Red = {1.2249f, -0.0420f, -0.0197f, 1};
    testing_support::TempFolder folder;
    fixtures::writePng(folder / "p3-8.png", RawPixels::rgb8(1, 1, {255, 0, 0}), 0, fixtures::displayP3Profile());
    fixtures::writePng(folder / "p3-16.png", RawPixels::rgb16(1, 1, 3, {65535, 0, 0}), 0, fixtures::displayP3Profile());
    // One flat colour over a whole 8 × 8 block, the unit JPEG compresses, leaves no detail for the
    // lossy coding to disturb.
    fixtures::writeJpeg(folder / "p3.jpg", RawPixels::rgb8(8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 0)), 0,
                        fixtures::displayP3Profile());
    // Float samples with a profile go through lcms2's own transform.
    fixtures::writeTiff(folder / "srgb-float.tif", RawPixels::float32(1, 1, 3, {0.5f, 1.0f, 0.0f}),
                        fixtures::TiffLayout::Strips, 1, fixtures::srgbProfile());

    for (const char* name : {"p3-8.png", "p3-16.png"}) {
        SCOPED_TRACE(name);
        const auto pixel = decodeFirstPixel(folder / name);
        // The allowance is absolute, yet tight enough to notice clipping: cutting the pixel to [0,
        // 1] would move red by 0.22 and green by 0.042, both beyond 0.01.
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(pixel[c], p3Red[c], 0.01f) << "channel " << c;
    }
    // With an sRGB profile a float 0.5 is an encoded value and becomes about 0.214, unlike the
    // floats without a profile in the layout test, which are taken as linear already.
    expectPixelRelative(decodeFirstPixel(folder / "srgb-float.tif"), {srgbToLinear(0.5), 1, 0, 1}, 5e-3f);
    // Black stays black through the profile.
    expectPixelRelative(decodeFirstPixel(folder / "p3.jpg"), {0, 0, 0, 1}, 0);
    // A profile that does not parse is ignored: the samples read as sRGB.
    fixtures::writeJpeg(folder / "bad-icc.jpg", RawPixels::rgb8(8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 128)), 0,
                        {1, 2, 3, 4, 5, 6, 7, 8});
    // Code 128 decodes to about 0.216, so the 2 % allowance is about 0.0043. One code step here is
    // about 0.0037: JPEG may be off by one code but not by two.
    const float grey = srgbToLinear(128 / 255.0);
    expectPixelRelative(decodeFirstPixel(folder / "bad-icc.jpg"), {grey, grey, grey, 1}, 0.02f);
}

TEST(SampleFormats, ReducedDecodesAverageInLinearLight)
{
    testing_support::TempFolder folder;
    // 4 × 2: left half black, right half white; reduced by 2, each output pixel averages a
    // 2 × 2 block: linear 0 and 1, never the sRGB-encoded mean.
    std::vector<std::uint8_t> samples;
    // Each row of four reads black, white, white, black, so either 2 × 2 block holds two black and
    // two white pixels.
    for (int i = 0; i < 8; ++i)
        samples.insert(samples.end(), 3, (i % 4) == 1 || (i % 4) == 2 ? 255 : 0);
    fixtures::writePng(folder / "stripes.png", RawPixels::rgb8(4, 2, samples));
    DecodeOptions options;
    // Halving the long edge of 4 gives exactly 2, which still meets the request.
    options.minimumLongEdge = 2;
    const auto decoded = decodeImageFile(folder / "stripes.png", options);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->texture->width(), 2);
    EXPECT_EQ(decoded->texture->height(), 1);
    EXPECT_EQ(decoded->fullWidth, 4);
    EXPECT_EQ(decoded->fullHeight, 2);
    // Two linear 0s and two linear 1s average to 0.5. Averaging the encoded samples and decoding
    // afterwards would give about 0.21.
    expectPixelRelative(pixelFromTop(*decoded->texture, 0, 0), {0.5f, 0.5f, 0.5f, 1}, 1e-3f);
}

// The request is a lower bound, so the scale chosen is the smallest one whose long edge still
// reaches it. A request beyond the photo's own size, such as 6000 for 5184, gives the full image
// and no enlargement.
TEST(SampleFormats, ReducedJpegUsesDctScalingAndKeepsTheLongEdge)
{
    struct Case {
        int minimumLongEdge;
        int width; // upright
        int height;
    };
    // canon_eos_1300d is 5184 × 3456: scaled by 1/8 it is 648 × 432; 1000 needs 2/8 → 1296 × 864.
    for (const Case& expected : {Case{640, 648, 432}, Case{1000, 1296, 864}, Case{6000, 5184, 3456}}) {
        SCOPED_TRACE(expected.minimumLongEdge);
        DecodeOptions options;
        options.minimumLongEdge = expected.minimumLongEdge;
        const auto decoded = decodeImageFile(kTestData / "jpeg/canon_eos_1300d.jpg", options);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->texture->width(), expected.width);
        EXPECT_EQ(decoded->texture->height(), expected.height);
        // The full size describes the photo, not the reduced texture, so it is the same for the
        // three requests.
        EXPECT_EQ(decoded->fullWidth, 5184);
    }
    // A quarter-turned photo: the long edge is the upright height.
    DecodeOptions options;
    // The upright photo is 1536 × 2048. At 1/8 its height would be 256, short of 500; at 2/8 it is
    // 512, with a width of 384.
    options.minimumLongEdge = 500;
    const auto turned = decodeImageFile(kTestData / "jpeg/canon_sx60hs_rot90.jpg", options);
    ASSERT_TRUE(turned.has_value());
    EXPECT_EQ(turned->texture->width(), 384);
    EXPECT_EQ(turned->texture->height(), 512);
}

// Allowing thumbnails is a request, not an order: the decoder may take one only if its long edge
// reaches the minimum and its proportions match the photo's. The expected size tells which source
// was used.
TEST(SampleFormats, EmbeddedThumbnailsStandInOnlyWhenLargeEnoughAndOfTheSameShape)
{
    struct Case {
        const char* file;
        int minimumLongEdge;
        bool fromThumbnail;
        int width;
        int height;
    };
    // A thumbnail may exceed the request: 300 is answered with one of 512 × 384. Asked for 600,
    // the same photo is reduced from the full image to 1008 × 756.
    const Case cases[] = {
        {"heic/samsung_sm_g975f.heic", 400, true, 384, 512},
        {"heic/apple_iphone13promax_rot90.heic", 320, true, 240, 320},
        {"jpeg/samsung_galaxy_s7edge_gps.jpg", 300, true, 512, 384},
        // Its 160 × 120 thumbnail is 4:3 around a 3:2 photo: the image is reduced instead.
        {"jpeg/canon_eos_450d.jpg", 300, false, 534, 356},
        // Too small for the request.
        {"jpeg/samsung_galaxy_s7edge_gps.jpg", 600, false, 1008, 756},
    };
    for (const Case& expected : cases) {
        // The request is part of the trace because one photo appears twice with different
        // requests.
        SCOPED_TRACE(std::string(expected.file) + " " + std::to_string(expected.minimumLongEdge));
        DecodeOptions options;
        options.minimumLongEdge = expected.minimumLongEdge;
        options.allowEmbeddedThumbnail = true;
        const auto decoded = decodeImageFile(kTestData / expected.file, options);
        ASSERT_TRUE(decoded.has_value()) << decoded.error().detail;
        EXPECT_EQ(decoded->fromEmbeddedThumbnail, expected.fromThumbnail);
        EXPECT_EQ(decoded->texture->width(), expected.width);
        EXPECT_EQ(decoded->texture->height(), expected.height);
    }
}

// Builds two-directory TIFFs whose main image is red and whose second image is green, so the
// colour of the decoded pixel shows which of them was used.
TEST(SampleFormats, TiffPreviewStandsInOnlyWhenAReducedCopyLargeEnoughAndOfTheSameShape)
{
    testing_support::TempFolder folder;
    const auto filled = [](int width, int height, std::uint8_t r, std::uint8_t g) {
        std::vector<std::uint8_t> samples;
        for (int i = 0; i < width * height; ++i)
            samples.insert(samples.end(), {r, g, 0});
        return RawPixels::rgb8(width, height, samples);
    };
    const RawPixels main = filled(1200, 800, 255, 0); // red; the previews are green
    struct Case {
        const char* name;
        RawPixels preview;
        int orientation;
        // Whether the second image is written with the mark of a reduced copy. Without it the size
        // decides: a smaller image of the same shape still counts as a preview, one as large as
        // the main image does not.
        bool markedReduced;
        int minimumLongEdge;
        bool fromPreview;
        int width; // the main image is reduced by whole blocks, down to the asked size
        int height;
    };
    // The main image shrinks by whole factors. For 600 it can be halved to 600 × 400; for 700
    // halving would fall short, so "too small" gets the full 1200 × 800. A request of 0 asks for
    // no reduction, and then the preview is not used even though it is allowed.
    const Case cases[] = {
        {"covers", filled(600, 400, 0, 255), 1, true, 600, true, 600, 400},
        {"unmarked but smaller", filled(600, 400, 0, 255), 1, false, 600, true, 600, 400},
        {"turned", filled(600, 400, 0, 255), 6, true, 600, true, 400, 600},
        {"too small", filled(600, 400, 0, 255), 1, true, 700, false, 1200, 800},
        {"other shape", filled(600, 300, 0, 255), 1, true, 600, false, 600, 400},
        {"a second page", filled(1200, 800, 0, 255), 1, false, 600, false, 600, 400},
        {"not asked for", filled(600, 400, 0, 255), 1, true, 0, false, 1200, 800},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(expected.name);
        const auto file = folder / "preview.tif";
        fixtures::writeTiffWithPreview(file, main, expected.preview, expected.orientation, expected.markedReduced);
        DecodeOptions options;
        options.minimumLongEdge = expected.minimumLongEdge;
        options.allowEmbeddedThumbnail = true;
        const auto decoded = decodeImageFile(file, options);
        ASSERT_TRUE(decoded.has_value()) << decoded.error().detail;
        EXPECT_EQ(decoded->fromEmbeddedThumbnail, expected.fromPreview);
        EXPECT_EQ(decoded->texture->width(), expected.width);
        EXPECT_EQ(decoded->texture->height(), expected.height);
        // Orientation 6 is a quarter turn, so the full size is expected as 800 × 1200. It
        // describes the main image also when the preview was decoded.
        const bool swaps = expected.orientation >= 5;
        EXPECT_EQ(decoded->fullWidth, swaps ? 800 : 1200);
        EXPECT_EQ(decoded->fullHeight, swaps ? 1200 : 800);
        const auto pixel = pixelFromTop(*decoded->texture, 0, 0);
        // Checks the pixels independently of the reported flag: a decoder that sets the flag but
        // decodes the wrong directory fails here.
        EXPECT_EQ(pixel[1] > pixel[0], expected.fromPreview) << "green comes only from the preview";
    }
    // A camera TIFF whose IFD1 holds a 160 × 120 thumbnail: too small for a 640 request.
    DecodeOptions options;
    options.minimumLongEdge = 640;
    options.allowEmbeddedThumbnail = true;
    const auto camera = decodeImageFile(kTestData / "tiff/fujifilm_mx2900.tif", options);
    ASSERT_TRUE(camera.has_value());
    EXPECT_FALSE(camera->fromEmbeddedThumbnail);
    EXPECT_EQ(camera->texture->width(), 640);
    // The same options are reused with a smaller request, so thumbnails stay allowed. The
    // 160-pixel thumbnail now suffices, while the full width is still the photo's 640.
    options.minimumLongEdge = 160;
    const auto small = decodeImageFile(kTestData / "tiff/fujifilm_mx2900.tif", options);
    ASSERT_TRUE(small.has_value());
    EXPECT_TRUE(small->fromEmbeddedThumbnail);
    EXPECT_EQ(small->texture->width(), 160);
    EXPECT_EQ(small->fullWidth, 640);
}

// Rewrites the frame size in a JPEG's SOF0 marker.
void patchJpegSize(std::string& bytes, int width, int height)
{
    // Starts after the two-byte start-of-image marker. The bound keeps the highest index used
    // below, at + 8, inside the string.
    for (std::size_t at = 2; at + 9 < bytes.size(); ++at) {
        // The casts matter where char is signed: a byte 0xFF would otherwise compare as -1 and not
        // match.
        if (std::uint8_t(bytes[at]) == 0xFF && std::uint8_t(bytes[at + 1]) == 0xC0) {
            // After the marker come two length bytes and one precision byte, then the height and
            // the width, high byte first. 60000 is 0xEA60, written as 0xEA and 0x60.
            bytes[at + 5] = char(height >> 8), bytes[at + 6] = char(height & 0xFF);
            bytes[at + 7] = char(width >> 8), bytes[at + 8] = char(width & 0xFF);
            // The first match is patched and the scan ends.
            return;
        }
    }
    ADD_FAILURE() << "no SOF0 marker";
}

TEST(SampleFormats, AbsurdSizesAreRefusedBeforeDecoding)
{
    testing_support::TempFolder folder;
    // The compressed data stays that of an 8 × 8 image when the header is patched, so the refusal
    // has to come from the stated size.
    fixtures::writeJpeg(folder / "small.jpg", RawPixels::rgb8(8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 90)));
    std::string jpeg = testing_support::readText(folder / "small.jpg");
    patchJpegSize(jpeg, 60000, 60000); // 3.6 gigapixels, each side legal for JPEG
    testing_support::writeText(folder / "huge.jpg", jpeg);
    // One row of 70 000 pixels: above the per-side cap, refused by libpng's limits.
    fixtures::writePng(folder / "wide.png", RawPixels::rgb8(70000, 1, std::vector<std::uint8_t>(70000 * 3, 7)));
    // The samples take just 210 000 bytes, so it is the length of one side that makes this file
    // too large, not its area.
    fixtures::writeTiff(folder / "wide.tif", RawPixels::rgb8(70000, 1, std::vector<std::uint8_t>(70000 * 3, 7)));

    for (const char* name : {"huge.jpg", "wide.png", "wide.tif"}) {
        SCOPED_TRACE(name);
        const auto decoded = decodeImageFile(folder / name);
        ASSERT_FALSE(decoded.has_value());
        // The kind is checked because damaged data would fail as well; this test wants the refusal
        // on size.
        EXPECT_EQ(decoded.error().kind, ImageFileError::Kind::TooLarge) << decoded.error().detail;
    }
}

} // namespace
} // namespace pipeline::io
