/*
 * Checks how directory entries become photos, when two photos are equal, and how their thumbnail
 * keys are formed. File names are judged first by extension alone; real files, links and pipes in
 * a temporary folder then show how the kind of entry decides as well. The later tests build photos
 * directly from a path, size and date, without touching the disk. The last one compares selections
 * of photos that are stored in different ways.
 */
#include "core/Photo.h"

#include "support/FifoWatch.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unordered_set>

using core::Date;
using core::EntryFacts;
using core::Photo;
using testing_support::TempFolder;
using testing_support::writeText;

namespace {

std::string upperCased(std::string text)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void setModificationTime(const std::filesystem::path& file, long long seconds, long nanoseconds)
{
    // The first entry is the access time and the second the modification time; utimensat wants
    // both.
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    // A fatal check in a helper leaves only the helper, so the calling test carries on after a
    // failure here.
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

// Derives the name from the path and leaves the raw flag and creation date at their defaults, so
// equal arguments give equal photos.
Photo photoAt(const std::string& path, std::int64_t size, double modifiedSeconds)
{
    Photo photo;
    photo.url = path;
    photo.name = std::filesystem::path(path).stem().string();
    photo.fileSize = size;
    photo.modified = Date{modifiedSeconds};
    return photo;
}

} // namespace

TEST(PhotoFileTypes, EveryListedExtensionCountsInAnyCase)
{
    const char* raw[] = {"arw", "srf", "sr2", "cr2", "cr3", "crw", "nef", "nrw", "raf", "rw2", "rwl",
                         "orf", "dng", "pef", "srw", "3fr", "fff", "iiq", "erf", "mos", "mrw", "x3f"};
    const char* image[] = {"jpg", "jpeg", "heic", "heif", "png", "tif", "tiff"};
    for (const std::string extension : raw) {
        SCOPED_TRACE(extension);
        EXPECT_TRUE(core::isRawExtension(extension));
        EXPECT_TRUE(core::isRawExtension(upperCased(extension)));
        // The two groups must not overlap: a raw extension is not also an ordinary image
        // extension, and the reverse is checked below.
        EXPECT_FALSE(core::isImageExtension(extension));
    }
    for (const std::string extension : image) {
        SCOPED_TRACE(extension);
        EXPECT_TRUE(core::isImageExtension(extension));
        EXPECT_TRUE(core::isImageExtension(upperCased(extension)));
        EXPECT_FALSE(core::isRawExtension(extension));
    }
}

// Only the text after the last dot counts, so "IMG_1.tif.dng" is raw and "IMG_1.dng.tif" is not. A
// name such as ".jpg" is a hidden file without an extension, and "IMG_1." has an empty one;
// neither is a photo.
TEST(PhotoFileTypes, FileNamesAreJudgedByTheirLastExtension)
{
    struct Case {
        const char* fileName;
        bool isPhoto;
        bool isRaw;
    } const cases[] = {
        {"IMG_1.CR3", true, true},       {"IMG_1.cr3", true, true},    {"IMG_1.Jpeg", true, false},
        {"archive.tar.jpg", true, false}, {"IMG_1.xmp", false, false}, {"IMG_1.jpg.xmp", false, false},
        {"README", false, false},        {".jpg", false, false},       {"IMG_1.", false, false},
        {"IMG_1.gif", false, false},     {"IMG_1.jpgx", false, false}, {"IMG_1.tif.dng", true, true},
        {".dng", false, false},          {"IMG_1.dng.tif", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        EXPECT_EQ(core::isPhotoFileName(c.fileName), c.isPhoto);
        EXPECT_EQ(core::isRawFileName(c.fileName), c.isRaw);
    }
}

TEST(Photo, FromDirectoryEntryReadsNameKindSizeAndDates)
{
    TempFolder folder;
    struct Case {
        const char* fileName;
        const char* name;
        bool isRaw;
    } const cases[] = {
        {"IMG_1.CR3", "IMG_1", true},
        {"IMG_2.cr3", "IMG_2", true},
        {"IMG_3.JPG", "IMG_3", false},
        {"archive.tar.jpg", "archive.tar", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        const auto file = folder / c.fileName;
        // Written before the time is set, because writing would move the modification time to now.
        // The five characters are the size expected below.
        writeText(file, "12345");
        setModificationTime(file, 1'700'000'000, 250'000'000);

        const auto photo = Photo::fromDirectoryEntry(file, folder.path());
        ASSERT_TRUE(photo);
        EXPECT_EQ(photo->url, folder / c.fileName);
        EXPECT_EQ(photo->name, c.name);
        EXPECT_EQ(photo->isRaw, c.isRaw);
        EXPECT_EQ(photo->fileSize, 5);
        // 250,000,000 ns is a quarter of a second, which a double holds exactly at this magnitude,
        // so exact equality is fair.
        EXPECT_EQ(photo->modified, Date{1'700'000'000.25});
        // Where the file system keeps birth times the file was born just now; elsewhere the
        // date is unknown.
        if (photo->created != Date::distantPast()) {
            EXPECT_GT(photo->created.secondsSince1970, 1'700'000'000.0);
        }
    }
}

TEST(Photo, UrlIsTheScannedFolderPlusTheEntryName)
{
    TempFolder folder;
    writeText(folder / "real" / "IMG_7.dng", "x");
    // The facts come from the first path, while the second only supplies the folder for the URL
    // and need not exist. A folder reached by another path thus keeps the path it was shown under.
    const auto photo = Photo::fromDirectoryEntry(folder / "real" / "IMG_7.dng", "/library/shown");
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->url, std::filesystem::path("/library/shown/IMG_7.dng"));
}

TEST(Photo, EntriesThatAreNoPhotosGiveNothing)
{
    TempFolder folder;
    // A folder with a photo's extension passes the name check and is turned down only because of
    // its kind; the other two fail by name.
    std::filesystem::create_directories(folder / "holiday.dng");
    writeText(folder / "IMG_1.xmp", "<x/>");
    writeText(folder / "README", "text");

    for (const char* entry : {"holiday.dng", "IMG_1.xmp", "README"}) {
        SCOPED_TRACE(entry);
        EXPECT_FALSE(Photo::fromDirectoryEntry(folder / entry, folder.path()));
    }
}

TEST(Photo, SymbolicLinkIsJudgedByItsTarget)
{
    TempFolder folder;
    writeText(folder / "store" / "IMG_9.ORF", "123");
    std::filesystem::create_directories(folder / "store" / "folder.jpg");
    std::filesystem::create_directories(folder / "shown");
    // The URL keeps the link's own location, but size and kind come from the target: 3 bytes for
    // the file, and a refusal for the link to a folder despite its .jpg name.
    std::filesystem::create_symlink(folder / "store" / "IMG_9.ORF", folder / "shown" / "IMG_9.ORF");
    std::filesystem::create_symlink(folder / "store" / "folder.jpg", folder / "shown" / "folder.jpg");

    const auto photo = Photo::fromDirectoryEntry(folder / "shown" / "IMG_9.ORF", folder / "shown");
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->url, folder / "shown" / "IMG_9.ORF");
    EXPECT_EQ(photo->fileSize, 3);
    EXPECT_FALSE(Photo::fromDirectoryEntry(folder / "shown" / "folder.jpg", folder / "shown"));
}

// Links to photos are followed, as users who keep albums of links expect; a link that leads
// nowhere is no photo (it would show as an empty photo that can never open).
TEST(Photo, LinksThatLeadNowhereAndFifosAreNoPhotos)
{
    TempFolder folder;
    std::filesystem::create_symlink(folder / "deleted.CR3", folder / "dangling.CR3");
    // This link points at itself, so following it fails with an error instead of finding a missing
    // target.
    std::filesystem::create_symlink(folder / "loop.jpg", folder / "loop.jpg");
    // Stops the test if the pipe could not be made. Otherwise the missing path would be accepted
    // as a photo with unknown facts and the loop would fail for a misleading reason.
    ASSERT_NO_FATAL_FAILURE(testing_support::makeFifo(folder / "pipe.jpg"));

    for (const char* entry : {"dangling.CR3", "loop.jpg", "pipe.jpg"}) {
        SCOPED_TRACE(entry);
        EXPECT_FALSE(Photo::fromDirectoryEntry(folder / entry, folder.path()));
    }
}

TEST(Photo, UnreadableEntryIsStillAPhotoWithUnknownFacts)
{
    TempFolder folder;
    // Nothing exists at this path, so reading its facts fails.
    const auto photo = Photo::fromDirectoryEntry(folder / "vanished.NEF", folder.path());
    // Failing to read the facts is not proof that the entry is no photo, so the name decides. The
    // size then reads 0 and both dates the distant past, which callers must take as unknown. A
    // dangling link differs: the link itself exists but leads nowhere.
    ASSERT_TRUE(photo);
    EXPECT_TRUE(photo->isRaw);
    EXPECT_EQ(photo->fileSize, 0);
    EXPECT_EQ(photo->modified, Date::distantPast());
    EXPECT_EQ(photo->created, Date::distantPast());
}

TEST(Photo, FactsThatDoNotSayTheKindAreAccepted)
{
    // Passing facts in avoids the disk, so "/a" need not exist. The regular-file flag has three
    // states: unset is accepted, false is refused.
    EntryFacts silent;
    silent.size = 10;
    EXPECT_TRUE(Photo::fromDirectoryEntry("/a/IMG.png", "/a", silent));

    EntryFacts folderFacts = silent;
    folderFacts.isRegularFile = false;
    EXPECT_FALSE(Photo::fromDirectoryEntry("/a/IMG.png", "/a", folderFacts));
}

TEST(Photo, SameUrlWithOtherSizeIsAnotherValueWithTheSameIdentity)
{
    const Photo small = photoAt("/photos/IMG_1.CR3", 100, 1'700'000'000);
    const Photo large = photoAt("/photos/IMG_1.CR3", 200, 1'700'000'000);
    // Equality compares the contents while the id follows the URL, so a file that changed on disk
    // is a new value for the same photo.
    EXPECT_NE(small, large);
    EXPECT_EQ(small.id(), large.id());

    const std::unordered_set<Photo> photos{small, large, small};
    // Three insertions leave two elements, because the second copy of the small photo is a
    // duplicate.
    EXPECT_EQ(photos.size(), 2u);
    // Equal photos built separately must hash alike, or the set could store both.
    EXPECT_EQ(std::hash<Photo>{}(small), std::hash<Photo>{}(photoAt("/photos/IMG_1.CR3", 100, 1'700'000'000)));
}

TEST(Photo, ThumbnailIdentityWritesTheShortestExactDate)
{
    struct Case {
        const char* name;
        double modified;
        const char* expected;
    } const cases[] = {
        {"integral", 1'700'000'000.0, "v4|/photos/IMG_1.CR3|4096|1700000000.0"},
        {"quarter second", 1'700'000'000.25, "v4|/photos/IMG_1.CR3|4096|1700000000.25"},
        {"tenth, not exact in binary", 1'700'000'000.1, "v4|/photos/IMG_1.CR3|4096|1700000000.1"},
        {"microseconds", 1'700'000'000.123456, "v4|/photos/IMG_1.CR3|4096|1700000000.123456"},
        {"unknown date", Date::distantPast().secondsSince1970, "v4|/photos/IMG_1.CR3|4096|-62135596800.0"},
        {"epoch", 0.0, "v4|/photos/IMG_1.CR3|4096|0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string identity = photoAt("/photos/IMG_1.CR3", 4096, c.modified).thumbnailIdentity();
        EXPECT_EQ(identity, c.expected);

        // Searches from the right because a path may itself contain a bar, whereas the date is the
        // last part.
        const std::string dateText = identity.substr(identity.rfind('|') + 1);
        double readBack = 0;
        std::from_chars(dateText.data(), dateText.data() + dateText.size(), readBack);
        EXPECT_EQ(readBack, c.modified);
    }
}

TEST(Photo, ThumbnailIdentityChangesWithPathSizeAndDate)
{
    const Photo base = photoAt("/photos/IMG_1.CR3", 4096, 1'700'000'000);
    const std::string identity = base.thumbnailIdentity();
    EXPECT_NE(photoAt("/photos/IMG_2.CR3", 4096, 1'700'000'000).thumbnailIdentity(), identity);
    EXPECT_NE(photoAt("/photos/IMG_1.CR3", 4097, 1'700'000'000).thumbnailIdentity(), identity);
    // The nearest double after the date, about a quarter of a microsecond later.
    const double next = std::nextafter(1'700'000'000.0, 2e9);
    // Rounding the date to fewer digits would give both photos the same key, and a changed file
    // could then be taken for the old one.
    EXPECT_NE(photoAt("/photos/IMG_1.CR3", 4096, next).thumbnailIdentity(), identity);
}

#include "core/PhotoPicks.h"

TEST(PhotoPicks, EqualWhenTheSamePhotosComeInTheSameOrderWhereverTheyAreKept)
{
    const auto photo = [](const char* path) { return photoAt(path, 1, 1); };
    const auto list = std::make_shared<const std::vector<Photo>>(
        std::vector<Photo>{photo("/p/a.jpg"), photo("/p/b.jpg"), photo("/p/c.jpg")});
    // Picks can refer to a shared list by index; here 0 and 2 select a and c, so position 1 of the
    // picks is c.jpg.
    const core::PhotoPicks picked(list, {0, 2});
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[1].url, "/p/c.jpg");
    // Picks holding their own photos equal picks pointing into a list, so the comparison must look
    // at the photos and not at the storage or the indexes.
    EXPECT_EQ(picked, core::PhotoPicks({photo("/p/a.jpg"), photo("/p/c.jpg")}));
    EXPECT_EQ(picked, core::PhotoPicks(list, {0, 2}));
    EXPECT_NE(picked, core::PhotoPicks(list, {2, 0}));
    EXPECT_NE(picked, core::PhotoPicks(list, {0, 1, 2}));
    // The path is the same but the size is 2 instead of 1, and that is enough to make the picks
    // differ.
    EXPECT_NE(picked, core::PhotoPicks({photo("/p/a.jpg"), photoAt("/p/c.jpg", 2, 1)})) << "the file changed";
    // Having no list and having an empty one both count as an empty selection.
    EXPECT_EQ(core::PhotoPicks(), core::PhotoPicks(std::vector<Photo>{}));
}
