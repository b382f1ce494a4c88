/*
 * Runs a table of command lines through app::readFolderArguments and compares the folders, photos
 * and refusals it returns with the lists expected. The files and folders are made first, because
 * whether an argument is opened or refused depends on what is on disk. Each row is independent: it
 * builds its own argv, and a failure names the row through SCOPED_TRACE. Lists are compared as
 * vectors, so order and repeats count as much as content.
 */
#include "app/FolderArguments.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

// What a start opens or hands over (folders, and the photos named to be selected in them), and
// the line for each path it does not open, named as given.
TEST(FolderArguments, FoldersAndPhotosOpenAndEveryOtherPathIsNamed)
{
    testing_support::TempFolder temp;
    const fs::path trip = temp / "trip";
    const fs::path home = temp / "home";
    const fs::path strange = temp / "caf\xE9 \xFF"; // Latin-1 bytes: no valid UTF-8
    // The files are empty, so the photo rows must hold without any readable image data.
    testing_support::writeText(trip / "IMG_0001.CR3", "");
    testing_support::writeText(trip / "IMG_0002.jpg", "");
    testing_support::writeText(home / "notes.txt", "");
    testing_support::writeText(home / "Scan.TIF", "");
    testing_support::writeText(strange / "IMG_0003.jpg", "");
    const fs::path here = fs::current_path();
    // Puts the path into the line exactly as given, so "./gone.jpg" is expected back with its
    // "./".
    const auto missing = [](const fs::path& path) { return "error: " + path.string() + ": no such file or folder."; };

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<fs::path> folders;
        // The defaults let a row stop early: one with three values expects no refusals and no
        // photos.
        std::vector<std::string> refusals = {};
        std::vector<fs::path> photos = {};
    };
    // Values are taken by position. "-style" takes the "Fusion" after it as its value, while
    // "-style=Fusion" is complete, so a following "Fusion" is a path and is refused as missing.
    const Case cases[] = {
        {"a folder", {trip.string()}, {trip}},
        {"a folder with a trailing slash", {trip.string() + "/"}, {trip}},
        {"a photo stands for its folder", {(trip / "IMG_0001.CR3").string()}, {trip}, {}, {trip / "IMG_0001.CR3"}},
        {"two photos of one folder give it once", {(trip / "IMG_0001.CR3").string(), (trip / "IMG_0002.jpg").string(), trip.string()},
         {trip}, {}, {trip / "IMG_0001.CR3", trip / "IMG_0002.jpg"}},
        {"a photo named twice, by another way", {(trip / "IMG_0002.jpg").string(), (trip / "../trip/./IMG_0002.jpg").string()},
         {trip}, {}, {trip / "IMG_0002.jpg"}},
        {"an upper-case extension", {(home / "Scan.TIF").string()}, {home}, {}, {home / "Scan.TIF"}},
        {"a file that is no photo", {(home / "notes.txt").string()}, {},
         {"error: " + (home / "notes.txt").string() + ": neither a folder nor a photo."}},
        {"paths that do not exist", {(temp / "gone.jpg").string(), (temp / "gone").string()}, {},
         {missing(temp / "gone.jpg"), missing(temp / "gone")}},
        {"paths through a missing folder", {(temp / "gone/IMG_1.jpg").string(), (temp / "gone/trip").string()}, {},
         {missing(temp / "gone/IMG_1.jpg"), missing(temp / "gone/trip")}},
        {"a path through a file", {(home / "notes.txt/IMG_1.jpg").string()}, {}, {missing(home / "notes.txt/IMG_1.jpg")}},
        {"missing paths between existing ones", {"no/such/folder", trip.string(), "./gone.jpg", (home / "Scan.TIF").string()},
         {trip, home}, {missing("no/such/folder"), missing("./gone.jpg")}, {home / "Scan.TIF"}},
        {"options", {"--reverse", trip.string()}, {trip}},
        {"the toolkit's options and their values", {"-style", "Fusion", "--platform", "offscreen", "-reverse", trip.string()}, {trip}},
        {"an option with its value attached", {"-style=Fusion", "Fusion"}, {}, {missing("Fusion")}},
        {"empty", {""}, {}, {"error: an empty argument names no folder or photo."}},
        {".", {"."}, {here}},
        {"/", {"/"}, {fs::path("/")}},
        {"a name of invalid UTF-8", {strange.string(), (strange / "IMG_0003.jpg").string(), (strange / "gone").string()},
         {strange}, {missing(strange / "gone")}, {strange / "IMG_0003.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const char*> argv{"vellomarine"};
        // The pointers borrow from the row's own strings, which outlive the call.
        for (const std::string& argument : c.arguments)
            argv.push_back(argument.c_str());
        // The count includes the program name, so one argument gives 2. No null pointer closes
        // this array, so the count is its only end.
        const app::FolderArguments read = app::readFolderArguments(int(argv.size()), argv.data());
        // Paths compare by their text, not by the file they reach: "trip/" differs from "trip", so
        // the trailing slash must be gone from the result.
        EXPECT_EQ(read.opened.folders, c.folders);
        EXPECT_EQ(read.opened.photos, c.photos);
        EXPECT_EQ(read.refusals, c.refusals);
    }
}
