/*
 * Checks the order in which a folder chooser picks its starting folder, using real folders in a
 * temporary place. The preferred folder comes first, then its parent, the remembered folder,
 * Pictures and finally home, and a candidate that is not an existing folder is passed over.
 */
#include "controls/FolderChooser.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(FolderChooser, StartsInTheFirstFolderThatExists)
{
    testing_support::TempFolder temp;
    for (const char* folder : {"Exports", "Pictures", "Cards", "home"})
        fs::create_directories(temp / folder);
    // The temporary stream closes at the end of the statement, so the file exists before any case
    // runs.
    std::ofstream(temp / "a file").put('x');
    auto at = [&](const char* name) { return QString::fromStdString((temp / name).string()); };

    struct Case {
        const char* name;
        QString preferred, remembered, pictures;
        QString expected;
    };
    // "Gone" and "Missing Pictures" are never created. A missing "Pictures/Vellomarine Exports"
    // gives "Pictures", as that parent exists, but "Gone/Exports" has no parent either and falls
    // through to the remembered "Cards".
    const Case cases[] = {
        {"the preferred folder", at("Exports"), at("Cards"), at("Pictures"), at("Exports")},
        {"a missing preferred folder starts beside it", at("Pictures") + "/Vellomarine Exports", at("Cards"),
         at("Pictures"), at("Pictures")},
        {"a preferred folder on a missing drive", at("Gone") + "/Exports", at("Cards"), at("Pictures"), at("Cards")},
        {"the folder last chosen from", {}, at("Cards"), at("Pictures"), at("Cards")},
        {"a remembered folder that is gone", {}, at("Gone"), at("Pictures"), at("Pictures")},
        {"a remembered file is no folder", {}, at("a file"), at("Pictures"), at("Pictures")},
        {"no Pictures folder", {}, {}, at("Missing Pictures"), at("home")},
        {"nothing known", {}, {}, {}, at("home")},
        {"a trailing separator", at("Exports") + "/", {}, {}, at("Exports")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(controls::chooserStartFolder(c.preferred, c.remembered, c.pictures, at("home")), c.expected);
    }
}

} // namespace
