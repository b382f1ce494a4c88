/*
 * Checks what the two startup migrations bring over from the earlier identifiers and when they
 * hold back. The settings tests share `Domains`: a test writes earlier settings files into a
 * temporary config folder, calls `migrate()`, which runs the migration on an in-memory store, and
 * then reads that store. The cache test works on real folders and looks at what moved.
 */
#include "app/StartupMigrations.h"
#include "core/settings/RunMode.h"
#include "core/settings/SettingsStore.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using testing_support::TempFolder;
using testing_support::readText;
using testing_support::writeText;

/// Earlier settings domains as files in a config folder of their own, and an empty current domain.
struct Domains {
    /// Writes `values` as the earlier domain at `index` of the former identifiers.
    void writeEarlier(std::size_t index, const nlohmann::json& values) const
    {
        const auto domain = core::kFormerBundleIdentifiers.at(index);
        const auto file = core::standardSettingsFile(config.path(), domain);
        std::filesystem::create_directories(file.parent_path());
        auto store = core::SettingsStore::openFile(std::string(domain), file);
        for (const auto& [key, value] : values.items())
            store->setObject(key, value);
        // A failed ASSERT leaves only this helper; the test that called it records the failure and
        // runs on.
        ASSERT_TRUE(store->flush().has_value());
    }
    void migrate(std::string_view running = core::kBundleIdentifier, bool sandbox = false) const
    {
        app::migrateEarlierSettings(*current, running, sandbox, config.path());
    }

    TempFolder config;
    std::shared_ptr<core::SettingsStore> current = core::SettingsStore::makeInMemory("current");
};

// The inner braces make `folders` a JSON array of one string. `migratedFromLocalIdentifier` is a
// marker that must not reach the current domain.
const nlohmann::json kEarlier = {{"folders", {"/photos/2019"}},
                                 {"thumbSize", 240},
                                 {"migratedFromLocalIdentifier", true}};

TEST(StartupMigrations, CopiesTheFirstEarlierDomainWithFoldersOnceAndNeverOverwrites)
{
    Domains domains;
    domains.writeEarlier(0, kEarlier);
    domains.writeEarlier(1, {{"folders", {"/photos/beta"}}, {"sortOrder", "name"}});
    domains.current->setString("appearance", "dark");
    // Both domains hold `thumbSize`, 320 here and 240 in `kEarlier`, so a copy that overwrote
    // would show as 240.
    domains.current->setNumber("thumbSize", 320);

    domains.migrate();
    EXPECT_EQ(domains.current->stringList("folders"), std::vector<std::string>{"/photos/2019"});
    EXPECT_EQ(domains.current->number("thumbSize"), 320) << "the current value stays";
    EXPECT_EQ(domains.current->string("appearance"), "dark");
    EXPECT_FALSE(domains.current->contains("migratedFromLocalIdentifier"));
    EXPECT_FALSE(domains.current->contains("sortOrder")) << "only the first domain in list order is read";
    EXPECT_EQ(domains.current->boolean("migratedSettings"), true);

    // With the folders gone, only the `migratedSettings` flag can stop a second copy; left in
    // place, they would hold it back by themselves.
    domains.current->remove("folders");
    domains.migrate();
    EXPECT_FALSE(domains.current->contains("folders")) << "the next start copies nothing";
}

TEST(StartupMigrations, DecidesOnceWithoutCopyingWhenThereIsNothingToBring)
{
    struct Case {
        const char* name;
        nlohmann::json currentFolders; // null: none
        bool earlierHasFolders;
    };
    for (const Case& c : {Case{"current already has folders", {"/mine"}, true},
                          Case{"no earlier domain has folders", nullptr, false}}) {
        SCOPED_TRACE(c.name);
        Domains domains;
        // Both variants hold `thumbSize` 240, so its absence afterwards shows that nothing was
        // copied, not that there was nothing to copy.
        domains.writeEarlier(0, c.earlierHasFolders ? kEarlier : nlohmann::json{{"thumbSize", 240}});
        if (!c.currentFolders.is_null())
            domains.current->setObject("folders", c.currentFolders);
        domains.migrate();
        EXPECT_EQ(domains.current->boolean("migratedSettings"), true);
        EXPECT_FALSE(domains.current->contains("thumbSize"));
    }
}

TEST(StartupMigrations, NeverRunsInTheSandboxOrUnderAnEarlierIdentifier)
{
    // Each pass leaves one reason to hold back: first the sandbox under the current identifier,
    // then the former identifier at index 1 outside the sandbox.
    for (const bool sandbox : {true, false}) {
        Domains domains;
        domains.writeEarlier(0, kEarlier);
        domains.migrate(sandbox ? core::kBundleIdentifier : core::kFormerBundleIdentifiers[1], sandbox);
        // Not even the `migratedSettings` flag is written, so the decision stays open for a later
        // normal start.
        EXPECT_TRUE(domains.current->keys().empty()) << "sandbox " << sandbox;
    }
}

TEST(StartupMigrations, MovesTheEarlierCacheFolderOnlyWhenNoCurrentOneExists)
{
    TempFolder caches;
    const auto earlier = caches / "Quorvane";
    const auto current = caches / "Vellomarine";
    writeText(earlier / "Thumbnails" / "a.jpg", "old");

    app::migrateCacheFolder(caches.path(), current, /*sandboxActive=*/true);
    EXPECT_TRUE(std::filesystem::exists(earlier)) << "never in the sandbox";

    std::filesystem::create_directories(current);
    app::migrateCacheFolder(caches.path(), current, false);
    EXPECT_TRUE(std::filesystem::exists(earlier)) << "both exist: nothing moves";

    // `remove` takes the folder only because it is empty; on a folder with contents it throws.
    std::filesystem::remove(current);
    app::migrateCacheFolder(caches.path(), current, false);
    EXPECT_FALSE(std::filesystem::exists(earlier));
    EXPECT_EQ(readText(current / "Thumbnails" / "a.jpg"), "old") << "it becomes the current folder, contents and all";
}

} // namespace
