/*
 * Tests decodeImageFile from file to upright texture, on sample photos, generated pictures and
 * damaged files. The samples are compared with what probeImageFile reports, so the two ways of
 * reading a size must agree. Orientation is tested with a picture of coloured blocks, written once
 * for each EXIF value and located again by its corner colours, at full and at half size. Broken
 * input must give an error of the right kind, with a text for the user.
 */
#include "pipeline/io/ImageDecoder.h"

#include "DecodedPixels.h"
#include "core/Photo.h"
#include "FixtureFiles.h"
#include "pipeline/io/ImageProbe.h"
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


// Compares each of the four channels on its own, so a failure names the channel that is off.
void expectPixel(const std::array<float, 4>& actual, const std::array<float, 4>& expected, float tolerance)
{
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(actual[c], expected[c], tolerance) << "channel " << c;
}

TEST(ImageDecoder, DecodesEverySamplePhotoUprightAtItsProbedSize)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kTestData)) {
        // RAW files develop through the RAW decoder, never this one; RawDecoder's own test
        // walks them.
        if (!entry.is_regular_file() || entry.path().extension() == ".md" || core::isRawFileName(entry.path()))
            continue;
        // The ASSERT checks below leave the whole test, so the first file that fails to probe or
        // decode ends the walk; this trace tells which one it was.
        SCOPED_TRACE(entry.path().string());
        const auto probe = probeImageFile(entry.path());
        ASSERT_TRUE(probe.has_value()) << probe.error().detail;
        const auto decoded = decodeImageFile(entry.path());
        ASSERT_TRUE(decoded.has_value()) << decoded.error().detail;
        // The probe gives the upright size, so a photo stored on its side fails here if either the
        // probe or the decoder forgets to swap the sides.
        EXPECT_EQ(decoded->texture->width(), probe->width());
        EXPECT_EQ(decoded->texture->height(), probe->height());
        EXPECT_EQ(decoded->fullWidth, probe->width());
        EXPECT_EQ(decoded->fullHeight, probe->height());
        EXPECT_FALSE(decoded->fromEmbeddedThumbnail);
        // Opaque photos: alpha 1 everywhere, colours finite and within the gamut's reach.
        const auto centre = pixelFromTop(*decoded->texture, probe->width() / 2, probe->height() / 2);
        EXPECT_EQ(centre[3], 1.0f);
        // Values a little outside 0 to 1 are accepted, since a colour converted from another gamut
        // can land there.
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(std::isfinite(centre[c]) && centre[c] > -0.5f && centre[c] < 1.5f) << centre[c];
    }
}

// Both photos must come out portrait. If the orientation were ignored, width and height would be
// exchanged, for example 4032 × 3024 for the HEIC file.
TEST(ImageDecoder, RotatedSamplePhotosStandUpright)
{
    const auto jpeg = decodeImageFile(kTestData / "jpeg/canon_sx60hs_rot90.jpg");
    ASSERT_TRUE(jpeg.has_value());
    EXPECT_EQ(jpeg->texture->width(), 1536);
    EXPECT_EQ(jpeg->texture->height(), 2048);
    const auto heic = decodeImageFile(kTestData / "heic/apple_iphone13promax_rot90.heic");
    ASSERT_TRUE(heic.has_value());
    EXPECT_EQ(heic->texture->width(), 3024);
    EXPECT_EQ(heic->texture->height(), 4032);
}

// A 24 × 16 picture of six 8 × 8 blocks. Solid blocks aligned to the JPEG grid survive
// compression almost exactly.
RawPixels blockPattern()
{
    // Listed row by row, three blocks to a row, and indexed by (y / 8) * 3 + x / 8: the pixel at x
    // = 20, y = 9 takes entry 5, white. Red at the top left and blue at the top right are the two
    // blocks the orientation test looks for.
    static constexpr std::uint8_t kColours[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255},
                                                    {255, 255, 0}, {0, 255, 255}, {255, 255, 255}};
    std::vector<std::uint8_t> samples;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            for (int c = 0; c < 3; ++c)
                samples.push_back(kColours[(y / 8) * 3 + x / 8][c]);
    return RawPixels::rgb8(24, 16, samples);
}

enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

// Samples one pixel in from both edges, which stays inside the corner block at either scale. A 24
// × 16 texture is read at x 1 or 22 and y 1 or 14; halved to 12 × 8, its blocks are 4 pixels wide
// and the far corner is 10, 6.
std::array<float, 4> cornerPixel(const Texture& texture, Corner corner)
{
    const int right = texture.width() - 2;
    const int bottom = texture.height() - 2;
    switch (corner) {
    case Corner::TopLeft: return pixelFromTop(texture, 1, 1);
    case Corner::TopRight: return pixelFromTop(texture, right, 1);
    case Corner::BottomLeft: return pixelFromTop(texture, 1, bottom);
    // This case leaves the switch so that the function ends in a return whatever value it is
    // given.
    case Corner::BottomRight: break;
    }
    return pixelFromTop(texture, right, bottom);
}

TEST(ImageDecoder, AppliesEveryExifOrientation)
{
    // Where the stored picture's top-left (red) and top-right (blue) blocks must appear.
    struct Case {
        int orientation;
        Corner red;
        Corner blue;
    };
    // Two neighbouring corners are enough to tell the orientations apart: red has four places and
    // blue two beside each, which gives eight pairs, one for each value. For 6, a quarter turn
    // clockwise takes the top left to the top right and the top right to the bottom right.
    const Case cases[] = {
        {1, Corner::TopLeft, Corner::TopRight},     {2, Corner::TopRight, Corner::TopLeft},
        {3, Corner::BottomRight, Corner::BottomLeft}, {4, Corner::BottomLeft, Corner::BottomRight},
        {5, Corner::TopLeft, Corner::BottomLeft},   {6, Corner::TopRight, Corner::BottomRight},
        {7, Corner::BottomRight, Corner::TopRight}, {8, Corner::BottomLeft, Corner::TopLeft},
    };
    testing_support::TempFolder folder;
    for (const char* extension : {".jpg", ".png"}) {
        for (const Case& expected : cases) {
            SCOPED_TRACE(std::string(extension) + " orientation " + std::to_string(expected.orientation));
            const auto file = folder / ("o" + std::to_string(expected.orientation) + extension);
            if (std::string(extension) == ".jpg")
                fixtures::writeJpeg(file, blockPattern(), expected.orientation);
            else
                fixtures::writePng(file, blockPattern(), expected.orientation);
            // Orientations 5 to 8 exchange the sides, so the 24 × 16 picture becomes 16 × 24.
            const bool turned = expected.orientation >= 5;
            EXPECT_EQ(filePixelSize(file), (PixelSize{turned ? 16.0 : 24.0, turned ? 24.0 : 16.0}));
            // Full size, and halved by averaging (which orients reduced rows its own way).
            for (int scale : {1, 2}) {
                SCOPED_TRACE("reduced by " + std::to_string(scale));
                DecodeOptions options;
                // Zero asks for no reduction. With 12, the long edge of 24 can be halved and still
                // meet the minimum, giving 12 × 8 or 8 × 12.
                options.minimumLongEdge = scale == 1 ? 0 : 12;
                const auto decoded = decodeImageFile(file, options);
                ASSERT_TRUE(decoded.has_value()) << decoded.error().detail;
                EXPECT_EQ(decoded->texture->width(), (turned ? 16 : 24) / scale);
                EXPECT_EQ(decoded->texture->height(), (turned ? 24 : 16) / scale);
                // The tolerance leaves room for JPEG rounding, yet is far too small to confuse two
                // block colours, which differ by a full 1 in some channel.
                expectPixel(cornerPixel(*decoded->texture, expected.red), {1, 0, 0, 1}, 0.02f);
                expectPixel(cornerPixel(*decoded->texture, expected.blue), {0, 0, 1, 1}, 0.02f);
            }
        }
    }
}

TEST(ImageDecoder, DamagedAndForeignFilesFailWithoutCrashing)
{
    testing_support::TempFolder folder;
    using testing_support::readText;
    using testing_support::writeText;
    // Half a file still has its opening signature, so its format is recognised and the failure
    // must be reported as Corrupt, not Unsupported.
    const auto firstHalf = [](const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); };
    fixtures::writePng(folder / "whole.png", blockPattern());
    writeText(folder / "half.jpg", firstHalf(readText(kTestData / "jpeg/htc_g1_tahoe_gps.jpg")));
    writeText(folder / "half.heic", firstHalf(readText(kTestData / "heic/samsung_sm_g975f.heic")));
    writeText(folder / "half.tif", firstHalf(readText(kTestData / "tiff/fujifilm_mx2900.tif")));
    writeText(folder / "half.png", firstHalf(readText(folder / "whole.png")));
    writeText(folder / "empty.jpg", "");
    testing_support::writeText(folder / "text.jpg", "not a photo at all\n");

    struct Case {
        const char* name;
        ImageFileError::Kind kind;
    };
    // Empty and plain text files are Unsupported despite their .jpg names, so the content decides
    // the format. missing.jpg is deliberately never written, to reach the Unreadable kind.
    for (const Case& expected : {Case{"half.jpg", ImageFileError::Kind::Corrupt},
                                 Case{"half.heic", ImageFileError::Kind::Corrupt},
                                 Case{"half.tif", ImageFileError::Kind::Corrupt},
                                 Case{"half.png", ImageFileError::Kind::Corrupt},
                                 Case{"empty.jpg", ImageFileError::Kind::Unsupported},
                                 Case{"text.jpg", ImageFileError::Kind::Unsupported},
                                 Case{"missing.jpg", ImageFileError::Kind::Unreadable}}) {
        SCOPED_TRACE(expected.name);
        const auto decoded = decodeImageFile(folder / expected.name);
        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error().kind, expected.kind) << decoded.error().detail;
        EXPECT_FALSE(decoded.error().userText().empty());
    }
}

} // namespace
} // namespace pipeline::io
