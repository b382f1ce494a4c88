/*
 * Runs the exporter from start to finish and checks the names it picks, the request it builds and
 * the files it leaves behind. The naming and settings tests put a gated writer in place of the
 * real one and read back what it was handed, keyed by the photo's absolute path. The other two
 * tests set no writer, so real photos are decoded and written. In each test a run is started,
 * pumped until it is no longer running, and only then examined.
 */
#include "export/Exporter.h"
#include "export/FilePlacement.h"

#include "ExporterFakes.h"
#include "platform/MainQueue.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

// What an export run leaves on disk: output names that never replace what they must not, and a
// real run over real photos with one that cannot be read.

namespace {

namespace fs = std::filesystem;
using exporter_testing::GatedWriter;
using exporter_testing::pumpUntil;
using exporter_testing::RecordingLog;
using exporter_testing::RecordingUsage;
using exporting::ExportItem;
using exporting::Exporter;
using exporting::ExportSettings;
using testing_support::TempFolder;

// Relative to the working directory, so the tests must be started from a folder that has shared
// beside it.
const fs::path kPhoto = "../shared/testdata/jpeg/pentax_ist_d.jpg";

using exporter_testing::itemAt;

// False means the run was still going when pumpUntil gave up. Callers assert on the result,
// because counts, targets and folder contents are only final once the run has ended.
bool runToEnd(Exporter& exporter)
{
    return pumpUntil([&exporter] { return !exporter.running(); });
}

struct NamingCase {
    const char* name;
    bool replaceExisting;
    bool protectExisting;     // the existing a.jpg is in the protected paths
    bool intoSourceFolder;    // the destination is the folder of the photos themselves
    const char* expectedName; // of the output of src/a.jpg
    bool expectedReplace;
};

TEST(ExporterNaming, OutputsNeverReplaceWhatMustBeKept)
{
    // The last case leaves the protected set empty with replacing on, so the run has to recognise
    // by itself that src/a.jpg is one of its own photos and move on to "a (2).jpg".
    const NamingCase cases[] = {
        {"an existing file keeps its name", false, false, false, "a (2).jpg", false},
        {"replacing takes the existing name", true, false, false, "a.jpg", true},
        {"a protected file is never replaced", true, true, false, "a (2).jpg", false},
        {"a source is never replaced by its own export", true, false, true, "a (2).jpg", false},
    };
    for (const NamingCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const fs::path source = temp / "src" / "a.jpg";
        testing_support::writeText(source, "the photo");
        const fs::path destination = c.intoSourceFolder ? temp / "src" : temp / "out";
        // In the source folder the a.jpg in the way is the photo itself, so no earlier export is
        // planted there.
        if (!c.intoSourceFolder)
            testing_support::writeText(destination / "a.jpg", "an earlier export");
        std::set<std::string> protectedPaths;
        // The set compares plain strings, so the entry takes the form resolvedPath gives; another
        // spelling of the same file would not match.
        if (c.protectExisting)
            protectedPaths.insert(exporting::resolvedPath(destination / "a.jpg"));

        GatedWriter writer;
        // Opened before the start, since a photo otherwise waits in the writer for a permit and
        // the run would not end.
        writer.open();
        Exporter exporter;
        exporter.setPhotoWriter(writer.writer());
        ExportSettings settings = ExportSettings::defaults();
        settings.destination = destination.string();
        settings.replaceExisting = c.replaceExisting;
        exporter.start({itemAt(source)}, settings, protectedPaths);
        ASSERT_TRUE(runToEnd(exporter));

        // If the writer was never handed this photo, at() throws and the test fails here.
        const auto target = writer.targets().at(fs::absolute(source));
        EXPECT_EQ(target.url, fs::absolute(destination / c.expectedName));
        EXPECT_EQ(target.replace, c.expectedReplace);
    }
}

TEST(ExporterSettings, EveryChoiceOfTheRunReachesTheWriter)
{
    TempFolder temp;
    GatedWriter writer;
    writer.open();
    Exporter exporter;
    exporter.setPhotoWriter(writer.writer());
    ExportSettings settings = ExportSettings::defaults();
    settings.destination = (temp / "out").string();
    settings.format = exporting::ExportFormat::heic;
    settings.quality = 63;
    settings.resize = true;
    settings.longEdge = 1234;
    settings.border = true;
    settings.borderPercent = 7;
    settings.dateStamp = exporting::DateStampStyle::monthDayYear;
    settings.includeMetadata = false;
    settings.colorSpace = exporting::OutputSpace::displayP3;
    core::Adjustments recipe;
    recipe.exposure = 0.7;
    // Takes only the photo from itemAt, so that the item can carry its own recipe.
    const ExportItem item{itemAt(temp / "a.jpg").photo, recipe};
    exporter.start({item}, settings, {});
    ASSERT_TRUE(runToEnd(exporter));

    const exporting::PhotoExport request = writer.requests().at(fs::absolute(temp / "a.jpg"));
    EXPECT_EQ(request.recipe.exposure, 0.7);
    EXPECT_EQ(request.job.format, exporting::ExportFormat::heic);
    // Settings hold whole percentages and the job holds fractions: 63 becomes 0.63 here, and the
    // border's 7 becomes 0.07.
    EXPECT_DOUBLE_EQ(request.job.quality, 0.63);
    EXPECT_EQ(request.job.longEdge, 1234);
    EXPECT_DOUBLE_EQ(request.job.borderFraction, 0.07);
    EXPECT_EQ(request.job.dateStamp, exporting::DateStampStyle::monthDayYear);
    EXPECT_FALSE(request.job.includeMetadata);
    EXPECT_EQ(request.colourSpace, exporting::OutputSpace::displayP3);
    EXPECT_EQ(request.job.output, fs::absolute(temp / "out" / "a.heic"));
    // Asserted first, because the next line calls it.
    ASSERT_TRUE(request.job.isCancelled);
    EXPECT_FALSE(request.job.isCancelled());
}

TEST(ExporterNaming, PhotosSharingANameGetNumberedInItemOrder)
{
    TempFolder temp;
    GatedWriter writer;
    writer.open();
    Exporter exporter;
    exporter.setPhotoWriter(writer.writer());
    ExportSettings settings = ExportSettings::defaults();
    settings.destination = (temp / "out").string();
    settings.format = exporting::ExportFormat::png;

    // The names clash only once the format has replaced both extensions, giving a.png and A.png.
    // They differ in case alone, yet the second counts as taken and becomes "A (2).png", keeping
    // its own capital.
    exporter.start({itemAt(temp / "one" / "a.jpg"), itemAt(temp / "two" / "A.tif")}, settings, {});
    ASSERT_TRUE(runToEnd(exporter));

    const auto targets = writer.targets();
    EXPECT_EQ(targets.at(fs::absolute(temp / "one" / "a.jpg")).url, fs::absolute(temp / "out" / "a.png"));
    EXPECT_EQ(targets.at(fs::absolute(temp / "two" / "A.tif")).url, fs::absolute(temp / "out" / "A (2).png"));
}

TEST(ExporterFiles, ThreePhotosOneUnreadableWritesTwoAndReportsOne)
{
    // Runs whatever earlier tests left in the shared queue, so that none of it lands in this run.
    platform::mainQueue().drain();
    TempFolder temp;
    fs::create_directories(temp / "photos");
    fs::copy_file(kPhoto, temp / "photos" / "first.jpg");
    fs::copy_file(kPhoto, temp / "photos" / "second.jpg");
    // The name passes for a photo, so the failure has to come from reading the content.
    testing_support::writeText(temp / "photos" / "broken.jpg", "this is text, not a photo");
    const fs::path destination = temp / "exports" / "today"; // missing, with its parent

    auto log = std::make_shared<RecordingLog>();
    auto usage = std::make_shared<RecordingUsage>();
    Exporter exporter(log, usage);
    ExportSettings settings = ExportSettings::defaults();
    settings.destination = destination.string();
    settings.resize = true;
    settings.longEdge = 256; // keeps the renders small
    // The broken photo sits in the middle to show that the run carries on to the one after it.
    exporter.start({itemAt(temp / "photos" / "first.jpg"), itemAt(temp / "photos" / "broken.jpg"),
                    itemAt(temp / "photos" / "second.jpg")},
                   settings, {});
    ASSERT_TRUE(runToEnd(exporter));

    // A failed photo still counts as done: three done, two written, one failure.
    EXPECT_EQ(exporter.done(), 3);
    EXPECT_EQ(exporter.written(), 2);
    // The sentence, then the file and what was wrong with it.
    EXPECT_EQ(exporter.failures(),
              QStringList{"broken.jpg: The file couldn't be read. Not an image format this app opens."});
    EXPECT_FALSE(exporter.wasCancelled());
    EXPECT_EQ(exporter.finishedFolder(), QString::fromStdString(destination.string()));

    std::set<std::string> written;
    // The iterator also lists dot files, in no fixed order, hence the comparison as a set.
    for (const auto& entry : fs::directory_iterator(destination))
        written.insert(entry.path().filename().string());
    EXPECT_EQ(written, (std::set<std::string>{"first.jpg", "second.jpg"})) << "and no temporary file is left";

    // One signal for the whole run, whose value is the two photos written and not the three done.
    ASSERT_EQ(usage->sent.size(), 1u);
    EXPECT_EQ(usage->sent[0].value, 2.0);
    EXPECT_EQ(log->counts, std::vector<int>{2});
}

TEST(ExporterFiles, ARunSweepsAKilledExportsLeftoversButNotARunningExportsFile)
{
    platform::mainQueue().drain();
    TempFolder temp;
    fs::copy_file(kPhoto, temp / "photo.jpg");
    const fs::path destination = temp / "out";
    // Killed outright a moment ago: no age tells it from a running export's file, only its lock.
    const fs::path leftover = destination / ".vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3C4.jpg";
    testing_support::writeText(leftover, "half written");
    const fs::path running = destination / ".vellomarine-export-0F8A2C51-3D4E-4B6A-9C1D-2E7F80A1B3C5.tif";
    // Kept in a variable to the end of the test, so the file still counts as being written while
    // the run sweeps the folder.
    const auto writing = exporting::createTempFile(running);
    ASSERT_TRUE(writing);

    Exporter exporter;
    ExportSettings settings = ExportSettings::defaults();
    settings.destination = destination.string();
    settings.resize = true;
    settings.longEdge = 256;
    exporter.start({itemAt(temp / "photo.jpg")}, settings, {});
    ASSERT_TRUE(runToEnd(exporter));

    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(destination))
        names.insert(entry.path().filename().string());
    // An exact match: the leftover is gone, the file still being written has stayed, and the new
    // export is there.
    EXPECT_EQ(names, (std::set<std::string>{"photo.jpg", running.filename().string()}));
}

} // namespace
