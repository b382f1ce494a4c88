#pragma once

#include "export/ExportItem.h"
#include "export/ExportLog.h"
#include "export/ExportRun.h"
#include "export/UsageSignals.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <vector>

namespace exporter_testing {

/// An unedited photo over `file` for the export list.
inline exporting::ExportItem itemAt(const std::filesystem::path& file)
{
    core::Photo photo;
    photo.url = std::filesystem::absolute(file);
    photo.name = file.stem().string();
    return exporting::ExportItem{photo, core::Adjustments{}};
}

/// Runs the main queue's work until `condition` holds, as turns of the event loop would; fails
/// the test and answers false when it still does not hold after the hang limit.
bool pumpUntil(const std::function<bool()>& condition);

/// Keeps running the main queue for a short while, for reports that are expected to be dropped.
void pumpBriefly();

struct RecordingLog final : exporting::ExportLog {
    void appendExportLog(int photosWritten, core::Date) override { counts.push_back(photosWritten); }
    std::vector<int> counts;
};

struct RecordingUsage final : exporting::UsageSignals {
    struct Signal {
        std::string type;
        std::optional<double> value;
        std::map<std::string, std::string> parameters;
    };
    void sendUsageSignal(const std::string& type, std::optional<double> value,
                         const std::map<std::string, std::string>& parameters) override
    {
        sent.push_back({type, value, parameters});
    }
    std::vector<Signal> sent;
};

/// A photo writer that writes nothing. Each call records what it was asked, then waits for a
/// permit from the test; afterwards it reports the cancellation when the run was cancelled, and
/// success otherwise. `open()` lets every call through.
class GatedWriter {
public:
    exporting::PhotoWriter writer();

    void release(int calls = 1) { m_permits.release(calls); }
    void open() { m_permits.release(kManyPermits); }

    int calls() const { return m_calls.load(); }
    int returned() const { return m_returned.load(); }
    int inFlight() const { return m_inFlight.load(); }
    int maxInFlight() const { return m_maxInFlight.load(); }
    /// Source file → the output target it was given.
    std::map<std::filesystem::path, exporting::ExportTarget> targets() const;
    /// Source file → everything the writer was asked to do with it.
    std::map<std::filesystem::path, exporting::PhotoExport> requests() const;

private:
    static constexpr int kManyPermits = 10'000;

    std::expected<void, exporting::ExportFailure> write(const exporting::PhotoExport& request);

    std::counting_semaphore<2 * kManyPermits> m_permits{0};
    std::atomic<int> m_calls{0};
    std::atomic<int> m_returned{0};
    std::atomic<int> m_inFlight{0};
    std::atomic<int> m_maxInFlight{0};
    mutable std::mutex m_mutex; // guards m_requests
    std::map<std::filesystem::path, exporting::PhotoExport> m_requests;
};

} // namespace exporter_testing
