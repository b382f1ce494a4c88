/*
 * Checks lookups by path text. PositionIndex turns a list of photos into first positions, PathMap
 * finds its text keys from filesystem paths, and isInFolder must give the same answer for a path
 * and for a PathKey.
 */
#include "library/LibraryPaths.h"
#include "library/PathKeys.h"
#include "library/PositionIndex.h"

#include <gtest/gtest.h>

namespace library {
namespace {

core::Photo photoAt(const char* path)
{
    core::Photo photo;
    photo.url = path;
    return photo;
}

TEST(PositionIndex, FindsEachPhotoAtItsFirstPosition)
{
    const std::vector<core::Photo> photos{photoAt("/p/b.jpg"), photoAt("/p/a.jpg"), photoAt("/q/a.jpg"),
                                          photoAt("/p/a.jpg")};
    const PositionIndex index(photos);
    EXPECT_EQ(index.find("/p/b.jpg"), 0u);
    EXPECT_EQ(index.find("/p/a.jpg"), 1u); // listed twice: the first position
    EXPECT_EQ(index.find("/q/a.jpg"), 2u);
    EXPECT_FALSE(index.find("/p/c.jpg"));
    // The folder of two listed photos is not itself listed, so a matching prefix must not count as
    // a hit.
    EXPECT_FALSE(index.find("/p"));
    EXPECT_FALSE(PositionIndex().contains("/p/b.jpg"));
}

TEST(PathKeys, KeysFindPathsByTextAndGiveThemBack)
{
    PathMap<int> map{{"/p/b.jpg", 2}};
    map.emplace(std::filesystem::path("/p/a.jpg"), 1);
    EXPECT_EQ(map.find(std::filesystem::path("/p/a.jpg"))->second, 1);
    // The trailing slash makes a different text, hence a different key.
    EXPECT_FALSE(map.contains(std::filesystem::path("/p/a.jpg/")));
    EXPECT_EQ(map.begin()->first.filename(), "a.jpg"); // text order
    const std::filesystem::path back = map.rbegin()->first;
    EXPECT_EQ(back.parent_path(), "/p");
}

TEST(PathKeys, APhotoIsInTheFolderItLiesDirectlyIn)
{
    struct Case {
        const char* photo;
        const char* folder;
        bool inside;
    };
    // "/p" and "/p/" name the same folder. "/pa/a.jpg" begins with the characters of "/p" but lies
    // elsewhere, which a bare prefix comparison would miss, and a file is not inside itself.
    for (const Case& c : {Case{"/p/a.jpg", "/p", true}, Case{"/p/a.jpg", "/p/", true}, Case{"/a.jpg", "/", true},
                          Case{"/p/q/a.jpg", "/p", false}, Case{"/pa/a.jpg", "/p", false},
                          Case{"/p/a.jpg", "/p/a.jpg", false}}) {
        EXPECT_EQ(isInFolder(std::filesystem::path(c.photo), c.folder), c.inside) << c.photo << " in " << c.folder;
        EXPECT_EQ(isInFolder(PathKey(c.photo), c.folder), c.inside) << c.photo << " in " << c.folder;
    }
    EXPECT_EQ(PathKey("/p/q/a.jpg").filename(), "a.jpg");
    EXPECT_EQ(PathKey("a.jpg").filename(), "a.jpg");
}

} // namespace
} // namespace library
