/*
 * Checks how file names are handed out for an export run, against real folders on disk. A table
 * describes what the destination holds, the photos in order and the name and replace flag each
 * should get; every case builds its own temporary folder first. The later tests cover a library
 * folder reached through a link and a destination that cannot be listed.
 */
#include "export/ExportNames.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using exporting::ExportNames;
using testing_support::TempFolder;

namespace {

// A source is written to disk exactly like a file; the difference is that the test also passes its
// path to ExportNames as protected.
enum class Entry { file, folder, link, danglingLink, source };

struct Expected {
    const char* name;
    bool replace;
};

struct Case {
    const char* title;
    std::map<std::string, Entry> folder; // what the destination holds before the run
    bool replacing;
    // Order matters: a name given to one photo is taken for those after it, so a repeated base
    // name must get a number.
    std::vector<const char*> photos; // base names, in item order
    std::vector<Expected> expected;
    const char* extension = "jpg";
};

void populate(const TempFolder& temp, const fs::path& folder, const std::map<std::string, Entry>& entries)
{
    fs::create_directories(folder);
    // The link target lies beside the destination folder, not in it, so it takes up no name there.
    // The dangling link points to missing.jpg, which is never created.
    testing_support::writeText(temp / "elsewhere.jpg", "target");
    for (const auto& [name, entry] : entries) {
        switch (entry) {
        case Entry::file:
        case Entry::source: testing_support::writeText(folder / name, "existing"); break;
        case Entry::folder: fs::create_directory(folder / name); break;
        case Entry::link: fs::create_symlink(temp / "elsewhere.jpg", folder / name); break;
        case Entry::danglingLink: fs::create_symlink(temp / "missing.jpg", folder / name); break;
        }
    }
}

} // namespace

TEST(ExportNames, HandsOutFreeOrReplaceableNames)
{
    // When replacing, the first IMG_1 may take over the existing file, but the second gets "IMG_1
    // (2).jpg", since replacing again would destroy the first export. Numbering starts at 2 and
    // skips entries of any kind: with a file at IMG_1.jpg and a folder at "IMG_1 (2).jpg", the
    // next name is "IMG_1 (3).jpg".
    const Case cases[] = {
        {"empty folder", {}, false, {"IMG_1", "IMG_2"}, {{"IMG_1.jpg", false}, {"IMG_2.jpg", false}}},
        {"existing file, not replacing", {{"IMG_1.jpg", Entry::file}}, false, {"IMG_1", "IMG_1"},
         {{"IMG_1 (2).jpg", false}, {"IMG_1 (3).jpg", false}}},
        {"existing file, replacing", {{"IMG_1.jpg", Entry::file}}, true, {"IMG_1", "IMG_1"},
         {{"IMG_1.jpg", true}, {"IMG_1 (2).jpg", false}}},
        {"names differing only in case", {}, false, {"img_1", "IMG_1"}, {{"img_1.jpg", false}, {"IMG_1 (2).jpg", false}}},
        {"a folder is never replaced", {{"IMG_1.jpg", Entry::folder}}, true, {"IMG_1"}, {{"IMG_1 (2).jpg", false}}},
        {"a link is never replaced", {{"IMG_1.jpg", Entry::link}}, true, {"IMG_1"}, {{"IMG_1 (2).jpg", false}}},
        {"a dangling link counts as taken", {{"IMG_1.jpg", Entry::danglingLink}}, false, {"IMG_1"},
         {{"IMG_1 (2).jpg", false}}},
        {"a dangling link is never replaced", {{"IMG_1.jpg", Entry::danglingLink}}, true, {"IMG_1"},
         {{"IMG_1 (2).jpg", false}}},
        {"a library photo is protected", {{"IMG_1.jpg", Entry::source}}, true, {"IMG_1"}, {{"IMG_1 (2).jpg", false}}},
        {"numbers skip taken entries", {{"IMG_1.jpg", Entry::file}, {"IMG_1 (2).jpg", Entry::folder}}, false,
         {"IMG_1"}, {{"IMG_1 (3).jpg", false}}},
        {"TIFF names end in tif", {}, false, {"IMG_1"}, {{"IMG_1.tif", false}}, "tif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TempFolder temp;
        const fs::path folder = temp / "out";
        populate(temp, folder, c.folder);
        std::set<std::string> protectedPaths;
        for (const auto& [name, entry] : c.folder) {
            // Protected paths go in resolved, the same form sourcePathSet is expected to return in
            // the next test.
            if (entry == Entry::source)
                protectedPaths.insert(exporting::resolvedPath(folder / name));
        }
        ExportNames names(folder, c.extension, c.replacing, protectedPaths);
        ASSERT_EQ(c.photos.size(), c.expected.size());
        for (std::size_t i = 0; i < c.photos.size(); ++i) {
            const exporting::ExportTarget target = names.unique(c.photos[i]);
            EXPECT_EQ(target.url, folder / c.expected[i].name) << c.photos[i];
            EXPECT_EQ(target.replace, c.expected[i].replace) << c.photos[i];
        }
    }
}

TEST(ExportNames, ProtectsASourceReachedThroughALinkedFolder)
{
    TempFolder temp;
    testing_support::writeText(temp / "photos" / "IMG_1.jpg", "photo");
    fs::create_directory_symlink(temp / "photos", temp / "alias");
    const std::map<fs::path, std::shared_ptr<const std::vector<core::Photo>>> library = {
        {temp / "alias", std::make_shared<const std::vector<core::Photo>>(std::vector<core::Photo>{
                             core::Photo{.url = temp / "alias" / "IMG_1.jpg", .name = "IMG_1"}})}};
    const std::vector<std::string> sources = exporting::sourcePathSet(library);
    ASSERT_EQ(sources.size(), 1u);
    // The expected path starts from the canonical temporary folder, because that folder may itself
    // be reached through a link.
    EXPECT_EQ(sources[0], (fs::canonical(temp.path()) / "photos" / "IMG_1.jpg").string());

    // Replacing is on, so an ordinary file would give plain IMG_1.jpg. Only the protected path,
    // found through alias but matched in photos, forces the number.
    ExportNames names(temp / "photos", "jpg", true, {sources.begin(), sources.end()});
    EXPECT_EQ(names.unique("IMG_1").url, temp / "photos" / "IMG_1 (2).jpg");
}

TEST(ExportNames, AFolderThatCannotBeReadStillGivesAName)
{
    TempFolder temp;
    testing_support::writeText(temp / "file.txt", "not a folder");
    // The parent of this destination is a regular file, so it cannot be listed. The plain name is
    // still expected, without permission to replace; the failure is left to the later write.
    ExportNames names(temp / "file.txt" / "out", "jpg", false, {});
    EXPECT_EQ(names.unique("IMG_1"), (exporting::ExportTarget{temp / "file.txt" / "out" / "IMG_1.jpg", false}));
}
