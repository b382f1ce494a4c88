/*
 * Pins down the keys under which thumbnails are cached and the place of the cache folder. A
 * photo's identity comes from its path, file size and modification time, and an edit adds a recipe
 * key made by RecipeKeyMemo. The memory key puts the thumbnail size in front of both, while the
 * disk file is named by a digest that leaves the size out. Several tests compare whole strings, so
 * a change of format fails here.
 */
#include "pipeline/thumbnails/ThumbnailKeys.h"

#include "core/settings/RunMode.h"
#include "pipeline/CacheFolder.h"
#include "pipeline/analysis/AnalysisCacheFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using pipeline::RecipeKeyMemo;

// The name is the same for all photos and appears in none of the expected keys.
core::Photo photoAt(const char* path, std::int64_t size, double modifiedSeconds)
{
    core::Photo photo;
    photo.url = path;
    photo.name = "IMG";
    photo.fileSize = size;
    photo.modified = core::Date{modifiedSeconds};
    return photo;
}

TEST(ThumbnailKeys, IdentityCarriesPathSizeAndShortestModificationTime)
{
    struct Case {
        const char* name;
        double modified;
        const char* expected;
    };
    const Case cases[] = {
        {"integral keeps one zero", 1700000000, "v4|/photos/a.jpg|1234|1700000000.0"},
        {"fraction written shortest", 1700000000.25, "v4|/photos/a.jpg|1234|1700000000.25"},
        {"tenth read back exactly", 0.1, "v4|/photos/a.jpg|1234|0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(photoAt("/photos/a.jpg", 1234, c.modified).thumbnailIdentity(), c.expected);
    }
}

TEST(ThumbnailKeys, UneditedAndEditedKeys)
{
    RecipeKeyMemo memo;
    const auto photo = photoAt("/p/b.dng", 10, 5);
    // No edit gives an empty recipe key, which is why the memory key below ends in a bare "|".
    EXPECT_EQ(memo.recipeKey(std::nullopt), "");
    EXPECT_EQ(pipeline::thumbnailMemoryKey(photo, "", 320), "320|v4|/p/b.dng|10|5.0|");

    core::Adjustments edit;
    edit.exposure = 0.5;
    const std::string key = memo.recipeKey(edit);
    ASSERT_TRUE(key.starts_with("r3|{"));
    EXPECT_NE(key.find("\"exposure\":0.5"), std::string::npos);
    EXPECT_EQ(key.find(' '), std::string::npos);
    // With the time of the edit in the key, the same values set at another moment would miss their
    // cached thumbnail.
    EXPECT_EQ(key.find("editedAt"), std::string::npos);
    // The size is cut to a whole number, so 320.9 gives the prefix "320".
    EXPECT_EQ(pipeline::thumbnailMemoryKey(photo, key, 320.9), "320|v4|/p/b.dng|10|5.0|" + key);
}

TEST(ThumbnailKeys, DiskFileIsTheDigestOfIdentityAndRecipeWithoutSize)
{
    const auto photo = photoAt("/p/c.heic", 7, 1);
    const auto file = pipeline::thumbnailDiskFile("/cache/Thumbnails", photo, "");
    EXPECT_EQ(file.parent_path(), "/cache/Thumbnails");
    EXPECT_EQ(file.extension(), ".jpg");
    EXPECT_EQ(file.stem().string().size(), 32u);
    // If both gave one file, the edited and the unedited thumbnail of a photo would overwrite each
    // other.
    EXPECT_NE(file, pipeline::thumbnailDiskFile("/cache/Thumbnails", photo, "r3|{}"));
}

TEST(ThumbnailKeys, UnencodableRecipesOfOnePhotoNeverShareAKey)
{
    RecipeKeyMemo memo;
    core::Adjustments nanExposure;
    nanExposure.exposure = std::numeric_limits<double>::quiet_NaN();
    // JSON has no form for NaN or infinity. The contrasts of 20 and -20 keep the two recipes apart
    // even if sanitising gives both the same exposure.
    nanExposure.contrast = 20;
    core::Adjustments infiniteExposure;
    infiniteExposure.exposure = std::numeric_limits<double>::infinity();
    infiniteExposure.contrast = -20;
    const std::string a = memo.recipeKey(nanExposure);
    const std::string b = memo.recipeKey(infiniteExposure);
    EXPECT_NE(a, "r3|");
    EXPECT_NE(b, "r3|");
    EXPECT_NE(a, b);
    // The key is that of the recipe that is rendered: the sanitised one.
    EXPECT_EQ(a, memo.recipeKey(nanExposure.sanitized()));

    core::Adjustments badName;
    badName.masks.emplace_back();
    // These two bytes can't occur in valid UTF-8. The key must still hold more than its prefix
    // "r3|".
    badName.masks.back().name = std::string("\xff\xfe", 2);
    EXPECT_GT(memo.recipeKey(badName).size(), 4u);
}

TEST(ThumbnailKeys, MemoEmptiesBeforeStoringThe4097thRecipe)
{
    RecipeKeyMemo memo;
    for (int i = 0; i < 4096; ++i) {
        core::Adjustments edit;
        // Gives 4096 different exposures, from 0 to 4.095, so each one adds an entry.
        edit.exposure = i / 1000.0;
        memo.recipeKey(edit);
    }
    EXPECT_EQ(memo.size(), 4096u);
    core::Adjustments again;
    // Equals the exposure stored for i = 1.
    again.exposure = 0.001;
    memo.recipeKey(again); // a hit changes nothing
    EXPECT_EQ(memo.size(), 4096u);
    core::Adjustments next;
    next.contrast = 1;
    memo.recipeKey(next);
    // A full memo is emptied as a whole before the new recipe goes in, hence 1; dropping a single
    // entry would have left 4096.
    EXPECT_EQ(memo.size(), 1u);
}

TEST(CacheFolder, TestsUseTheSandboxFolderSharedWithTheAnalysisCache)
{
    const auto root = core::sandboxRoot();
    ASSERT_TRUE(root) << "tests run in the sandbox";
    const auto folder = pipeline::cacheFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, *root / "Vellomarine");
    const auto analysis = pipeline::defaultAnalysisDirectory();
    ASSERT_TRUE(analysis);
    // Only the parent is compared, which leaves the name of the last folder open.
    EXPECT_EQ(analysis->parent_path(), *folder / "Analysis");
}

} // namespace
