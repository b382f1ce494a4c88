/*
 * Copies a JPEG, then edits the copy's Exif data through Exiv2. The tags are set in memory and
 * reach the file with the final write, so a failure before that can leave an unedited copy behind
 * along with the false result.
 */
#include "support/PositionlessGpsPhoto.h"

#include <exiv2/exiv2.hpp>

#include <exception>

namespace testing_support {

namespace {

// Parses space-separated fractions into one value: "10/1 30/1 15/1" gives three rationals, read as
// 10 h 30 min 15 s. The add appends without looking for an existing entry, so the key should not
// be present yet.
void setRationals(Exiv2::ExifData& exif, const char* key, const char* text)
{
    Exiv2::URationalValue value;
    value.read(text);
    exif.add(Exiv2::ExifKey(key), &value);
}

void setBytes(Exiv2::ExifData& exif, const char* key, const char* text)
{
    Exiv2::DataValue value(Exiv2::unsignedByte);
    value.read(text);
    exif.add(Exiv2::ExifKey(key), &value);
}

} // namespace

bool writePositionlessGpsPhoto(const std::filesystem::path& copy)
{
    try {
        std::filesystem::copy_file(kPentaxJpeg, copy, std::filesystem::copy_options::overwrite_existing);
        auto image = Exiv2::ImageFactory::open(copy.string());
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        setBytes(exif, "Exif.GPSInfo.GPSVersionID", "2 3 0 0");
        exif["Exif.GPSInfo.GPSDateStamp"] = std::string("2024:05:01");
        setRationals(exif, "Exif.GPSInfo.GPSTimeStamp", "10/1 30/1 15/1");
        setBytes(exif, "Exif.GPSInfo.GPSAltitudeRef", "1"); // below sea level
        // The rational is unsigned, so 16/10 gives the 1.6 m and the reference byte carries the
        // sign.
        setRationals(exif, "Exif.GPSInfo.GPSAltitude", "16/10");
        exif["Exif.GPSInfo.GPSImgDirectionRef"] = std::string("T");
        setRationals(exif, "Exif.GPSInfo.GPSImgDirection", "72/1");
        exif["Exif.Photo.BodySerialNumber"] = std::string("4711023");
        exif["Exif.Photo.LensMake"] = std::string("PENTAX");
        exif["Exif.Photo.LensModel"] = std::string("smc PENTAX-FA 77mm F1.8 Limited");
        exif["Exif.Photo.LensSerialNumber"] = std::string("8150272");
        // Shortest and longest focal length, then the widest aperture at each: equal pairs
        // describe a fixed 77 mm f/1.8 lens.
        setRationals(exif, "Exif.Photo.LensSpecification", "77/1 77/1 18/10 18/10");
        exif["Exif.Photo.OffsetTimeOriginal"] = std::string("+02:00");
        exif["Exif.Photo.SubSecTimeOriginal"] = std::string("25");
        image->writeMetadata();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace testing_support
