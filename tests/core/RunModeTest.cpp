/*
 * Checks how a run picks its settings store. computeSandboxRoot turns environment variables into
 * an optional sandbox folder, and makeAppDefaults takes such a result: without a root it opens the
 * user's own domain, with one it opens an emptied domain for that sandbox and copies in at most a
 * folder list. The tests use real files under a TempFolder. Where they look for stray writes, they
 * release the store first, since it may still write at that moment.
 */
#include "core/Digest.h"
#include "core/settings/RunMode.h"
#include "platform/SerialQueue.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace core;
using testing_support::readText;
using testing_support::TempFolder;
using testing_support::writeText;

namespace {

/// Every regular file under `folder` with its content.
std::map<std::filesystem::path, std::string> filesUnder(const std::filesystem::path& folder)
{
    // Folders and other non-regular entries are skipped, so a newly made empty folder goes
    // unnoticed by comparisons of this map.
    std::map<std::filesystem::path, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[entry.path()] = readText(entry.path());
    }
    return files;
}

// Works on the path text alone, without touching the disk. From temp/sandboxes/run7 to
// temp/config/a.json the relative path is ../../config/a.json, whose first part marks it as
// outside. The empty result, given when no relative path exists, has to be ruled out before
// begin() is read.
bool isInside(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    const auto relative = file.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

/// A user's config folder holding the standard domain with two photo folders and another key.
struct UserConfig {
    // Constructing it writes the file, so it must come before makeAppDefaults and after the
    // TempFolder it lives in.
    explicit UserConfig(const std::filesystem::path& configFolder)
        : folder(configFolder)
        , file(standardSettingsFile(configFolder, kBundleIdentifier))
    {
        writeText(file, R"({"folders": ["/home/ada/Photos", "/media/card"], "thumbSize": 300})");
    }
    std::filesystem::path folder;
    std::filesystem::path file;
};

} // namespace

TEST(RunMode, SandboxRootFollowsTheEnvironment)
{
    struct Case {
        const char* name;
        Environment environment;
        std::optional<std::string> expectedRootInTemp; // relative to the temp folder
        bool scriptedFolderWiped;
    };
    // A leading @ stands for the temp folder, which does not exist yet when the table is built.
    // The sandbox variable wins over the script variable, and the script variable counts as set
    // even when its value is empty.
    const Case cases[] = {
        {"normal run", {}, std::nullopt, false},
        {"explicit folder", {{"VELLOMARINE_SANDBOX", "@/run7"}}, "run7", false},
        {"explicit folder with a trailing separator", {{"VELLOMARINE_SANDBOX", "@/run7/"}}, "run7", false},
        {"scripted", {{"VELLOMARINE_SCRIPT", "1"}}, "caches/Vellomarine/TestSandbox", true},
        {"scripted with an empty value", {{"VELLOMARINE_SCRIPT", ""}}, "caches/Vellomarine/TestSandbox", true},
        {"explicit folder wins over scripted",
         {{"VELLOMARINE_SANDBOX", "@/run7"}, {"VELLOMARINE_SCRIPT", "1"}}, "run7", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const auto scriptedFile = temp / "caches/Vellomarine/TestSandbox/old/leftover.txt";
        writeText(scriptedFile, "from an earlier run");
        Environment environment = c.environment;
        for (auto& [name, value] : environment) {
            if (value.starts_with('@'))
                value = temp.path().string() + value.substr(1);
        }

        const auto root = computeSandboxRoot(environment, temp / "caches");

        ASSERT_EQ(root.has_value(), c.expectedRootInTemp.has_value());
        if (root) {
            EXPECT_EQ(*root, temp / *c.expectedRootInTemp);
        }
        // Only the shared scripted folder is wiped; with an explicit sandbox the leftover file
        // stays, even if the script variable is set too.
        EXPECT_EQ(std::filesystem::exists(scriptedFile), !c.scriptedFolderWiped);
        EXPECT_FALSE(std::filesystem::exists(temp / "run7")) << "choosing the sandbox creates nothing";
        if (c.scriptedFolderWiped) {
            EXPECT_FALSE(std::filesystem::exists(temp / "caches/Vellomarine/TestSandbox"));
        }
    }
}

TEST(RunMode, ARelativeSandboxFolderIsTakenFromTheCurrentFolder)
{
    const auto root = computeSandboxRoot({{"VELLOMARINE_SANDBOX", "sandboxes/run7"}}, "/nonexistent");
    ASSERT_TRUE(root);
    EXPECT_EQ(*root, std::filesystem::current_path() / "sandboxes/run7");
}

TEST(RunMode, SandboxDomainIsNamedAfterTheSandboxFolder)
{
    EXPECT_EQ(sandboxDomainName("/tmp/run7"), "app.vellomarine.Vellomarine.sandbox.run7");
    EXPECT_EQ(sandboxDomainName("/tmp/run7/"), "app.vellomarine.Vellomarine.sandbox.run7");
    EXPECT_NE(sandboxDomainName("/tmp/run7"), std::string(kBundleIdentifier));
}

TEST(RunMode, NormalRunUsesTheUsersOwnDomain)
{
    TempFolder temp;
    const UserConfig user(temp / "config");

    const auto store = makeAppDefaults({}, std::nullopt, user.folder);

    EXPECT_EQ(store->domain(), kBundleIdentifier);
    EXPECT_EQ(store->file(), user.file);
    EXPECT_EQ(store->number("thumbSize"), 300.0);
}

TEST(RunMode, SandboxRunStartsWithTheFoldersTheEnvironmentGives)
{
    struct Case {
        const char* name;
        Environment environment;
        bool userHasSettings;
        std::optional<std::vector<std::string>> expectedFolders;
    };
    // Setting the variable replaces the user's folders, and setting it to an empty text gives an
    // empty list. Only when it is unset are the user's folders copied.
    const Case cases[] = {
        {"test folder", {{"VELLOMARINE_TEST_FOLDER", "/photos/test"}}, true, std::vector<std::string>{"/photos/test"}},
        {"empty test folder", {{"VELLOMARINE_TEST_FOLDER", ""}}, true, std::vector<std::string>{}},
        {"relative test folder", {{"VELLOMARINE_TEST_FOLDER", "photos/test/"}}, true,
         std::vector<std::string>{(std::filesystem::current_path() / "photos/test").string()}},
        {"no test folder", {}, true, std::vector<std::string>{"/home/ada/Photos", "/media/card"}},
        {"no test folder and no user settings", {}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        std::optional<UserConfig> user;
        if (c.userHasSettings)
            user.emplace(temp / "config");

        const auto store = makeAppDefaults(c.environment, temp / "run7", temp / "config");

        EXPECT_EQ(store->stringList("folders"), c.expectedFolders);
        EXPECT_FALSE(store->contains("thumbSize")) << "only the folder list comes from the user's settings";
    }
}

TEST(RunMode, ASandboxDomainIsEmptiedAtEveryStart)
{
    TempFolder temp;
    const auto root = temp / "run7";
    {
        // Released at the end of the block, so the two runs do not hold the domain at once; the
        // flush puts the value on disk for the second run to clear.
        const auto firstRun = makeAppDefaults({}, root, temp / "config");
        EXPECT_EQ(firstRun->domain(), "app.vellomarine.Vellomarine.sandbox.run7");
        firstRun->setString("profileName", "Ada");
        ASSERT_TRUE(firstRun->flush());
    }
    writeText(root / "photo-kept-between-runs.txt", "kept");

    const auto secondRun = makeAppDefaults({}, root, temp / "config");

    EXPECT_FALSE(secondRun->contains("profileName"));
    // With no test folder and no user settings nothing is copied in, so the file must be a bare
    // {}. It is read while the store is alive: the emptying is already written during
    // makeAppDefaults.
    EXPECT_EQ(nlohmann::json::parse(readText(*secondRun->file())), nlohmann::json::object())
        << "the file is emptied too, not only the values in memory";
    EXPECT_EQ(readText(root / "photo-kept-between-runs.txt"), "kept") << "an explicit sandbox keeps its files";
}

// Compares all files before and after a full use of the store. The damaged row matters because
// opening a damaged settings file as a store moves it aside, and a sandbox run must not do that to
// the user's file.
TEST(RunMode, ASandboxRunWritesNothingOutsideTheSandbox)
{
    struct Case {
        const char* name;
        std::string userSettings;
    };
    const Case cases[] = {
        {"valid user settings", R"({"folders": ["/home/ada/Photos"], "thumbSize": 300})"},
        {"damaged user settings", "{\"folders\": ["},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const auto configFolder = temp / "config";
        writeText(standardSettingsFile(configFolder, kBundleIdentifier), c.userSettings);
        const auto before = filesUnder(temp.path());
        const auto root = temp / "sandboxes" / "run7";
        {
            const auto store = makeAppDefaults({{"VELLOMARINE_SANDBOX", root.string()}}, root, configFolder);
            store->setNumber("thumbSize", 120);
            store->setData("anonymousInstallID", {1, 2, 3});
            store->removeAll();
            store->setBoolean("profileAsked", true);
            ASSERT_TRUE(store->flush());
        }

        // Runs after the store is released, so a last write on release is included.
        for (const auto& [file, content] : filesUnder(temp.path())) {
            if (isInside(file, root))
                continue;
            ASSERT_TRUE(before.contains(file)) << "written outside the sandbox: " << file;
            EXPECT_EQ(content, before.at(file)) << "changed outside the sandbox: " << file;
        }
        // The loop can't notice a deleted file; the count can. One file existed before, so two
        // must exist now.
        EXPECT_EQ(filesUnder(temp.path()).size(), before.size() + 1) << "the sandbox holds one settings file";
    }
}

// With a plain file at the sandbox path no settings file can be made below it. Falling back to the
// user's file would leak sandbox values, so the store keeps everything in memory: file() is empty
// and flush succeeds with nothing to write.
TEST(RunMode, ASandboxDomainThatCannotBeWrittenStaysInMemoryNotInTheUsersDomain)
{
    TempFolder temp;
    const UserConfig user(temp / "config");
    const auto userSettingsBefore = readText(user.file);
    const auto root = temp / "run7";
    writeText(root, "a file where the sandbox folder should be");

    {
        const auto store = makeAppDefaults({}, root, user.folder);
        EXPECT_EQ(store->domain(), "app.vellomarine.Vellomarine.sandbox.run7");
        EXPECT_FALSE(store->file());
        EXPECT_EQ(store->stringList("folders"), (std::vector<std::string>{"/home/ada/Photos", "/media/card"}));
        EXPECT_FALSE(store->contains("thumbSize"));
        store->setNumber("thumbSize", 120);
        EXPECT_TRUE(store->flush());
    }

    EXPECT_EQ(readText(user.file), userSettingsBefore);
}

// Folder data is found again by this name, so the fixed digest below must stay the same or
// existing data would no longer be found.
TEST(RunMode, FolderStorageNameIsTheDigestOfTheFolderPath)
{
    const std::filesystem::path base = "/sandbox/Sidecars";

    EXPECT_EQ(folderStorageName(base, "/photos/trip"), base / "6a7ee05fdb04293569facb58b1fca7c7");
    EXPECT_EQ(folderStorageName(base, "/photos/trip"), folderStorageName(base, "/photos/trip"));
    EXPECT_EQ(folderStorageName(base, "/photos/trip/"), folderStorageName(base, "/photos/trip"));
    EXPECT_NE(folderStorageName(base, "/photos/trip"), folderStorageName(base, "/photos/trip2"));
    EXPECT_NE(folderStorageName(base, "/photos/trip"), folderStorageName(base, "/Photos/trip"));
    EXPECT_EQ(folderStorageName(base, "/photos/été"), base / md5Hex("/photos/été"));
}
