/*
 * Turns the JSON information list compiled into the program into an AppInfo. Text values go
 * through infoString, which treats a missing key, a wrong type and an empty string alike, and
 * infoURL builds on it for the website. Unusable entries end as a fallback or an empty optional.
 * The first call of shared() does the parsing; later calls return the same object.
 */
#include "core/AppInfo.h"

#include <QLoggingCategory>

namespace core {
namespace {

Q_LOGGING_CATEGORY(lcAppInfo, "vellomarine.appinfo")

std::optional<QUrl> infoURL(const nlohmann::json& info, std::string_view key)
{
    const auto text = infoString(info, key);
    if (!text)
        return std::nullopt;
    const QUrl url(QString::fromStdString(*text), QUrl::StrictMode);
    // A relative reference ("example.com") cannot be opened by a browser or mail client.
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

nlohmann::json parseCompiledInfoList()
{
    nlohmann::json info = nlohmann::json::parse(compiledInfoList(), nullptr, /*allow_exceptions=*/false);
    // With exceptions off, malformed text parses to a discarded value, which is not an object, so
    // bad syntax and a wrong top-level type both reach the warning below.
    if (info.is_object())
        return info;
    qCWarning(lcAppInfo, "the compiled-in information list is not a JSON object; using fallback values");
    return nlohmann::json::object();
}

} // namespace

std::optional<std::string> infoString(const nlohmann::json& info, std::string_view key)
{
    if (!info.is_object())
        return std::nullopt;
    const auto found = info.find(key);
    if (found == info.end() || !found->is_string())
        return std::nullopt;
    std::string text = found->get<std::string>();
    if (text.empty())
        return std::nullopt;
    return text;
}

AppInfo AppInfo::fromInfo(const nlohmann::json& info)
{
    AppInfo values;
    values.version = infoString(info, "CFBundleShortVersionString").value_or("dev");
    values.build = infoString(info, "CFBundleVersion").value_or("0");
    if (info.is_object()) {
        const auto beta = info.find("QVBeta");
        // The type is checked before get<bool>(), which throws on other types; the string "true"
        // or the number 1 leaves the flag false.
        values.isBeta = beta != info.end() && beta->is_boolean() && beta->get<bool>();
    }
    values.analysisVersion = infoString(info, "QVAnalysisVersion");
    values.websiteURL = infoURL(info, "QVWebsiteURL");
    values.contactEmail = infoString(info, "QVContactEmail");
    values.feedbackEmail = infoString(info, "QVFeedbackEmail");
    values.telemetryAppID = infoString(info, "QVTelemetryAppID");
    values.telemetryNamespace = infoString(info, "QVTelemetryNamespace");
    return values;
}

const AppInfo& AppInfo::shared()
{
    static const AppInfo info = fromInfo(parseCompiledInfoList());
    return info;
}

} // namespace core
