/*
 * Keeps the export history as a JSON array in the settings store. An append reads the whole array,
 * adds one pair, drops the oldest surplus and writes everything back; reading turns the stored
 * pairs into entries. Both go through the same strict parser and take its "malformed" answer as an
 * empty list.
 */
#include "profile/ExportHistory.h"

#include "core/settings/SettingsStore.h"

#include <cmath>
#include <limits>
#include <optional>

namespace profile {

namespace {

using Entries = std::vector<std::vector<double>>;

/// Every element as a list of numbers; none when any element is something else.
std::optional<Entries> storedEntries(const core::SettingsStore& settings)
{
    const auto stored = settings.object(kExportLogKey);
    // Nothing stored yet is a valid empty log, unlike the malformed cases below, which give no
    // value.
    if (!stored)
        return Entries{};
    if (!stored->is_array())
        return std::nullopt;
    Entries entries;
    entries.reserve(stored->size());
    for (const auto& element : *stored) {
        if (!element.is_array())
            return std::nullopt;
        std::vector<double>& numbers = entries.emplace_back();
        for (const auto& value : element) {
            if (!value.is_number())
                return std::nullopt;
            numbers.push_back(value.get<double>());
        }
    }
    return entries;
}

/// Truncation toward zero; a count that is not finite or does not fit reads as 0, which the
/// statistics count as nothing.
std::int64_t wholePhotos(double value)
{
    // Just under 2^63 (about 9.22e18): casting a double beyond the 64-bit range is undefined
    // behaviour. Within it, 2.9 reads as 2 and -2.9 as -2.
    constexpr double limit = 9.2e18;
    if (!std::isfinite(value) || std::abs(value) >= limit)
        return 0;
    return static_cast<std::int64_t>(std::trunc(value));
}

} // namespace

void appendExportLog(core::SettingsStore& settings, std::int64_t photos, core::Date date)
{
    if (photos < 1)
        return;
    Entries entries = storedEntries(settings).value_or(Entries{});
    entries.push_back({date.secondsSince1970, static_cast<double>(photos)});
    // Compares before subtracting, since the sizes are unsigned and a shorter log would wrap to a
    // huge number. With 20001 entries the excess is 1, and the loop starts at index 1, leaving out
    // the oldest.
    const std::size_t excess = entries.size() > kExportLogLimit ? entries.size() - kExportLogLimit : 0;
    nlohmann::json log = nlohmann::json::array();
    for (std::size_t index = excess; index < entries.size(); ++index)
        log.push_back(entries[index]);
    settings.setObject(kExportLogKey, std::move(log));
}

std::vector<ExportLogEntry> readExportLog(const core::SettingsStore& settings)
{
    std::vector<ExportLogEntry> log;
    for (const auto& numbers : storedEntries(settings).value_or(Entries{})) {
        if (numbers.size() == 2)
            log.push_back({core::Date{numbers[0]}, wholePhotos(numbers[1])});
    }
    return log;
}

void SettingsExportLog::appendExportLog(int photosWritten, core::Date date)
{
    // The qualification is needed: inside the class the plain name finds this member, which hides
    // the free function.
    profile::appendExportLog(m_settings, photosWritten, date);
}

} // namespace profile
