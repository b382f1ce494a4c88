/*
 * Works out the path of the folder that holds stored analyses, named so that a different version
 * or kernel text leads to a different folder. The default path uses the app's analysis version, or
 * a stamp of the running executable when there is none, and joins it to the filtered kernel text.
 */
#include "pipeline/analysis/AnalysisCacheFolder.h"

#include "core/AppInfo.h"
#include "pipeline/CacheFolder.h"

#include <sys/stat.h>
#include <sys/utsname.h>

#include <algorithm>

namespace pipeline {
namespace {

bool isKeptCharacter(char c)
{
    // Plain comparisons do not depend on the locale and accept negative char values, which
    // std::isalnum must not be given.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.';
}

} // namespace

std::string filteredSystemVersion(std::string_view text)
{
    // "Linux 6.1.0-13 (#1 SMP)" becomes "Linux6.1.0131SMP".
    std::string kept;
    std::copy_if(text.begin(), text.end(), std::back_inserter(kept), isKeptCharacter);
    return kept;
}

std::string systemVersionText()
{
    utsname names{};
    if (uname(&names) != 0)
        return {};
    return std::string(names.sysname) + " " + names.release + " (" + names.version + ")";
}

std::string buildStamp(const std::filesystem::path& executable)
{
    struct stat status {};
    if (stat(executable.c_str(), &status) != 0)
        return "0-0";
    return std::to_string(static_cast<long long>(status.st_size)) + "-"
        + std::to_string(static_cast<long long>(status.st_mtim.tv_sec));
}

std::string analysisVersionFolderName(const std::optional<std::string>& analysisVersion,
                                      std::string_view buildStampText, std::string_view systemVersion)
{
    std::string version = analysisVersion.value_or(std::string(buildStampText));
    // The system part needs no such step, because its filter drops slashes.
    std::replace(version.begin(), version.end(), '/', '_');
    return version + "-" + filteredSystemVersion(systemVersion);
}

std::optional<std::filesystem::path> defaultAnalysisDirectory()
{
    const auto folder = cacheFolder();
    if (!folder)
        return std::nullopt;
    const auto& version = core::AppInfo::shared().analysisVersion;
    // stat follows this link, so the stamp describes the running program's own file.
    const std::string stamp = version ? std::string() : buildStamp("/proc/self/exe");
    return *folder / "Analysis" / analysisVersionFolderName(version, stamp, systemVersionText());
}

} // namespace pipeline
