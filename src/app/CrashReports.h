#pragma once

#include <filesystem>
#include <optional>

namespace app {

/// Where systemd-coredump keeps the reports of programs that crashed, on systems that run it.
inline constexpr const char* kSystemCrashReports = "/var/lib/systemd/coredump";

/// The folder in which the system keeps crash reports: `store` when it is a folder; none when the
/// system keeps no such store (no systemd-coredump), and Help then offers no "Show Crash Reports".
/// Reads the file system; any thread.
std::optional<std::filesystem::path> crashReportFolder(const std::filesystem::path& store);

} // namespace app
