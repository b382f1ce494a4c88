#pragma once

#include "app/OsRelease.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace app {

/// The version as shown to people: "1.4", or "1.4 beta" for a beta build.
std::string shownVersion(const std::string& version, bool isBeta);

/// The feedback mail: subject "Vellomarine: feedback", a body of three empty lines for the user
/// and a last line naming the version and the system (os-release's PRETTY_NAME). Query items
/// are percent-encoded by `QUrlQuery`, so line breaks, dashes and quotes arrive unchanged.
QUrl feedbackMail(const std::string& address, const std::string& version, const OsRelease& system);

/// The problem report: what happened, the steps, and the details block (version and build, the
/// system, the machine summary).
QUrl problemReportMail(const std::string& address, const std::string& version, const std::string& build,
                       const OsRelease& system, const std::string& machineSummary);

/// "ThinkPad X1 · Intel(R) Core(TM) i7 · 16 GB": the machine's product name and processor when
/// known (empty texts are left out), then the memory in whole gibibytes, always present.
std::string machineSummary(std::string_view productName, std::string_view processorName, std::uint64_t memoryBytes);
/// The first "model name" of /proc/cpuinfo text; empty when there is none.
std::string processorNameFromCpuInfo(std::string_view cpuInfo);
/// `machineSummary` of this machine (DMI product name, /proc/cpuinfo, physical memory).
std::string currentMachineSummary();

/// Opens prepared mails. When no mail program takes the address, `notify` tells the user the
/// address, which is also put on the clipboard, so a message can be written by hand.
/// Main thread only.
class FeedbackMailer {
public:
    using Opener = std::function<bool(const QUrl&)>;
    using Notify = std::function<void(const QString&)>;
    using Copy = std::function<void(const QString&)>;

    /// Defaults: the desktop's URL handler and the system clipboard.
    FeedbackMailer(Notify notify, Opener open = {}, Copy copy = {});

    /// Nothing without an address.
    void sendFeedback(const std::optional<std::string>& address) const;
    void reportProblem(const std::optional<std::string>& address) const;

private:
    void open(const QUrl& mail, const std::string& address) const;

    Notify m_notify;
    Opener m_open;
    Copy m_copy;
};

} // namespace app
