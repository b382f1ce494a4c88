#pragma once

#include <nlohmann/json.hpp>

#include <QUrl>

#include <optional>
#include <string>
#include <string_view>

namespace core {

/// Build-specific values (version, addresses, analytics identifier) read from the information list
/// that CMake fills in at configure time, so that none of them is written into the code and a build
/// without one simply runs with the feature that needs it switched off.
///
/// Every text value is present only when its key holds a non-empty string; "QVBeta" counts only
/// as a real Boolean; the website must parse as an absolute URL. Immutable; `shared()` is built
/// once on first use (thread-safe) and may be read from any thread.
struct AppInfo {
    std::string version;                          ///< "CFBundleShortVersionString", else "dev"
    std::string build;                            ///< "CFBundleVersion", else "0"
    bool isBeta = false;                          ///< "QVBeta"
    std::optional<std::string> analysisVersion;   ///< "QVAnalysisVersion"; names the analysis cache folder
    std::optional<QUrl> websiteURL;               ///< "QVWebsiteURL"
    std::optional<std::string> contactEmail;      ///< "QVContactEmail"
    std::optional<std::string> feedbackEmail;     ///< "QVFeedbackEmail"
    std::optional<std::string> telemetryAppID;    ///< "QVTelemetryAppID"; no usage signals without it
    std::optional<std::string> telemetryNamespace;///< "QVTelemetryNamespace"

    /// The values of `info` (an information list; anything but an object counts as empty). There
    /// is no crash-report folder: the program keeps no crash reports of its own.
    static AppInfo fromInfo(const nlohmann::json& info);
    /// The values of the information list compiled into this build.
    static const AppInfo& shared();
};

/// The string under `key` when it is present, a string and not empty; otherwise none.
std::optional<std::string> infoString(const nlohmann::json& info, std::string_view key);

/// The information list text compiled into this build (generated from data/Info.json.in).
std::string_view compiledInfoList();

} // namespace core
