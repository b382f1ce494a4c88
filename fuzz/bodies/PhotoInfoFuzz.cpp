#include "fuzz/bodies/FuzzTargets.h"

#include "fuzz/bodies/ScratchFiles.h"
#include "library/metadata/PhotoInfoReading.h"
#include "library/metadata/PhotoInfoText.h"

#include <QLocale>
#include <QTimeZone>

#include <cmath>

namespace fuzzing {

// The photo information panel's reading of a file: its properties (EXIF, TIFF, GPS, the XMP lens,
// pixel size, profile name, depth) and the record built from them. Whatever the file, the record
// keeps its promises: the file fields are filled, and a position is a pair of finite,
// in-range coordinates (with the altitude only beside it).
int fuzzPhotoInfo(const std::uint8_t* data, std::size_t size)
{
    const auto file = scratchFileWith("photo.jpg", data, size);
    core::Photo photo;
    photo.url = file;
    photo.fileSize = static_cast<std::int64_t>(size);
    const auto properties = library::readImageProperties(file);
    const auto info = library::photoInfoFrom(photo, properties, QLocale::c(), QTimeZone::utc());
    fuzzCheck(!info.format.isEmpty() && !info.size.isEmpty() && !info.modified.isEmpty() && !info.created.isEmpty(),
              "a photo information record lacks a file field");
    fuzzCheck(info.latitude.has_value() == info.longitude.has_value(), "a position has one coordinate");
    fuzzCheck(info.latitude || !info.altitude, "an altitude without a position");
    if (info.latitude) {
        fuzzCheck(std::isfinite(*info.latitude) && std::abs(*info.latitude) <= 90, "a latitude out of range");
        fuzzCheck(std::isfinite(*info.longitude) && std::abs(*info.longitude) <= 180, "a longitude out of range");
        (void)library::coordinateText(*info.latitude, u'N', u'S');
        (void)library::coordinateText(*info.longitude, u'E', u'W');
    }
    return 0;
}

} // namespace fuzzing
