#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace core {
class SettingsStore;
}

namespace app {

/// Settings key: true once the settings migration reached its copy decision; it never runs again.
inline constexpr std::string_view kMigratedSettingsKey = "migratedSettings";
/// Settings key an earlier local build kept for itself; never copied.
inline constexpr std::string_view kMigratedFromLocalIdentifierKey = "migratedFromLocalIdentifier";

/// Brings an earlier edition's settings over once. Nothing in the test sandbox, nor when
/// `runningIdentifier` is itself an earlier edition's. Otherwise "migratedSettings" is written
/// first (so the attempt happens once even when nothing is found); when `current` has no
/// "folders", the first earlier domain in `core::kFormerBundleIdentifiers` order whose file in
/// `configFolder` holds "folders" is the source, and each of its keys that `current` lacks is
/// copied, but "migratedFromLocalIdentifier". A value `current` holds is never overwritten.
/// Reports nothing; a missing or unreadable earlier domain counts as absent. Main thread.
void migrateEarlierSettings(core::SettingsStore& current, std::string_view runningIdentifier, bool sandboxActive,
                            const std::filesystem::path& configFolder);

/// Moves the earlier edition's cache folder ("Quorvane" in the user's caches folder) to `current`
/// when it exists and nothing is at `current` yet; in the test sandbox, without a current cache
/// folder, or when the move fails, both stay as they are.
void migrateCacheFolder(const std::filesystem::path& cachesFolder, const std::optional<std::filesystem::path>& current,
                        bool sandboxActive);

/// Both migrations for this process: its standard settings, caches folder and run mode.
void runStartupMigrations(core::SettingsStore& settings);

} // namespace app
