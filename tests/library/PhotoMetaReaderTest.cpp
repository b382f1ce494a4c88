/*
 * Checks the compact record that readPhotoMeta makes from a photo file. Most tests write a small
 * JPEG with chosen EXIF, turn it into a core::Photo through its directory entry and compare the
 * fields that come back. Damaged fields must go missing one by one, while a file that is no image
 * gives no record. The last tests use sample photos, and compare readPhotoMeta with
 * readPhotoMetaFromFile.
 */
#include "library/metadata/PhotoMetaReader.h"

#include "core/PhotoMeta.h"

#include "PhotoFixtures.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using library::readPhotoMeta;
using library_testing::fillCameraExif;
using library_testing::writeJpegWithExif;
using testing_support::TempFolder;
namespace fs = std::filesystem;

namespace {

// The photo is built from the directory entry so that size and modification time are those of the
// file on disk, which the record must repeat.
core::Photo photoFromFile(const fs::path& file)
{
    auto photo = core::Photo::fromDirectoryEntry(file, file.parent_path());
    EXPECT_TRUE(photo.has_value());
    return photo.value_or(core::Photo{});
}

using library_testing::kMayFirstAtNoonThirtyUtc;

} // namespace

TEST(PhotoMetaReader, ReadsCameraFieldsAndStampsTheFile)
{
    TempFolder temp;
    const fs::path file = temp / "DSC_0001.jpg";
    writeJpegWithExif(file, 64, 48, fillCameraExif);
    const core::Photo photo = photoFromFile(file);

    const auto meta = readPhotoMeta(photo);
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->width, 64);
    EXPECT_EQ(meta->height, 48);
    ASSERT_TRUE(meta->taken);
    EXPECT_DOUBLE_EQ(meta->taken->secondsSince1970, kMayFirstAtNoonThirtyUtc);
    EXPECT_EQ(meta->camera, "NIKON Z 6");
    EXPECT_EQ(meta->lens, "NIKKOR Z 24-70mm f/4 S");
    // The fixture writes 35.125, so the reader rounds to two decimals. The exposure time of 1/250
    // is kept in seconds as 0.004.
    EXPECT_EQ(meta->focalLength, 35.13);
    EXPECT_EQ(meta->aperture, 5.6);
    EXPECT_EQ(meta->shutter, 0.004);
    EXPECT_EQ(meta->iso, 400);
    EXPECT_EQ(meta->focal35, 35.0);
    EXPECT_EQ(meta->size, photo.fileSize);
    EXPECT_EQ(meta->mtime, photo.modified.secondsSince1970);
    EXPECT_EQ(meta->schemaVersion, core::PhotoMeta::kSchemaVersion);
}

TEST(PhotoMetaReader, QuarterTurnOrientationsSwapTheSize)
{
    TempFolder temp;
    // Values 5 to 8 include a quarter turn, so 60 × 40 is recorded as 40 × 60. 4 is a mirror image
    // without a quarter turn and keeps the size, which fixes the border between 4 and 5.
    for (const int orientation : {1, 4, 5, 6, 8}) {
        SCOPED_TRACE(orientation);
        const fs::path file = temp / ("o" + std::to_string(orientation) + ".jpg");
        writeJpegWithExif(file, 60, 40, [&](Exiv2::ExifData& exif) {
            exif["Exif.Image.Orientation"] = uint16_t(orientation);
        });
        const auto meta = readPhotoMeta(photoFromFile(file));
        ASSERT_TRUE(meta);
        const bool swaps = orientation >= 5;
        EXPECT_EQ(meta->width, swaps ? 40 : 60);
        EXPECT_EQ(meta->height, swaps ? 60 : 40);
    }
}

TEST(PhotoMetaReader, DamagedFieldsAreMissingAndTheRestStays)
{
    TempFolder temp;
    const fs::path file = temp / "damaged.jpg";
    writeJpegWithExif(file, 32, 24, [](Exiv2::ExifData& exif) {
        exif["Exif.Image.Make"] = std::string("\xFF\xFE\xFD", 3);
        exif["Exif.Image.Model"] = std::string("\0\0\0\0", 4);
        // The length of 23 covers the zero byte and the text behind it; the lens must end at that
        // zero.
        exif["Exif.Photo.LensModel"] = std::string("Lens\0junk after the end", 23);
        // Month 13 here and 30 February below: both dates are impossible, so the fallback from the
        // first to the second finds nothing either.
        exif["Exif.Photo.DateTimeOriginal"] = "2023:13:01 10:00:00";
        exif["Exif.Image.DateTime"] = "2023:02:30 10:00:00";
        exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 0);
        exif["Exif.Photo.ExposureTime"] = Exiv2::URational(0, 1);
        exif["Exif.Photo.FocalLength"] = Exiv2::URational(0, 0);
        exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(0);
        // A good value among the broken ones, to show that they don't take it down with them.
        exif["Exif.Photo.FocalLengthIn35mmFilm"] = uint16_t(50);
    });
    const auto meta = readPhotoMeta(photoFromFile(file));
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->width, 32);
    EXPECT_EQ(meta->camera, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"); // the make, replaced; the model empty
    EXPECT_EQ(meta->lens, "Lens");
    EXPECT_FALSE(meta->taken);
    EXPECT_FALSE(meta->aperture);
    EXPECT_FALSE(meta->shutter);
    EXPECT_FALSE(meta->focalLength);
    EXPECT_FALSE(meta->iso);
    EXPECT_EQ(meta->focal35, 50.0);
}

TEST(PhotoMetaReader, FallsBackToTheImageDateAndGivesNoRecordForNonImages)
{
    TempFolder temp;
    const fs::path file = temp / "old.jpg";
    writeJpegWithExif(file, 16, 16, [](Exiv2::ExifData& exif) {
        // A date of zeros counts as missing, so the image date is used.
        exif["Exif.Photo.DateTimeOriginal"] = "0000:00:00 00:00:00";
        exif["Exif.Image.DateTime"] = "2004:10:02 23:29:52";
    });
    const auto meta = readPhotoMeta(photoFromFile(file));
    ASSERT_TRUE(meta && meta->taken);

    // The name says JPEG but the content is text, so the content has to decide. The result is no
    // record at all, not a record with empty fields.
    const fs::path text = temp / "notes.jpg";
    testing_support::writeText(text, "not a picture");
    EXPECT_FALSE(readPhotoMeta(photoFromFile(text)));
}

TEST(PhotoMetaReader, RealPhotosReadAsDisplayed)
{
    struct Case {
        const char* file;
        int width, height;
        const char* camera;
    };
    // The files with "rot90" in their names are expected upright, with the height above the width.
    const Case cases[] = {
        {"../shared/testdata/jpeg/canon_sx60hs_rot90.jpg", 1536, 2048, "Canon PowerShot SX60 HS"},
        {"../shared/testdata/jpeg/pentax_ist_d.jpg", 1536, 1024, "PENTAX *ist D"},
        {"../shared/testdata/heic/apple_iphone13promax_rot90.heic", 3024, 4032, "Apple iPhone 13 Pro Max"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto meta = readPhotoMeta(photoFromFile(fs::absolute(c.file)));
        ASSERT_TRUE(meta);
        EXPECT_EQ(meta->width, c.width);
        EXPECT_EQ(meta->height, c.height);
        EXPECT_EQ(meta->camera, c.camera);
        EXPECT_TRUE(meta->taken);
    }
}

// JPEGs are read from their header bytes alone; every other format, and every JPEG before, went
// through exiv2 opening the whole file. Both ways must give the same record, also for a header
// that runs far past the first read.
TEST(PhotoMetaReader, EveryTestPhotoReadsAsTheFileBasedReaderReadsIt)
{
    TempFolder temp;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator("../shared/testdata")) {
        if (!entry.is_regular_file() || !core::isPhotoFileName(entry.path()))
            continue;
        files.push_back(fs::absolute(entry.path()));
        if (entry.path().extension() == ".jpg") {
            // 130 KB of APP15 segments between SOI and the rest of the header.
            const std::string jpeg = testing_support::readText(entry.path());
            std::string padded = jpeg.substr(0, 2);
            // A segment's length field has 16 bits, so 130 KB takes two segments. The length FD EA
            // is 65,002: the 65,000 filler bytes and the field's own two.
            for (int i = 0; i < 2; ++i)
                padded += std::string("\xFF\xEF\xFD\xEA", 4) + std::string(65'000, 'p');
            const fs::path copy = temp / ("padded_" + entry.path().filename().string());
            // The first two bytes were already copied as the start marker, so the rest continues
            // from the third.
            testing_support::writeText(copy, padded + jpeg.substr(2));
            files.push_back(copy);
        }
    }
    // A minimum, so that photos can be added. It also keeps the test from passing on an empty or
    // missing set.
    ASSERT_GE(files.size(), 29u); // 17 test photos, 12 of them JPEGs padded too
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const core::Photo photo = photoFromFile(file);
        const auto fast = readPhotoMeta(photo);
        const auto general = library::readPhotoMetaFromFile(photo);
        // Asserted because the failure message below dereferences it. The fast result may be empty
        // there and is checked before use.
        ASSERT_TRUE(general.has_value());
        EXPECT_EQ(fast, general) << (fast ? core::toJson(*fast).dump() : "none") << " vs " << core::toJson(*general).dump();
        EXPECT_TRUE(general->taken.has_value());
    }
}
