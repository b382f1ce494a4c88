/*
 * Builds anonymous usage signals as JSON and posts them to a configured endpoint. The
 * configuration is gathered once, and the settings store holds the user's choice and the raw
 * installation identifier. Sending first settles the address and the permission, then builds the
 * body, which creates the identifiers on demand, and posts it through a network manager made at
 * the first post. Nothing is returned to the caller.
 */
#include "app/UsageSignalSender.h"

#include "app/OsRelease.h"
#include "core/AppInfo.h"
#include "core/Digest.h"
#include "core/Uuid.h"
#include "core/settings/RunMode.h"
#include "core/settings/SettingsStore.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace app {

namespace {

constexpr std::string_view kShareUsageKey = "shareUsageCounts";
constexpr std::string_view kInstallIDKey = "anonymousInstallID";
constexpr int kTimeoutMilliseconds = 15'000;

bool isLoopback(const QUrl& url)
{
    if (url.host() == QStringLiteral("localhost"))
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

/// https anywhere; http only to a server on this machine (the tests' own).
bool isAllowedEndpoint(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    return url.scheme() == QStringLiteral("https") || (url.scheme() == QStringLiteral("http") && isLoopback(url));
}

} // namespace

UsageSignalConfig UsageSignalConfig::standard()
{
    // With exceptions turned off, malformed text gives a discarded value instead of throwing.
    const auto info = nlohmann::json::parse(core::compiledInfoList(), nullptr, false);
    const core::AppInfo& app = core::AppInfo::shared();
    UsageSignalConfig config;
    if (const auto endpoint = core::infoString(info, "QVTelemetryEndpoint"))
        config.endpoint = QUrl(QString::fromStdString(*endpoint));
    config.appID = app.telemetryAppID;
    config.nameSpace = app.telemetryNamespace;
    config.version = app.version;
    config.build = app.build;
    config.systemVersion = OsRelease::current().versionId;
    config.sandboxActive = core::sandboxRoot().has_value();
    return config;
}

UsageSignalSender::UsageSignalSender(UsageSignalConfig config, core::SettingsStore& settings)
    : m_config(std::move(config))
    , m_settings(settings)
{
}

UsageSignalSender::~UsageSignalSender() = default;

bool UsageSignalSender::usageCountsEnabled() const
{
    if (!m_config.appID || m_config.sandboxActive)
        return false;
    // A setting that was never written counts as on; only a stored false turns the counts off.
    return m_settings.boolean(kShareUsageKey).value_or(true);
}

std::optional<QUrl> UsageSignalSender::signalAddress() const
{
    if (!m_config.endpoint || !isAllowedEndpoint(*m_config.endpoint))
        return std::nullopt;
    QUrl address = *m_config.endpoint;
    QString path = address.path();
    // Trailing slashes go first so that the suffix does not double them: "/base/" becomes "/base"
    // and then "/base/v2/", while a bare "/" becomes "/v2/".
    while (path.endsWith(u'/'))
        path.chop(1);
    path += m_config.nameSpace ? QStringLiteral("/v2/namespace/%1/").arg(QString::fromStdString(*m_config.nameSpace))
                               : QStringLiteral("/v2/");
    address.setPath(path);
    return address.isValid() ? std::optional(address) : std::nullopt;
}

const std::string& UsageSignalSender::installID()
{
    // The raw identifier is stored and its hash kept in memory, so later launches derive the same
    // hash from the same settings. An empty stored value is replaced like a missing one.
    if (!m_installID) {
        auto raw = m_settings.string(kInstallIDKey);
        if (!raw || raw->empty()) {
            raw = core::Uuid::random().toString();
            m_settings.setString(kInstallIDKey, *raw);
        }
        m_installID = core::sha256Hex(*raw);
    }
    return *m_installID;
}

const std::string& UsageSignalSender::sessionID()
{
    // Kept in memory only, so signals from one sender share it and a new sender gets another.
    if (!m_sessionID)
        m_sessionID = core::Uuid::random().toString();
    return *m_sessionID;
}

nlohmann::json UsageSignalSender::makeBody(const std::string& type, std::optional<double> value,
                                           const std::map<std::string, std::string>& parameters)
{
    nlohmann::json payload = {
        {"TelemetryDeck.AppInfo.version", m_config.version},
        {"TelemetryDeck.AppInfo.buildNumber", m_config.build},
        {"TelemetryDeck.Device.platform", "Linux"},
        {"TelemetryDeck.Device.systemVersion", m_config.systemVersion},
    };
    // Added after the fixed entries, so a parameter with the same name replaces one.
    for (const auto& [name, text] : parameters)
        payload[name] = text;
    nlohmann::json signal = {
        {"appID", m_config.appID.value_or("")},
        {"clientUser", installID()},
        {"sessionID", sessionID()},
        {"type", type},
        {"payload", std::move(payload)},
    };
    if (value)
        signal["floatValue"] = *value;
    // The explicit array call matters: plain braces around a single object can be taken as a copy
    // of it rather than as a one-element array.
    return nlohmann::json::array({std::move(signal)});
}

void UsageSignalSender::sendUsageSignal(const std::string& type, std::optional<double> value,
                                        const std::map<std::string, std::string>& parameters)
{
    const auto address = signalAddress();
    // Both checks come before makeBody, because that call would create and store an installation
    // identifier even if nothing were sent.
    if (!address || !usageCountsEnabled())
        return;
    const std::string body = makeBody(type, value, parameters).dump();
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(*address);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=utf-8"));
    // A stalled transfer is aborted after 15 seconds. The reply still emits finished then, so the
    // connection below frees it in that case too.
    request.setTransferTimeout(kTimeoutMilliseconds);
    QNetworkReply* reply = m_network->post(request, QByteArray::fromStdString(body));
    // Fire and forget: the answer, its status and any error are dropped unread.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

} // namespace app
