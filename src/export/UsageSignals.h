#pragma once

#include <map>
#include <optional>
#include <string>

namespace exporting {

/// The anonymous usage counts of the application, as far as an export run sends one. The shell
/// implements it (consent, identifiers and the network are its concern); the exporter is handed
/// one when it is made.
///
/// Thread contract: called on the main thread only. Fire and forget: it returns at once, and a
/// failure to send is never reported.
class UsageSignals {
public:
    virtual ~UsageSignals() = default;

    /// Sends one signal of `type` with an optional number and text parameters.
    virtual void sendUsageSignal(const std::string& type, std::optional<double> value,
                                 const std::map<std::string, std::string>& parameters) = 0;
};

/// Sends nothing: the exporter's default until the shell provides the real sender.
class NoUsageSignals final : public UsageSignals {
public:
    void sendUsageSignal(const std::string&, std::optional<double>, const std::map<std::string, std::string>&) override {}
};

} // namespace exporting
