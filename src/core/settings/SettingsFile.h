#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <string>

namespace core {

/// Why a settings file gave no values.
enum class SettingsFileProblem {
    missing,    ///< no file there: a domain nobody has written yet
    unreadable, ///< something is there but cannot be read: permissions, an I/O error, or it is
                ///< no regular file (a folder, a FIFO: never opened, so never waited on)
    corrupt,    ///< not JSON, or JSON whose top level is not an object, or nested over 64 levels deep
};

/// The key-value object stored in `file`, its texts read back from their stored form (see
/// StoredText.h). Never throws and never blocks: every problem comes back as a value.
std::expected<nlohmann::json, SettingsFileProblem> readSettingsFile(const std::filesystem::path& file);

/// The text a settings file holds for `values` (an object): indented, ending in a newline, every
/// text in its stored form, so that texts which are not UTF-8 come back byte for byte.
std::string settingsFileText(const nlohmann::json& values);

} // namespace core
