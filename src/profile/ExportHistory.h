#pragma once

#include "core/Date.h"
#include "export/ExportLog.h"

#include <cstdint>
#include <vector>

namespace core {
class SettingsStore;
}

namespace profile {

/// The export history under the settings key "exportLog": an array, oldest first, of
/// [seconds since 1970, photos] pairs of numbers, at most `kExportLogLimit` of them.
inline constexpr const char* kExportLogKey = "exportLog";
inline constexpr std::size_t kExportLogLimit = 20000;

struct ExportLogEntry {
    core::Date date;
    std::int64_t photos = 0;
};

/// Records one export run that wrote `photos` photos and finished at `date`. A count below 1
/// is ignored. A stored log holding anything but arrays of numbers is discarded and replaced by
/// the new entry; entries of another length are kept (and counted). Only the newest
/// `kExportLogLimit` entries stay. Main thread only, so the log is never written concurrently.
void appendExportLog(core::SettingsStore& settings, std::int64_t photos, core::Date date);

/// The history as stored, oldest first: entries of exactly two numbers, the count truncated
/// toward zero; anything not an array of number arrays reads as an empty history.
std::vector<ExportLogEntry> readExportLog(const core::SettingsStore& settings);

/// The exporter's end-of-run report, written into `settings`' export history.
class SettingsExportLog final : public exporting::ExportLog {
public:
    explicit SettingsExportLog(core::SettingsStore& settings) : m_settings(settings) {}
    void appendExportLog(int photosWritten, core::Date date) override;

private:
    core::SettingsStore& m_settings;
};

} // namespace profile
