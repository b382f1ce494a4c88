/*
 * Makes JPEG files with chosen EXIF for the metadata tests. plainJpeg compresses a grey image in
 * memory, and writeJpegWithExif saves it, then lets the caller's function fill the EXIF that Exiv2
 * writes into the file.
 */
#include "PhotoFixtures.h"

#include <turbojpeg.h>

#include <fstream>
#include <stdexcept>
#include <vector>

namespace library_testing {

std::string plainJpeg(int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height * 3), 128);
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // The pitch of 0 means rows packed without padding, width * 3 bytes each, as `pixels` holds
    // them.
    if (tjCompress2(handle, pixels.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_420, 80, 0) != 0)
        throw std::runtime_error("compression failed");
    std::string bytes(reinterpret_cast<const char*>(jpeg), size);
    tjFree(jpeg);
    tjDestroy(handle);
    return bytes;
}

void writeJpegWithExif(const std::filesystem::path& file, int width, int height,
                       const std::function<void(Exiv2::ExifData&)>& fill)
{
    {
        // The inner scope closes the stream, so the whole JPEG is on disk before Exiv2 opens it.
        std::ofstream out(file, std::ios::binary);
        out << plainJpeg(width, height);
    }
    auto image = Exiv2::ImageFactory::open(file.string());
    Exiv2::ExifData exif;
    fill(exif);
    image->setExifData(exif);
    image->writeMetadata();
}

void fillCameraExif(Exiv2::ExifData& exif)
{
    exif["Exif.Image.Make"] = "NIKON CORPORATION";
    exif["Exif.Image.Model"] = "NIKON Z 6";
    exif["Exif.Photo.LensModel"] = "NIKKOR Z 24-70mm f/4 S";
    exif["Exif.Photo.DateTimeOriginal"] = "2023:05:01 14:30:05";
    exif[Exiv2::ExifKey(0x9011, "Photo").key()] = "+02:00";
    // 35.125 mm has three decimals, so a reader that rounds to two must give 35.13.
    exif["Exif.Photo.FocalLength"] = Exiv2::URational(35125, 1000);
    exif["Exif.Photo.FNumber"] = Exiv2::URational(56, 10);
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
    exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(400);
    exif["Exif.Photo.FocalLengthIn35mmFilm"] = uint16_t(35);
}

} // namespace library_testing
