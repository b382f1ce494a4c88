#pragma once

#include "core/settings/Environment.h"
#include "core/settings/SettingsStore.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace core {

/// The application's bundle identifier: the name of the standard settings domain and the prefix of
/// the sandbox domain's name.
inline constexpr std::string_view kBundleIdentifier = "app.vellomarine.Vellomarine";

/// Standard settings domains of earlier editions, which the shell's one-time migration reads.
inline constexpr std::array<std::string_view, 2> kFormerBundleIdentifiers = {
    "org.vellomarine.Vellomarine",
    "org.vellomarine.VellomarineBeta",
};

/// The settings key (owned by the photo library) listing the added photo folders as paths.
inline constexpr std::string_view kFoldersKey = "folders";

// ---- Run mode -----------------------------------------------------------------------------------
//
// A process runs normally or in the test sandbox, where everything it would write into the user's
// photo folders, caches and settings goes to a throw-away folder and settings domain instead.
// The choice is made once from the environment:
//   "VELLOMARINE_SANDBOX"     the sandbox folder itself; kept between runs, nothing is deleted;
//   "VELLOMARINE_SCRIPT"      (any value, even empty) the scripted sandbox "Vellomarine/TestSandbox"
//                             in the user's caches folder, deleted at start;
//   "VELLOMARINE_TEST_FOLDER" the one photo folder a sandbox run starts with (none when empty).
// The functions below take the environment and folders as arguments so tests can drive them; the
// process-wide values at the end are built on them once.

/// The sandbox folder chosen by `environment`, or none for a normal run. For the scripted sandbox,
/// whatever exists at its path is deleted first (a failure to delete is ignored); the folder is not
/// created. An explicit folder is made absolute against the current folder and left untouched.
std::optional<std::filesystem::path> computeSandboxRoot(const Environment& environment,
                                                        const std::filesystem::path& cachesFolder);

/// `kBundleIdentifier` + ".sandbox." + the last path component of `sandboxRoot`.
std::string sandboxDomainName(const std::filesystem::path& sandboxRoot);

/// The file of the standard settings domain `domain` inside the user's config folder.
std::filesystem::path standardSettingsFile(const std::filesystem::path& configFolder, std::string_view domain);
/// The file of the sandbox settings domain `domain`, inside the sandbox folder.
std::filesystem::path sandboxSettingsFile(const std::filesystem::path& sandboxRoot, std::string_view domain);

/// The application's settings store for a run with `sandboxRoot`.
///
/// Normal run: the standard domain in `configFolder`. Sandbox run: the sandbox domain, emptied
/// (on disk too) before anything else, then seeded with "folders" from "VELLOMARINE_TEST_FOLDER"
/// or, when that is unset, with the user's own folder list read from the standard domain's file
/// (absent when the user has none). A sandbox run never writes the standard domain: when the
/// sandbox domain's file cannot be written, the store is kept in memory for the run.
std::shared_ptr<SettingsStore> makeAppDefaults(const Environment& environment,
                                               const std::optional<std::filesystem::path>& sandboxRoot,
                                               const std::filesystem::path& configFolder,
                                               std::shared_ptr<platform::SerialQueue> queue = {});

/// `base` with one folder appended whose name is the lower-case hex MD5 of `photoFolder`'s path
/// (UTF-8), so that different photo folders never share a storage folder. A trailing separator
/// does not change the name.
std::filesystem::path folderStorageName(const std::filesystem::path& base, const std::filesystem::path& photoFolder);

/// The user's config folder (XDG_CONFIG_HOME, usually ~/.config).
std::filesystem::path userConfigFolder();
/// The user's caches folder (XDG_CACHE_HOME, usually ~/.cache).
std::filesystem::path userCachesFolder();

// ---- The process's values: chosen on first use (thread-safe), never changed afterwards. --------

/// The sandbox folder of this process, or none in a normal run.
const std::optional<std::filesystem::path>& sandboxRoot();
/// The settings store through which every setting is read and written. Never destroyed; it is
/// flushed when the process exits normally, and the shell may flush it earlier.
SettingsStore& appDefaults();

} // namespace core
