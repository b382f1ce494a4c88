#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace app {

/// What the system says of itself in os-release: the texts the feedback mails and the usage
/// signals name. Missing fields read as "unknown" so that no mail or signal lacks a line.
struct OsRelease {
    std::string prettyName = "Linux"; ///< PRETTY_NAME, else NAME, else "Linux"
    std::string versionId = "unknown"; ///< VERSION_ID, else "unknown"

    /// Parses os-release text: KEY=value lines, values optionally in double or single quotes with
    /// backslash escapes inside double quotes; comments and malformed lines are skipped.
    static OsRelease parse(std::string_view text);
    /// /etc/os-release, else /usr/lib/os-release, else the defaults.
    static OsRelease read(const std::filesystem::path& root = "/");
    /// The running system's, read once per process.
    static const OsRelease& current();
};

} // namespace app
