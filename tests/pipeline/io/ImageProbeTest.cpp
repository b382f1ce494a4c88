/*
 * Tests that probing an image file reports its format and orientation, and that the size derived
 * from them is the upright one. Sample photos are compared with fixed tables, while DNG files
 * written into a temporary folder are also opened with the decoder that would show them, so probe
 * and decoder are held to the same answer. A probe keeps the stored size and the orientation
 * apart, and the step that combines them is tested on its own. Damaged, foreign and missing files
 * must give an error rather than a guess.
 */
#include "pipeline/io/ImageProbe.h"

#include "pipeline/io/ImageDecoder.h"
#include "pipeline/raw/RawDecoder.h"
#include "support/DngWriter.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <vector>

namespace pipeline::io {
namespace {

using testing_support::kTestData;

// The orientation is the one the probe should report, not how the camera was held: the HEIC rows
// expect 1 together with a size that is already upright, while the turned JPEG expects 6.
struct ProbeCase {
    const char* file;
    ImageFormat format;
    int orientation;
    double width; // upright
    double height;
};

TEST(ImageProbe, ReadsUprightSizesOfSamplePhotos)
{
    const ProbeCase cases[] = {
        {"jpeg/canon_sx60hs_rot90.jpg", ImageFormat::Jpeg, 6, 1536, 2048},
        {"jpeg/canon_eos_1300d.jpg", ImageFormat::Jpeg, 1, 5184, 3456},
        {"jpeg/olympus_fe230_gps.jpg", ImageFormat::Jpeg, 1, 2304, 3072},
        {"heic/apple_iphone13promax_rot90.heic", ImageFormat::Heif, 1, 3024, 4032},
        {"heic/samsung_sm_g975f.heic", ImageFormat::Heif, 1, 3024, 4032},
        {"png/exif_chunk_after_idat_1x1.png", ImageFormat::Png, 1, 1, 1},
        {"tiff/fujifilm_mx2900.tif", ImageFormat::Tiff, 1, 640, 480},
        {"tiff/dji_xt2_thermal16_gps.tiff", ImageFormat::Tiff, 1, 640, 512},
    };
    for (const ProbeCase& expected : cases) {
        SCOPED_TRACE(expected.file);
        const auto probe = probeImageFile(kTestData / expected.file);
        ASSERT_TRUE(probe.has_value()) << probe.error().detail;
        EXPECT_EQ(probe->format, expected.format);
        EXPECT_EQ(probe->orientation, expected.orientation);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(filePixelSize(kTestData / expected.file), (PixelSize{expected.width, expected.height}));
    }
}

// Cameras write a DNG's small preview first and the mosaic in a sub-directory: the probe must
// report the photo's size, the one the RAW decoder develops, never the preview's.
TEST(ImageProbe, RawFilesHaveTheRawDecodersUprightSize)
{
    // A preview size of 0 × 0 stands for a file with the mosaic alone.
    struct Case {
        const char* name;
        int orientation;
        int previewWidth, previewHeight;
        double width, height; // upright
    };
    const Case cases[] = {
        {"preview first", 1, 16, 12, 160, 108},
        {"preview first, turned", 6, 12, 16, 108, 160},
        {"mosaic only", 1, 0, 0, 160, 108},
        {"mosaic only, turned", 8, 0, 0, 108, 160},
    };
    testing_support::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::DngSpec spec;
        // The mosaic is stored as 160 × 108 in each case; orientations 6 and 8 are quarter turns,
        // so those rows expect 108 × 160.
        spec.width = 160;
        spec.height = 108;
        spec.orientation = c.orientation;
        spec.previewWidth = c.previewWidth;
        spec.previewHeight = c.previewHeight;
        const auto file = folder / (std::string(c.name) + ".dng");
        ASSERT_TRUE(testing_support::writeBayerDng(file, spec));

        const auto probe = probeImageFile(file);
        ASSERT_TRUE(probe.has_value()) << probe.error().detail;
        EXPECT_EQ(probe->format, ImageFormat::Raw);
        EXPECT_EQ(probe->orientation, c.orientation);
        EXPECT_EQ(filePixelSize(file), (PixelSize{c.width, c.height}));
        const auto decoder = RawDecoder::open(file);
        ASSERT_TRUE(decoder.has_value()) << decoder.error().detail;
        // The RAW decoder gives its size in pipeline::PixelSize, an integer type distinct from the
        // PixelSize of this namespace, hence the casts.
        EXPECT_EQ((*decoder)->nativeSize(), (pipeline::PixelSize{int(c.width), int(c.height)}));
    }
}

// Only a file named as a RAW is developed as one: a DNG renamed .tif goes to the bitmap decoder,
// which shows its first directory, so the probe must give that size, not the mosaic's.
TEST(ImageProbe, ATiffShapedRawNamedAsATiffHasTheBitmapDecodersSize)
{
    testing_support::TempFolder folder;
    const testing_support::DngSpec spec{.width = 160, .height = 108, .previewWidth = 16, .previewHeight = 12};
    for (const char* name : {"renamed.tif", "no extension"}) {
        SCOPED_TRACE(name);
        const auto file = folder / name;
        ASSERT_TRUE(testing_support::writeBayerDng(file, spec));
        const auto probe = probeImageFile(file);
        ASSERT_TRUE(probe.has_value()) << probe.error().detail;
        EXPECT_EQ(probe->format, ImageFormat::Tiff);
        const auto decoded = decodeImageFile(file);
        ASSERT_TRUE(decoded.has_value()) << decoded.error().detail;
        EXPECT_EQ(probe->width(), decoded->fullWidth);
        EXPECT_EQ(probe->height(), decoded->fullHeight);
        // Agreement alone would also hold if both sides picked the mosaic; 16 pins the width to
        // the preview, not to the mosaic's 160.
        EXPECT_EQ(probe->width(), 16);
    }
}

TEST(ImageProbe, QuarterTurnOrientationsSwapTheStoredSize)
{
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const ImageProbe probe{ImageFormat::Jpeg, 4000, 6000, orientation};
        // Orientations 1 to 4 only mirror or half-turn the picture, so 4000 × 6000 stays; 5 to 8
        // exchange rows and columns, giving 6000 × 4000.
        const PixelSize expected = orientation >= 5 ? PixelSize{6000, 4000} : PixelSize{4000, 6000};
        EXPECT_EQ(sourcePixelSize(probe), expected) << "orientation " << orientation;
    }
}

TEST(ImageProbe, DamagedOrForeignFilesAreUnknown)
{
    testing_support::TempFolder folder;
    using testing_support::readText;
    using testing_support::writeText;
    writeText(folder / "cut-in-exif.jpg", readText(kTestData / "jpeg/canon_sx60hs_rot90.jpg").substr(0, 100));
    writeText(folder / "cut-in-header.heic", readText(kTestData / "heic/samsung_sm_g975f.heic").substr(0, 600));
    // Twelve bytes hold the eight-byte TIFF header but not one complete directory entry, so the
    // size cannot be read.
    writeText(folder / "cut-in-header.tif", readText(kTestData / "tiff/fujifilm_mx2900.tif").substr(0, 12));
    writeText(folder / "empty.jpg", "");
    testing_support::writeText(folder / "text.jpg", "this is not a photo\n");

    for (const char* name : {"cut-in-exif.jpg", "cut-in-header.heic", "cut-in-header.tif", "empty.jpg", "text.jpg",
                             "missing.jpg"}) {
        // The last name, missing.jpg, is not written above, so a file that cannot be opened is
        // covered as well.
        SCOPED_TRACE(name);
        EXPECT_FALSE(probeImageFile(folder / name).has_value());
        EXPECT_EQ(filePixelSize(folder / name), std::nullopt);
    }
}

} // namespace
} // namespace pipeline::io
