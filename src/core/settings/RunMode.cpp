#include "core/settings/RunMode.h"

#include "core/Digest.h"
#include "core/settings/AtomicWrite.h"
#include "core/settings/SettingsFile.h"
#include "core/settings/SettingsLog.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>

namespace core {
namespace {

/// `value` as an absolute, normal folder path, without a trailing separator; taken against the
/// working folder when relative, and as given when even that fails (an empty value).
std::filesystem::path absoluteFolder(const std::string& value)
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::absolute(value, error);
    if (error)
        folder = value;
    folder = folder.lexically_normal();
    // A directory given with a trailing separator still names that directory.
    if (!folder.has_filename() && folder.has_relative_path())
        folder = folder.parent_path();
    return folder;
}

std::string lastPathComponent(const std::filesystem::path& folder)
{
    const std::filesystem::path normal = folder.lexically_normal();
    if (normal.has_filename())
        return normal.filename().string();
    if (normal.has_relative_path())
        return normal.parent_path().filename().string();
    return normal.string(); // the root folder names itself
}

/// A domain name as a file name: a sandbox at the root folder would otherwise put "/" in it.
std::string fileNameForDomain(std::string_view domain)
{
    std::string name(domain);
    std::replace(name.begin(), name.end(), '/', '_');
    return name + ".json";
}

std::filesystem::path standardLocation(QStandardPaths::StandardLocation location, const char* fallbackInHome)
{
    const QString folder = QStandardPaths::writableLocation(location);
    if (!folder.isEmpty())
        return folder.toStdString();
    return (QDir::homePath() + QLatin1Char('/') + QLatin1String(fallbackInHome)).toStdString();
}

/// The sandbox domain, emptied on disk before it is read. Falls back to memory, never to the
/// user's own domain: a test run must not touch the user's settings.
std::shared_ptr<SettingsStore> openEmptySandboxDomain(const std::filesystem::path& root,
                                                      std::shared_ptr<platform::SerialQueue> queue)
{
    std::string domain = sandboxDomainName(root);
    const std::filesystem::path file = sandboxSettingsFile(root, domain);
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    auto emptied = writeFileAtomically(file, settingsFileText(nlohmann::json::object()));
    if (!emptied) {
        qCWarning(lcSettings, "sandbox settings kept in memory for this run: %s", emptied.error().text.c_str());
        return SettingsStore::makeInMemory(std::move(domain));
    }
    return SettingsStore::openFile(std::move(domain), file, std::move(queue));
}

void seedFolders(SettingsStore& store, const Environment& environment, const std::filesystem::path& userFile)
{
    if (const auto testFolder = environmentValue(environment, "VELLOMARINE_TEST_FOLDER")) {
        // The folder list holds absolute paths: a relative one is taken against the working folder.
        std::vector<std::string> folders;
        if (!testFolder->empty())
            folders.push_back(absoluteFolder(*testFolder).string());
        store.setStringList(kFoldersKey, folders);
        return;
    }
    // Read-only: the user's file is only looked at, never opened as a store.
    const auto userValues = readSettingsFile(userFile);
    if (!userValues)
        return;
    const auto folders = userValues->find(kFoldersKey);
    if (folders != userValues->end() && folders->is_array())
        store.setObject(kFoldersKey, *folders);
}

} // namespace

std::optional<std::filesystem::path> computeSandboxRoot(const Environment& environment,
                                                        const std::filesystem::path& cachesFolder)
{
    if (const auto explicitFolder = environmentValue(environment, "VELLOMARINE_SANDBOX"))
        return absoluteFolder(*explicitFolder);
    if (!environmentValue(environment, "VELLOMARINE_SCRIPT"))
        return std::nullopt;

    const std::filesystem::path scripted = cachesFolder / "Vellomarine" / "TestSandbox";
    std::error_code ignored; // usually: nothing there yet
    std::filesystem::remove_all(scripted, ignored);
    return scripted;
}

std::string sandboxDomainName(const std::filesystem::path& sandboxRoot)
{
    std::string name(kBundleIdentifier);
    name += ".sandbox.";
    name += lastPathComponent(sandboxRoot);
    return name;
}

std::filesystem::path standardSettingsFile(const std::filesystem::path& configFolder, std::string_view domain)
{
    return configFolder / "vellomarine" / fileNameForDomain(domain);
}

std::filesystem::path sandboxSettingsFile(const std::filesystem::path& sandboxRoot, std::string_view domain)
{
    return sandboxRoot / "Settings" / fileNameForDomain(domain);
}

std::shared_ptr<SettingsStore> makeAppDefaults(const Environment& environment,
                                               const std::optional<std::filesystem::path>& sandboxRoot,
                                               const std::filesystem::path& configFolder,
                                               std::shared_ptr<platform::SerialQueue> queue)
{
    const std::filesystem::path userFile = standardSettingsFile(configFolder, kBundleIdentifier);
    if (sandboxRoot) {
        auto store = openEmptySandboxDomain(*sandboxRoot, std::move(queue));
        seedFolders(*store, environment, userFile);
        return store;
    }
    std::error_code error;
    std::filesystem::create_directories(userFile.parent_path(), error);
    if (error)
        qCWarning(lcSettings, "cannot create %s: %s", userFile.parent_path().c_str(), error.message().c_str());
    return SettingsStore::openFile(std::string(kBundleIdentifier), userFile, std::move(queue));
}

std::filesystem::path folderStorageName(const std::filesystem::path& base, const std::filesystem::path& photoFolder)
{
    std::string path = photoFolder.string();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return base / md5Hex(path);
}

std::filesystem::path userConfigFolder()
{
    return standardLocation(QStandardPaths::GenericConfigLocation, ".config");
}

std::filesystem::path userCachesFolder()
{
    return standardLocation(QStandardPaths::GenericCacheLocation, ".cache");
}

const std::optional<std::filesystem::path>& sandboxRoot()
{
    static const std::optional<std::filesystem::path> root =
        computeSandboxRoot(processEnvironment(), userCachesFolder());
    return root;
}

SettingsStore& appDefaults()
{
    static SettingsStore* const store = [] {
        // Kept alive to the very end, since code running at exit may still read settings; the
        // exit handler writes what the coalescing still holds back. It is registered after the
        // settings queue exists, so it runs before that queue is torn down.
        auto* owner = new std::shared_ptr<SettingsStore>(
            makeAppDefaults(processEnvironment(), sandboxRoot(), userConfigFolder()));
        std::atexit([] { (void)appDefaults().flush(); });
        return owner->get();
    }();
    return *store;
}

} // namespace core
