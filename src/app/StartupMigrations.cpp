/*
 * Carries an earlier edition's settings and cache folder over to the running one at startup. The
 * entry point reads the run mode once and passes it to two independent steps, which get their
 * stores and folders as arguments. Settings are copied key by key between two stores, while the
 * cache folder is moved whole by a rename. Neither step reports a result.
 */
#include "app/StartupMigrations.h"

#include "core/settings/RunMode.h"
#include "core/settings/SettingsStore.h"
#include "pipeline/CacheFolder.h"

#include <algorithm>
#include <memory>

namespace app {

namespace {

constexpr const char* kEarlierCacheFolderName = "Quorvane";

/// The earlier domain's store, read from its file; none when no file is there.
std::shared_ptr<core::SettingsStore> openEarlierDomain(const std::filesystem::path& configFolder,
                                                       std::string_view domain)
{
    const auto file = core::standardSettingsFile(configFolder, domain);
    std::error_code error;
    // The error code overload answers false instead of throwing, so a path that cannot be examined
    // counts as no store.
    if (!std::filesystem::is_regular_file(file, error))
        return nullptr;
    return core::SettingsStore::openFile(std::string(domain), file);
}

} // namespace

void migrateEarlierSettings(core::SettingsStore& current, std::string_view runningIdentifier, bool sandboxActive,
                            const std::filesystem::path& configFolder)
{
    if (sandboxActive || runningIdentifier.empty())
        return;
    // A run under a former identifier may itself be the source for a later edition, so it leaves
    // before the flag is written into its store.
    const auto& earlier = core::kFormerBundleIdentifiers;
    if (std::ranges::find(earlier, runningIdentifier) != earlier.end())
        return;
    if (current.boolean(kMigratedSettingsKey).value_or(false))
        return;
    current.setBoolean(kMigratedSettingsKey, true);
    if (current.contains(core::kFoldersKey))
        return;
    for (const std::string_view identifier : earlier) {
        const auto source = openEarlierDomain(configFolder, identifier);
        if (!source || !source->contains(core::kFoldersKey))
            continue;
        for (const std::string& key : source->keys()) {
            if (key == kMigratedFromLocalIdentifierKey || current.contains(key))
                continue;
            if (auto value = source->object(key))
                current.setObject(key, std::move(*value));
        }
        // One source is enough: keys held only by later identifiers are not merged in.
        return;
    }
}

void migrateCacheFolder(const std::filesystem::path& cachesFolder, const std::optional<std::filesystem::path>& current,
                        bool sandboxActive)
{
    if (sandboxActive || !current)
        return;
    const auto earlier = cachesFolder / kEarlierCacheFolderName;
    std::error_code error;
    // symlink_status does not follow links, so even a dangling link counts as present, here and at
    // the target below.
    if (!std::filesystem::exists(std::filesystem::symlink_status(earlier, error)))
        return;
    if (std::filesystem::exists(std::filesystem::symlink_status(*current, error)))
        return;
    // A rename does not create missing parent folders. An error here needs no check of its own,
    // since the rename then fails too.
    std::filesystem::create_directories(current->parent_path(), error);
    // A failure (another file system, no permission) leaves both where they are.
    std::filesystem::rename(earlier, *current, error);
}

void runStartupMigrations(core::SettingsStore& settings)
{
    const bool sandboxActive = core::sandboxRoot().has_value();
    migrateEarlierSettings(settings, core::kBundleIdentifier, sandboxActive, core::userConfigFolder());
    migrateCacheFolder(core::userCachesFolder(), pipeline::cacheFolder(), sandboxActive);
}

} // namespace app
