#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pipeline {

// Where the disk tier of the analysis cache lives: cache folder / "Analysis" / version folder.
// The version folder is private to one build on one kernel, so a new build or a new system
// never reads another's planes; the first write of a process deletes the other folders.

/// `text` with every character removed that is not an ASCII letter, digit or full stop.
std::string filteredSystemVersion(std::string_view text);

/// The running system's version text: the kernel release and its build line (`uname`).
std::string systemVersionText();

/// "<size>-<seconds>" of `executable`: its size in bytes and its modification time in whole
/// seconds since 1970 (truncated toward zero); a part that cannot be read is 0.
std::string buildStamp(const std::filesystem::path& executable);

/// The version folder's name: the analysis version (the build stamp when there is none), "-",
/// and the filtered system version. Path separators in the version are replaced by "_" so the
/// name stays one folder.
std::string analysisVersionFolderName(const std::optional<std::string>& analysisVersion,
                                      std::string_view buildStampText, std::string_view systemVersion);

/// This process's analysis folder: "Vellomarine/Analysis/<version folder>" under the sandbox
/// root in a sandbox run, else under the user's caches folder. Nothing when that folder is not
/// an absolute path: the disk tier is then off (never the working folder). Not created here.
std::optional<std::filesystem::path> defaultAnalysisDirectory();

} // namespace pipeline
