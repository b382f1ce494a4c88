#pragma once

#include "export/UsageSignals.h"

#include <nlohmann/json.hpp>

#include <QUrl>

#include <map>
#include <memory>
#include <optional>
#include <string>

class QNetworkAccessManager;

namespace core {
class SettingsStore;
}

namespace app {

/// What a build and its run tell the sender.
struct UsageSignalConfig {
    /// The analytics service's base address ("QVTelemetryEndpoint"); none sends nothing, and this
    /// project's information list names none.
    std::optional<QUrl> endpoint;
    std::optional<std::string> appID;     ///< "QVTelemetryAppID"; none sends nothing
    std::optional<std::string> nameSpace; ///< "QVTelemetryNamespace"
    std::string version = "dev";
    std::string build = "0";
    std::string systemVersion = "unknown"; ///< VERSION_ID of os-release
    bool sandboxActive = false;

    /// The compiled information list, os-release and the process's run mode.
    static UsageSignalConfig standard();
};

/// The anonymous usage counts: one JSON signal per launch and per export, posted fire and forget.
///
/// Sends only with an endpoint and an analytics identifier, outside the test sandbox and while
/// "shareUsageCounts" is not false. The endpoint must be https (certificates are checked as
/// usual) or, for local test servers only, http on a loopback address. The installation's random
/// identifier ("anonymousInstallID") is created at the first signal and leaves the machine only
/// as its SHA-256; the payload is never logged. Every failure is silent.
///
/// Main thread only. Owned by the application (shared with the exporter).
class UsageSignalSender final : public exporting::UsageSignals {
public:
    UsageSignalSender(UsageSignalConfig config, core::SettingsStore& settings);
    ~UsageSignalSender() override;

    bool usageCountsEnabled() const;
    /// The base address with "/v2/" or "/v2/namespace/<namespace>/"; none without a usable one.
    std::optional<QUrl> signalAddress() const;
    /// The one-element array posted for a signal (creates the identifiers on first use).
    nlohmann::json makeBody(const std::string& type, std::optional<double> value,
                            const std::map<std::string, std::string>& parameters);

    void sendUsageSignal(const std::string& type, std::optional<double> value,
                         const std::map<std::string, std::string>& parameters) override;

private:
    const std::string& installID();
    const std::string& sessionID();

    UsageSignalConfig m_config;
    core::SettingsStore& m_settings;
    std::optional<std::string> m_installID;
    std::optional<std::string> m_sessionID;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace app
