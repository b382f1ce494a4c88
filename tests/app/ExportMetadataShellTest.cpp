#include "SheetExport.h"
#include "ShellWindow.h"
#include "library/LibraryStore.h"
#include "support/ExiftoolValues.h"
#include "support/PositionlessGpsPhoto.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using exporting::ExportFormat;
using testing_support::valueOf;

// A user exports, from the real window, a photo whose GPS block holds no position but a time, an
// altitude and a direction: the TIFF and the JPEG keep them, and each says its written size in
// its EXIF block.
TEST(ExportMetadataShell, TheSheetsFilesKeepAGpsBlockWithoutAPositionAndSayTheirSize)
{
    if (testing_support::exiftoolValues(testing_support::kPentaxJpeg).empty())
        GTEST_SKIP() << "exiftool is not installed (Debian: libimage-exiftool-perl)";
    controls::testing::VirtualTime time;
    const std::string name = "pentax_ist_d";
    app_testing::ShellWindow w({name + ".jpg"}, [&](const fs::path& folder) {
        EXPECT_TRUE(testing_support::writePositionlessGpsPhoto(folder / (name + ".jpg")));
    });
    auto& library = w.shell().library();
    ASSERT_EQ(library.visible().size(), 1u);
    library.select({library.visible().front().url}, library.visible().front().url);
    w.focusGrid();

    const fs::path out = w.photos().parent_path() / "Exports";
    struct Case {
        ExportFormat format;
        const char* extension;
        const char* sizeGroup; ///< where exiftool finds the file's own pixel size
    };
    for (const Case c : {Case{ExportFormat::tiff, "tif", "IFD0"}, Case{ExportFormat::jpeg, "jpg", "File"}}) {
        SCOPED_TRACE(c.extension);
        app_testing::exportThroughTheSheet(w, time, c.format, out, QStringLiteral("export-metadata-sheet-") + c.extension);
        const fs::path file = out / (name + "." + c.extension);
        ASSERT_TRUE(fs::exists(file));
        const auto values = testing_support::exiftoolValues(file);
        for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"GPS:GPSDateStamp", "2024:05:01"}, {"GPS:GPSTimeStamp", "10:30:15"}, {"GPS:GPSAltitude", "1.6"},
                 {"GPS:GPSAltitudeRef", "1"}, {"GPS:GPSImgDirection", "72"}, {"GPS:GPSImgDirectionRef", "T"}})
            EXPECT_EQ(valueOf(values, key), value) << key;
        const std::string width = valueOf(values, std::string(c.sizeGroup) + ":ImageWidth");
        const std::string height = valueOf(values, std::string(c.sizeGroup) + ":ImageHeight");
        ASSERT_FALSE(width.empty());
        EXPECT_EQ(valueOf(values, "ExifIFD:ExifImageWidth"), width);
        EXPECT_EQ(valueOf(values, "ExifIFD:ExifImageHeight"), height);
    }
}
