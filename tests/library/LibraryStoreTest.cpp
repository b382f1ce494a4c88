/*
 * Covers what the library store reads from its settings at start, what it writes back, and how
 * folders and edits reach the disk. Settings are read when the store is made, so the tests fill
 * them first and build the store afterwards. Folder contents load asynchronously and must be
 * waited for before photos or missing folders are checked. Each test has its own harness with its
 * own settings, so nothing carries over.
 */
#include "StoreHarness.h"

#include "library/LibraryPaths.h"
#include "platform/MainQueue.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using library::AppearanceMode;
using library::LibraryStore;
using library::Scope;
using library_testing::drainUntil;
using library_testing::StoreHarness;
namespace fs = std::filesystem;

namespace {

// Copies the text byte for byte, without a closing zero, as JSON settings are stored as data and
// not as strings.
std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

} // namespace

TEST(LibraryStore, FirstLaunchDefaults)
{
    StoreHarness harness;
    auto store = harness.makeStore();
    EXPECT_EQ(store->thumbSize(), 220);
    EXPECT_TRUE(store->showsFilmstrip());
    EXPECT_EQ(store->appearance(), AppearanceMode::system);
    EXPECT_EQ(store->sortOrder(), (core::SortOrder{core::SortKey::name, true}));
    EXPECT_TRUE(store->folders().empty());
    EXPECT_TRUE(store->visible().empty());
    EXPECT_EQ(store->scope(), Scope::all());
    EXPECT_FALSE(store->errorMessage());
    EXPECT_FALSE(store->isLoading());
    EXPECT_TRUE(harness.settings->keys().empty()) << "start-up writes nothing back";
}

TEST(LibraryStore, StoredSettingsOfTheWrongKindGiveDefaults)
{
    // One stored value and what the store must make of it: `store` runs before the library store
    // exists, `check` after.
    struct Case {
        const char* name;
        std::function<void(core::SettingsStore&)> store;
        std::function<void(const LibraryStore&)> check;
    };
    // Valid values stand beside the faulty ones, so a store that ignored its settings and gave
    // defaults throughout would fail as well. Names are matched with their case: "dark" counts,
    // "Dark" does not.
    const Case cases[] = {
        {"appearance Dark", [](auto& s) { s.setString("appearance", "Dark"); },
         [](const auto& l) { EXPECT_EQ(l.appearance(), AppearanceMode::system); }},
        {"appearance dark", [](auto& s) { s.setString("appearance", "dark"); },
         [](const auto& l) { EXPECT_EQ(l.appearance(), AppearanceMode::dark); }},
        {"unknown sort key", [](auto& s) { s.setData("sortOrder", bytesOf(R"({"key":"rating","ascending":true})")); },
         [](const auto& l) { EXPECT_EQ(l.sortOrder(), (core::SortOrder{core::SortKey::name, true})); }},
        {"size descending", [](auto& s) { s.setData("sortOrder", bytesOf(R"({"key":"size","ascending":false})")); },
         [](const auto& l) { EXPECT_EQ(l.sortOrder(), (core::SortOrder{core::SortKey::size, false})); }},
        {"thumb size 180", [](auto& s) { s.setNumber("thumbSize", 180); },
         [](const auto& l) { EXPECT_EQ(l.thumbSize(), 180); }},
        {"thumb size text", [](auto& s) { s.setString("thumbSize", "big"); },
         [](const auto& l) { EXPECT_EQ(l.thumbSize(), 220); }},
        {"filmstrip text", [](auto& s) { s.setString("showsFilmstrip", "no"); },
         [](const auto& l) { EXPECT_TRUE(l.showsFilmstrip()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so a value stored by one case cannot reach the next.
        StoreHarness harness;
        c.store(*harness.settings);
        // The temporary store lives until the end of this statement, long enough for the check.
        c.check(*harness.makeStore());
    }
}

TEST(LibraryStore, SessionBudgetIsASixtyFourthOfMemoryAtMost256MiB)
{
    // 8 GiB / 64 = 128 MiB. 16 GiB reaches the limit of 256 MiB exactly, and 32 GiB would give 512
    // MiB but is cut to it.
    EXPECT_EQ(library::sessionCacheBudget(8ULL << 30), 134'217'728);
    EXPECT_EQ(library::sessionCacheBudget(16ULL << 30), 268'435'456);
    EXPECT_EQ(library::sessionCacheBudget(32ULL << 30), 268'435'456);
    // 1000 / 64 = 15.6, rounded down.
    EXPECT_EQ(library::sessionCacheBudget(1000), 15);
    StoreHarness harness;
    // The harness's store therefore reports the budget that belongs to 8 GiB of memory.
    EXPECT_EQ(harness.makeStore()->sessionBudgetBytes(), 134'217'728);
}

TEST(LibraryStore, SortOrderIsWrittenOnlyWhenItChanges)
{
    StoreHarness harness;
    auto store = harness.makeStore();
    // Equal to the default, so it is no change and the key stays absent.
    store->setSortOrder({core::SortKey::name, true});
    EXPECT_FALSE(harness.settings->contains("sortOrder"));
    store->setSortOrder({core::SortKey::name, false});
    const auto data = harness.settings->data("sortOrder");
    ASSERT_TRUE(data);
    // Compares parsed values, so neither spacing nor the order of members matters.
    EXPECT_EQ(nlohmann::json::parse(data->begin(), data->end()), nlohmann::json::parse(R"({"key":"name","ascending":false})"));
}

TEST(LibraryStore, StoredFoldersLoadAtStartAndNewOnesAreSaved)
{
    StoreHarness harness;
    const fs::path folder = harness.makePhotoFolder("Trip", 3);
    // The trailing slash is there to be removed: the folder must compare equal to its plain path
    // below.
    harness.settings->setStringList("folders", {folder.string() + "/", (harness.temp / "Gone").string()});
    auto store = harness.makeStore();
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));
    // A missing folder keeps its place in the list; it is reported as missing besides.
    ASSERT_EQ(store->folders().size(), 2u);
    EXPECT_EQ(store->folders()[0], folder);
    EXPECT_EQ(store->photosByFolder().at(folder)->size(), 3u);
    EXPECT_EQ(store->missingFolders(), library::PathSet{harness.temp / "Gone"});
    EXPECT_EQ(store->visible().size(), 3u);
    EXPECT_EQ(store->meta().size(), 3u);
    EXPECT_FALSE(store->errorMessage()) << "a missing folder is no message";

    store->removeFolder(harness.temp / "Gone");
    // Removing a folder writes the list again, now with the cleaned path in place of the one
    // ending in a slash.
    EXPECT_EQ(harness.settings->stringList("folders"), std::vector<std::string>{folder.string()});
}

// The settings file is outside input: whatever its folder list holds, the store starts. An empty
// entry names no folder and is left out; the others load or count as missing, as a folder of an
// unplugged drive does.
TEST(LibraryStore, AnyStoredFolderListStartsTheStore)
{
    StoreHarness harness;
    const fs::path trip = harness.makePhotoFolder("Trip", 2);
    // The path must survive as raw bytes; a round trip through Unicode text would change it and
    // the folder would not be found.
    const fs::path strange = harness.makePhotoFolder("caf\xE9 \xFF", 1); // no valid UTF-8
    // A plain file standing where a parent folder is expected, which the file system reports
    // differently from a path that does not exist.
    testing_support::writeText(harness.temp / "notes.txt", "a file");
    harness.settings->setStringList("folders", {"", "/", trip.string(), strange.string(),
                                                (harness.temp / "gone/Trip").string(),
                                                (harness.temp / "notes.txt/Trip").string()});
    auto store = harness.makeStore();
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));
    // The stored order is kept, and five of the six entries remain. The root folder exists, so it
    // is not among the missing ones.
    EXPECT_EQ(store->folders(), (std::vector<fs::path>{"/", trip, strange, harness.temp / "gone/Trip",
                                                      harness.temp / "notes.txt/Trip"}));
    EXPECT_EQ(store->photosByFolder().at(trip)->size(), 2u);
    EXPECT_EQ(store->photosByFolder().at(strange)->size(), 1u);
    EXPECT_EQ(store->missingFolders(), (library::PathSet{harness.temp / "gone/Trip", harness.temp / "notes.txt/Trip"}));

    // The same from a chooser or a hand-over: an empty path adds no folder.
    const auto folders = store->folders();
    store->addFolder("");
    EXPECT_EQ(store->folders(), folders);
    // Still the six entries set above, the empty one included: leaving it out at start did not
    // rewrite the setting.
    EXPECT_EQ(harness.settings->stringList("folders")->size(), 6u) << "nothing stored anew";
}

TEST(LibraryStore, WritesQueuedBeforeTheStoreGoesStillFinish)
{
    StoreHarness harness;
    const fs::path folder = harness.makePhotoFolder("Last", 1);
    const fs::path photo = folder / "IMG_0000.jpg";
    auto store = harness.makeStore();
    store->addFolder(folder);
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));
    core::Adjustments recipe;
    recipe.exposure = 1;
    store->commitEdit({{photo, recipe}});
    // Destroys the store right after the commit, when the sidecar may not have been written yet.
    store.reset();
    platform::mainQueue().drain();
    // The store is gone, so the sidecar's path comes from a fresh setup of the same harness.
    EXPECT_TRUE(fs::exists(harness.setup().sidecar.fileFor(photo)));
}
