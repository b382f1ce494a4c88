#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <string>

namespace core {

/// Why a settings file gave no values.
enum class SettingsFileProblem {
    missing,    ///< no file there: a domain nobody has written yet
    unreadable, ///< the file exists but cannot be read (permissions, I/O error)
    corrupt,    ///< not JSON, JSON whose top level is not an object, or nested over 64 levels deep
};

/// The key-value object stored in `file`. Never throws: every problem comes back as a value, and
/// callers treat all of them as an empty domain.
std::expected<nlohmann::json, SettingsFileProblem> readSettingsFile(const std::filesystem::path& file);

/// The text a settings file holds for `values` (an object): indented, ending in a newline.
std::string settingsFileText(const nlohmann::json& values);

} // namespace core
