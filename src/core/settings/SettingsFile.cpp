#include "core/settings/SettingsFile.h"

#include "core/RegularFile.h"
#include "core/settings/StoredText.h"

namespace core {

std::expected<nlohmann::json, SettingsFileProblem> readSettingsFile(const std::filesystem::path& file)
{
    auto text = readRegularFile(file);
    if (!text) {
        const bool missing = text.error().kind == RegularFileFailure::Kind::missing;
        return std::unexpected(missing ? SettingsFileProblem::missing : SettingsFileProblem::unreadable);
    }
    // The non-throwing parse: a damaged file must read as empty, not end the program.
    nlohmann::json values = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (!values.is_object())
        return std::unexpected(SettingsFileProblem::corrupt);
    return withTextsFromStored(values);
}

std::string settingsFileText(const nlohmann::json& values)
{
    // Every stored text is valid UTF-8, so the replacement handler never comes into play; it is
    // there so that a write can never throw half-way.
    return withStoredTexts(values).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

} // namespace core
