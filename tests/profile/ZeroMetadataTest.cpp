// Cameras write 0 for values they did not record (a manual lens has no f-number, a scanner no
// exposure time). Read from real files into the statistics, such zeros are missing values: they
// never become a typical aperture and never "Usually at ƒ/0".
#include "library/metadata/MetadataCache.h"
#include "library/metadata/PhotoMetaReader.h"
#include "profile/stats/PeriodStats.h"
#include "profile/stats/StatsInput.h"
#include "support/TempFolder.h"

#include <QImage>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <memory>

namespace {

namespace fs = std::filesystem;
using namespace profile;

/// Ten JPEGs in `folder` whose EXIF carries `fNumber` and zeros for the other exposure values.
std::vector<core::Photo> writePhotos(const fs::path& folder, Exiv2::URational fNumber)
{
    std::vector<core::Photo> photos;
    // The minute below is "0" followed by `index`, so the count must stay at ten or fewer: index 9
    // gives 10:09:00, while 10 would give the malformed 10:010:00.
    for (int index = 0; index < 10; ++index) {
        const fs::path file = folder / ("IMG_" + std::to_string(index) + ".jpg");
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(Qt::gray);
        // A real JPEG has to exist first, because Exiv2 opens it and adds the EXIF to it.
        EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "JPG"));
        auto written = Exiv2::ImageFactory::open(file.string());
        written->readMetadata();
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = std::string("Maker");
        exif["Exif.Image.Model"] = std::string("Manual One");
        exif["Exif.Photo.DateTimeOriginal"] = std::string("2024:05:10 10:0") + std::to_string(index) + ":00";
        exif["Exif.Photo.FNumber"] = fNumber;
        // 0/1 is a well-formed rational with the value 0, so the tag is present in the file, which
        // is a different case from a tag left out.
        exif["Exif.Photo.ExposureTime"] = Exiv2::URational(0, 1);
        exif["Exif.Photo.FocalLength"] = Exiv2::URational(0, 1);
        // The cast makes Exiv2 store an unsigned short, the type EXIF gives this tag and the ISO
        // one.
        exif["Exif.Photo.FocalLengthIn35mmFilm"] = std::uint16_t(0);
        exif["Exif.Photo.ISOSpeedRatings"] = std::uint16_t(0);
        written->setExifData(exif);
        // `setExifData` changes only the image in memory; this call puts the tags into the file,
        // before the photo is made from it.
        written->writeMetadata();
        photos.push_back(*core::Photo::fromDirectoryEntry(file, folder));
    }
    return photos;
}

TEST(ZeroMetadata, ZerosNeverBecomeATypicalAperture)
{
    struct Case {
        const char* name;
        Exiv2::URational fNumber;
        std::optional<double> aperture;
        std::vector<QString> reasons;
    };
    // 0/1 is a plain zero and 0/0 has no numeric value at all. 14/10 = 1.4 is the control: it
    // shows that a recorded aperture still reaches both the figure and the style reason while its
    // neighbours are zero.
    const Case cases[] = {
        {"an f-number of 0", {0, 1}, std::nullopt, {}},
        {"an f-number of 0/0", {0, 0}, std::nullopt, {}},
        {"an f-number of 1.4", {14, 10}, 1.4, {"Usually at ƒ/1.4 or wider: soft backgrounds, thin focus."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempFolder folder;
        const std::vector<core::Photo> photos = writePhotos(folder.path(), c.fNumber);
        library::MetaByPhoto meta;
        for (const core::Photo& photo : photos) {
            const auto record = library::readPhotoMeta(photo, QTimeZone::utc());
            // ASSERT because the next lines dereference `record`. The date taken also proves that
            // the EXIF was read, so the empty values below come from the zeros and not from an
            // unread file.
            ASSERT_TRUE(record && record->taken);
            EXPECT_EQ(record->shutter, std::nullopt);
            EXPECT_EQ(record->focalLength, std::nullopt);
            EXPECT_EQ(record->focal35, std::nullopt);
            EXPECT_EQ(record->iso, std::nullopt);
            meta[photo.url] = *record;
        }
        library::PathMap<std::shared_ptr<const std::vector<core::Photo>>> byFolder;
        byFolder[folder.path()] = std::make_shared<const std::vector<core::Photo>>(photos);
        const ProfileInput input = gatherProfileInput({folder.path()}, byFolder, meta, {}, {});
        // Without all ten shots the empty results below would prove nothing, since statistics over
        // no photos could be empty too.
        ASSERT_EQ(input.shots.size(), 10u);
        const PeriodStats stats = PeriodStats::build(StatsPeriod::allTime, input, core::Date{2e9},
                                                     StatsCalendar(QTimeZone::utc(), Qt::Monday));
        EXPECT_EQ(stats.aperture, c.aperture);
        EXPECT_EQ(stats.shutter, std::nullopt);
        EXPECT_EQ(stats.favoriteFocal, std::nullopt);
        EXPECT_EQ(stats.iso, std::nullopt);
        std::vector<QString> reasons;
        for (const StyleTag& tag : stats.style) {
            // Style tags may rest on other things than exposure, so only reasons quoting an
            // exposure value are kept. The spaces keep " s " from matching an s inside a word.
            if (tag.reason.contains(QStringLiteral("ƒ/")) || tag.reason.contains(QStringLiteral(" mm"))
                || tag.reason.contains(QStringLiteral("ISO")) || tag.reason.contains(QStringLiteral(" s ")))
                reasons.push_back(tag.reason);
        }
        // Comparing the whole list also fails on an extra reason, such as one about focal length
        // or ISO.
        EXPECT_EQ(reasons, c.reasons);
    }
}

} // namespace
